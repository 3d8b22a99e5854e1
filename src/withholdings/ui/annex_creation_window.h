#pragma once

#include "app_context.h"

#include <QWidget>

class QLabel;
class QLineEdit;

namespace vk::withholdings::ui {

// "Création des Annexes": turns the supplier-journal lines of a period into annex rows.
class AnnexCreationWindow : public QWidget {
    Q_OBJECT
public:
    explicit AnnexCreationWindow(vk::ui::AppContext& context, QWidget* parent = nullptr);

    QLineEdit* fromEdit() const { return m_from; }
    QLineEdit* toEdit() const { return m_to; }
    // "OK": checks the dates, creates the rows, reports and closes; a failure keeps it open.
    void run();

private:
    QLineEdit* dateBox(const QString& name);

    vk::ui::AppContext& m_context;
    QString m_code;
    QString m_exercise;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
};

// "Création de l'annexe I à partir des retenues sur salaires" (a command, no window).
void createAnnexIFromSalariesCommand(vk::ui::AppContext& context, QWidget* parent);

} // namespace vk::withholdings::ui
