#include "annex_creation_window.h"

#include "annex1_from_salaries.h"
#include "annexes_from_journal.h"
#include "dialogs.h"
#include "formats.h"
#include "period.h"

#include <QCalendarWidget>
#include <QCloseEvent>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vk::withholdings::ui {

AnnexCreationWindow::AnnexCreationWindow(vk::ui::AppContext& context, QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_code(context.activeCompany().code),
      m_exercise(context.activeCompany().exercise)
{
    setObjectName(QStringLiteral("TFrmcreationannexes"));
    setWindowTitle(QStringLiteral("Création des Annexes"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("Retenues effectuées aucours\n de la période allant"),
                            this);
    QFont bold = text->font();
    bold.setBold(true);
    text->setFont(bold);
    layout->addWidget(text);

    auto* form = new QFormLayout;
    m_from = dateBox(QStringLiteral("du"));
    m_to = dateBox(QStringLiteral("au"));
    // dateBox returns the line edit; its parent widget, which holds the edit and the calendar
    // button, is what fills the form row.
    form->addRow(QStringLiteral("Du:"), m_from->parentWidget());
    form->addRow(QStringLiteral("Au:"), m_to->parentWidget());
    auto* company = new QLabel(m_code, this);
    company->setObjectName(QStringLiteral("societe"));
    auto* exercise = new QLabel(m_exercise, this);
    exercise->setObjectName(QStringLiteral("exercice"));
    form->addRow(QStringLiteral("Société:"), company);
    form->addRow(QStringLiteral("Exercice:"), exercise);
    layout->addLayout(form);
    layout->addStretch(1);
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("etat"));
    m_state->setWordWrap(true);
    layout->addWidget(m_state);
    m_progress = new QProgressBar(this);
    m_progress->setVisible(false);
    layout->addWidget(m_progress);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = m_ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OK"));
    auto* cancel = new QPushButton(QStringLiteral("Annuler"), this);
    cancel->setObjectName(QStringLiteral("Annuler"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &AnnexCreationWindow::run);
    // "Annuler" stops a running creation, or closes the window.
    connect(cancel, &QPushButton::clicked, this, [this] {
        // "Annuler" only asks the task to stop; the window stays open until finish reports the
        // cancellation.
        if (m_task)
            m_task->cancel();
        else
            vk::ui::closeWindow(this);
    });
    resize(420, 240);
}

QLineEdit* AnnexCreationWindow::dateBox(const QString& name)
{
    auto* cell = new QWidget(this);
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    // Starts on today's date, formatted the way parseDate reads it back.
    auto* edit = new QLineEdit(formatDate(QDate::currentDate()), cell);
    edit->setObjectName(name);
    edit->setPlaceholderText(QStringLiteral("JJ/MM/AAAA"));
    edit->setMaxLength(10);
    auto* calendar = new QToolButton(cell);
    calendar->setText(QStringLiteral("..."));
    calendar->setFocusPolicy(Qt::NoFocus);
    row->addWidget(edit, 1);
    row->addWidget(calendar);
    connect(calendar, &QToolButton::clicked, this, [this, edit] {
        QDialog dialog(this);
        dialog.setWindowTitle(QStringLiteral("Veuillez selectioner le date"));
        auto* layout = new QVBoxLayout(&dialog);
        auto* picker = new QCalendarWidget(&dialog);
        // The calendar opens on the typed date when it parses; otherwise it keeps the widget's own
        // default.
        if (std::optional<QDate> d = parseDate(edit->text().trimmed()))
            picker->setSelectedDate(*d);
        layout->addWidget(picker);
        // Activating a day (double-click or Enter) accepts; closing the dialog any other way
        // leaves the text unchanged.
        connect(picker, &QCalendarWidget::activated, &dialog, &QDialog::accept);
        if (dialog.exec() == QDialog::Accepted)
            edit->setText(formatDate(picker->selectedDate()));
    });
    return edit;
}

void AnnexCreationWindow::run()
{
    // A second OK during a run is ignored.
    if (m_task)
        return;
    auto period = parsePeriod(m_from->text(), m_to->text());
    if (!period) {
        vk::ui::warn(this, period.error().message);
        return;
    }
    // Shared by the worker and the completion callback so the result outlives both; the worker
    // fills it only on success, so after a failure it stays default.
    auto summary = std::make_shared<AnnexCreationSummary>();
    setRunning(true);
    m_task = vk::ui::BackgroundTask::start(
        m_context.db(),
        [summary, code = m_code, exercise = m_exercise,
         period = *period](const db::Database& db, const TaskControl& control) -> Status {
            auto done = createAnnexesFromJournal(db, code, exercise, period, &control);
            if (!done)
                return done.error();
            *summary = std::move(*done);
            return {};
        },
        this,
        vk::ui::progressOn(m_progress),
        [this, summary](const Status& status) { finish(status, *summary); });
}

void AnnexCreationWindow::setRunning(bool running)
{
    m_ok->setEnabled(!running);
    m_from->setEnabled(!running);
    m_to->setEnabled(!running);
    m_progress->setValue(0);
    m_progress->setVisible(running);
}

void AnnexCreationWindow::finish(const Status& status, const AnnexCreationSummary& summary)
{
    // Cleared first so isRunning reports false and "Annuler" and closing work normally again.
    m_task = nullptr;
    setRunning(false);
    if (!status) {
        // A cancellation is shown in the window's label and other errors in a dialog; in both
        // cases the window stays open.
        if (status.error().cancelled)
            m_state->setText(QStringLiteral("Création annulée : aucune ligne n'a été ajoutée "
                                            "aux annexes."));
        else
            vk::ui::showError(this, status.error());
        return;
    }
    vk::ui::inform(this, QStringLiteral("Importation effectuée"));
    if (summary.skippedGroups > 0) {
        QStringList types;
        // Worked example: skipped types 3 and 7 are listed as "3, 7".
        for (int t : summary.skippedTypes)
            types << QString::number(t);
        vk::ui::warn(this, QStringLiteral("%1 groupe(s) de lignes n'ont été repris dans aucune "
                                          "annexe : aucune annexe ne reçoit le(s) type(s) de "
                                          "retenue %2.")
                               .arg(summary.skippedGroups)
                               .arg(types.join(QStringLiteral(", "))));
    }
    // The window closes only after a successful run.
    vk::ui::closeWindow(this);
}

void AnnexCreationWindow::closeEvent(QCloseEvent* event)
{
    // The rows are added together or not at all: "Annuler" stops the run first.
    if (m_task)
        event->ignore();
    else
        QWidget::closeEvent(event);
}

void createAnnexIFromSalariesCommand(vk::ui::AppContext& context, QWidget* parent)
{
    const vk::ui::ActiveCompany& company = context.activeCompany();
    if (!context.isConnected()) {
        vk::ui::showError(parent, Error::of(context.connectionError()));
        return;
    }
    if (!company.isSet()) {
        vk::ui::showError(parent, Error::of(QStringLiteral("Choisissez d'abord une société dans "
                                                           "la liste des sociétés.")));
        return;
    }
    if (!vk::ui::ask(parent, QStringLiteral("Confirmez vous l'importation des retenues sur "
                                            "salaires mensuels ?")))
        return;
    auto plan = planAnnexIFromSalaries(context.db(), company.code, company.exercise);
    if (!plan) {
        vk::ui::showError(parent, plan.error());
        return;
    }
    bool replace = false;
    // A second question is asked only when the plan finds rows in the way, and replace becomes
    // true only once the user agrees.
    if (plan->rowsInTheWay > 0) {
        if (!vk::ui::ask(parent, annexIReplaceQuestion(*plan)))
            return;
        replace = true;
    }
    auto written = createAnnexIFromSalaries(context.db(), company.code, company.exercise, replace);
    if (!written) {
        vk::ui::showError(parent, written.error());
        return;
    }
    vk::ui::inform(parent, QStringLiteral("Création Terminée"));
}

} // namespace vk::withholdings::ui
