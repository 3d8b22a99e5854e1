#pragma once

#include "app_context.h"
#include "gui_test.h"
#include "pickers.h"
#include "register_model.h"
#include "register_window.h"
#include "settings.h"
#include "test_database.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace vk::test {

// The demonstration database with a few rows in the code tables, and a context on it.
struct ReferenceFixture {
    TestDatabase t{true};
    ui::AppContext context;

    ReferenceFixture() : context(Settings::load(t.writeIni()))
    {
        if (!context.connect())
            throw std::runtime_error("connexion impossible");
        // Small code lists in place of the delivered catalogues, so lists are predictable.
        const char* rows[] = {
            "DELETE FROM PAYS",
            "DELETE FROM DEVISE",
            "DELETE FROM TYPERETENUERS",
            "DELETE FROM PIEDDECLARATION",
            "INSERT INTO PAYS VALUES ('FR', 'FRANCE')",
            "INSERT INTO PAYS VALUES ('ZA', 'AFRIQUE DU SUD')",
            "INSERT INTO PAYS VALUES ('CF', 'Centrafrique')",
            "INSERT INTO PAYS VALUES ('DE', 'ALLEMAGNE')",
            "INSERT INTO PAYS VALUES ('TN', 'TUNISIE')",
            "INSERT INTO DEVISE VALUES ('TND', 'DINAR TUNISIEN')",
            "INSERT INTO DEVISE VALUES ('EUR', 'EURO')",
            "INSERT INTO DEVISE VALUES ('USD', 'DOLLAR DES ETATS-UNIS')",
            "INSERT INTO TYPERETENUERS VALUES ('RS7_000001', 'Honoraires', 'Personnes morales', "
            "1.5)",
            "INSERT INTO TYPERETENUERS VALUES ('RS7_000002', 'Loyers', 'Personnes physiques', 10)",
            "INSERT INTO AUTRESTAXES VALUES ('TX1', 'Taxe de solidarite', 1)",
        };
        for (const char* sql : rows)
            if (!context.db().execute(QString::fromUtf8(sql)))
                throw std::runtime_error(sql);
        (void)context.db().commitRetaining();
    }
    ~ReferenceFixture() { ui::setChooseHook({}); }

    int count(const QString& sql) const { return t.attachAgain().scalar(sql)->toInt(); }
};

// A window the test owns; deleted at the end unless it closed itself.
template <class T>
struct Owned {
    QPointer<T> window;
    explicit Owned(T* w) : window(w) { w->resize(1100, 700); w->show(); settle(); }
    ~Owned() { delete window.data(); settle(); }
    T* operator->() const { return window.data(); }
    T* get() const { return window.data(); }
};

inline int rows(const ui::RegisterWindow* w) { return w->model()->rowCount(); }

inline QStringList column(const ui::RegisterWindow* w, int col)
{
    QStringList out;
    for (int r = 0; r < rows(w); ++r)
        out << w->model()->index(r, col).data().toString();
    return out;
}

// Runs `act` on the modal pick-list once it shows; `act` chooses or closes it.
inline void onPickList(std::function<void(ui::RegisterWindow& list)> act)
{
    QTimer::singleShot(0, [act] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* list = modal ? modal->findChild<ui::RegisterWindow*>() : nullptr;
        if (!list) {
            ADD_FAILURE() << "no pick-list shown";
            if (modal)
                modal->close();
            return;
        }
        act(*list);
    });
}

} // namespace vk::test
