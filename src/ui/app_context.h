#pragma once

#include "database.h"
#include "settings.h"

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace vk::ui {

// The company chosen in the company list; every register opens its rows with its code
// and exercise. Values are kept as stored (with the trailing spaces of the form).
struct ActiveCompany {
    QString code;  // IDENTIFIANT + CLE + CATEGORIE + ETABSECONDAIRE
    QString exercise;
    QString identifiant, cle, tva, categorie, etabSecondaire;
    QString raisonSociale, activite, rue, numero, ville, codePostal, ajouterAnnexeVII;

    bool isSet() const { return !code.isEmpty(); }
    QString label() const;  // "NAME   CODE  Exercice: YYYY"
};

// Return values of the modal pick-lists.
struct SelectionSlots {
    QString code;
    QString label;
    int first = 0;   // "chosen" marker (1000 or 1) or a chosen type number
    int second = 0;  // marker of the withholding-type chooser
    double rate = 0;
    void clear() { *this = SelectionSlots(); }
};

// What the data module and the main window share with every window: the connection,
// the active company, the pick-list slots and a few program-wide values.
class AppContext : public QObject {
    Q_OBJECT
public:
    explicit AppContext(Settings settings, QObject* parent = nullptr);

    const Settings& settings() const { return m_settings; }
    // Attaches to Rep/VESKARO.gdb; on failure the error is kept and returned.
    Status connect();
    bool isConnected() const { return m_db.isOpen(); }
    const db::Database& db() const { return m_db; }
    const QString& connectionError() const { return m_connectionError; }

    const ActiveCompany& activeCompany() const { return m_company; }
    void setActiveCompany(const ActiveCompany& company);
    SelectionSlots& selection() { return m_selection; }

    QString modelesExcel() const { return m_settings.modelesExcel; }
    QString societeChoisie;           // company code picked in the company pick-list
    int showVerificationMessage = 1;  // 1: verifications end with their message

    // Shows a window inside the main window (an MDI child).
    void setWindowHost(std::function<void(QWidget*, bool maximized)> host) { m_host = host; }
    void showWindow(QWidget* window, bool maximized = true);

signals:
    void activeCompanyChanged();

private:
    Settings m_settings;
    db::Database m_db;
    QString m_connectionError;
    ActiveCompany m_company;
    SelectionSlots m_selection;
    std::function<void(QWidget*, bool)> m_host;
};

} // namespace vk::ui
