#include "payroll_window.h"

#include "annex_catalogue.h"
#include "dialogs.h"
#include "payroll_import.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace vk::imports {

namespace {

// Creates a bold label whose text the user can select and copy, with an object name so findChild
// can locate it.
QLabel* valueLabel(QWidget* parent, const QString& objectName)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

} // namespace

PayrollImportWindow::PayrollImportWindow(ui::AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context)
{
    // The object names set on this window and its widgets let findChild locate them by name.
    setObjectName(QStringLiteral("TFrmimportationpaie"));
    setWindowTitle(QStringLiteral("Importation des Données de la Paie"));
    // The window is freed when it closes, which is why closeEvent must refuse to close while a
    // task still uses it.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QVBoxLayout(this);
    auto* banner = new QLabel(QStringLiteral("Importation des Données de la Paie"), this);
    banner->setAlignment(Qt::AlignCenter);
    QFont bannerFont = banner->font();
    bannerFont.setBold(true);
    // The banner is 1.2 times the default point size.
    bannerFont.setPointSizeF(bannerFont.pointSizeF() * 1.2);
    banner->setFont(bannerFont);
    banner->setStyleSheet(QStringLiteral("color: #000080; padding: 6px;"));
    layout->addWidget(banner);

    auto* form = new QFormLayout;
    m_name = valueLabel(this, QStringLiteral("societe"));
    m_codeLabel = valueLabel(this, QStringLiteral("identifiantFiscal"));
    m_exerciseLabel = valueLabel(this, QStringLiteral("exercice"));
    form->addRow(QStringLiteral("Société"), m_name);
    form->addRow(QStringLiteral("Identifiant Fiscal"), m_codeLabel);
    form->addRow(QStringLiteral("Exercice"), m_exerciseLabel);
    layout->addLayout(form);

    auto* note = new QLabel(QStringLiteral("L'importation concerne uniquement les mois déclarés\n"
                                           " à la CNSS dont la zone mois de déclaration est >0"),
                            this);
    note->setObjectName(QStringLiteral("note"));
    note->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    layout->addWidget(note);

    layout->addWidget(new QLabel(QStringLiteral("Base de Données de la Paie du Personnel"), this));
    auto* pathRow = new QHBoxLayout;
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("cheminPaie"));
    m_path->setMinimumWidth(420);
    pathRow->addWidget(m_path, 1);
    auto* browseButton = new QPushButton(QStringLiteral("..."), this);
    browseButton->setObjectName(QStringLiteral("parcourir"));
    browseButton->setToolTip(QStringLiteral("Selection de la base de donnee"));
    // Three 'M' widths are enough for the "..." text.
    browseButton->setFixedWidth(browseButton->fontMetrics().horizontalAdvance(u'M') * 3);
    pathRow->addWidget(browseButton);
    layout->addLayout(pathRow);

    m_progress = new QProgressBar(this);
    // The progress bar and the Cancel button stay hidden until setBusy(true).
    m_progress->setVisible(false);
    layout->addWidget(m_progress);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("etat"));
    layout->addWidget(m_status);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OK"));
    m_close = new QPushButton(QStringLiteral("fermer"), this);
    m_close->setObjectName(QStringLiteral("fermer"));
    m_cancel = new QPushButton(QStringLiteral("Annuler"), this);
    m_cancel->setObjectName(QStringLiteral("Annuler"));
    m_cancel->setVisible(false);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    // The return value is dropped here: startImport has already warned the user, or it did nothing
    // because an import is running.
    connect(m_ok, &QPushButton::clicked, this, [this] { startImport(); });
    // Cancel only asks the task to stop; the completion callback then reports the cancellation.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_task)
            m_task->cancel();
    });
    connect(m_close, &QPushButton::clicked, this, [this] { ui::closeWindow(this); });
    connect(browseButton, &QPushButton::clicked, this, &PayrollImportWindow::browse);
    // Called last because it writes into the labels created above.
    showCompany();
}

void PayrollImportWindow::showCompany()
{
    // The active company by its code: two companies may share a name.
    const ui::ActiveCompany& company = m_context.activeCompany();
    // With no active company, m_code stays empty, so startImport later refuses with a warning.
    if (!company.isSet())
        return;
    m_code = company.code;
    m_exercise = company.exercise;
    m_name->setText(company.raisonSociale.trimmed());
    m_codeLabel->setText(m_code);
    m_exerciseLabel->setText(m_exercise);
    // On error the path field stays empty and the reason is shown in the status label.
    auto link = payrollLink(m_context.db(), m_code);
    if (link)
        m_path->setText(*link);
    else
        m_status->setText(link.error().message);
}

void PayrollImportWindow::browse()
{
    const QString chosen = QFileDialog::getOpenFileName(
        this, QStringLiteral("Selection de la base de donnee"), m_path->text().trimmed(),
        QStringLiteral("Fichiers de base de donnee (*.gdb *.fdb);;Tous les fichiers (*)"));
    // An empty result means the dialog was cancelled, and the field keeps its text.
    if (!chosen.isEmpty())
        m_path->setText(QDir::toNativeSeparators(chosen));
}

bool PayrollImportWindow::startImport()
{
    // Only one import runs at a time; a second click while busy is ignored.
    if (m_task)
        return false;
    if (m_code.isEmpty()) {
        ui::warn(this, QStringLiteral("Choisissez d'abord la société dans la liste des sociétés."));
        return false;
    }
    const db::Database& db = m_context.db();
    // Counts the rows of annexTable(1) for this company and exercise, so the user is warned before
    // they are replaced.
    auto existing = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 "
                                             "WHERE CODESOCIETE = :c AND EXERCICE = :e")
                                  .arg(domain::annexTable(1)),
                              {{QStringLiteral("c"), m_code}, {QStringLiteral("e"), m_exercise}});
    if (!existing) {
        ui::showError(this, existing.error());
        return false;
    }
    // The question is asked only when rows exist; for example, with 12 rows the message says 12,
    // and answering no returns false before anything starts.
    if (existing->toInt() > 0
        && !ui::ask(this, QStringLiteral("L'Annexe I de la société %1 pour l'exercice %2 compte "
                                         "%3 ligne(s) : elles seront remplacées par les salariés "
                                         "de la paie. Voulez-vous continuer ?")
                              .arg(m_code, m_exercise)
                              .arg(existing->toInt())))
        return false;

    setBusy(true);
    m_status->setText(QStringLiteral("Importation en cours..."));
    // The employee count is shared between the worker closure and the completion closure through a
    // shared_ptr, so it lives as long as either one; the worker writes it before the completion
    // reads it.
    auto employees = std::make_shared<int>(0);
    // Reset so that runImport does not report a success left over from an earlier run.
    m_succeeded = false;
    m_task = ui::BackgroundTask::start(
        db,
        [employees, request = PayrollImport{m_code, m_exercise, m_path->text().trimmed(), {}}](
            const db::Database& worker, const TaskControl& control) mutable -> Status {
            request.progress = progressOf(control);
            auto summary = importPayroll(worker, request);
            if (!summary)
                return summary.error();
            *employees = summary->employees;
            return {};
        },
        this,
        ui::progressOn(m_progress),
        [this, employees](const Status& status) {
            // Cleared first on every path, so OK, Close and closeEvent work again even after an
            // error.
            m_task = nullptr;
            setBusy(false);
            if (!status) {
                // The status text is emptied; a cancellation then writes its own message, and any
                // other error goes to a dialog.
                m_status->setText(QString());
                if (isCancelled(status.error()))
                    m_status->setText(QStringLiteral("Importation annulée : l'Annexe I est "
                                                     "restée telle quelle."));
                else
                    ui::showError(this, status.error());
                return;
            }
            m_succeeded = true;
            m_status->setText(QStringLiteral("%1 salarié(s) importé(s) dans l'Annexe I.")
                                  .arg(*employees));
            ui::inform(this, QStringLiteral("Importation Terminée"));
        });
    return true;
}

bool PayrollImportWindow::runImport()
{
    // A refusal (running import, no company, failed count, declined question) returns false
    // without waiting.
    if (!startImport())
        return false;
    // The check covers the case where m_task is already null.
    if (m_task)
        m_task->finishNow();
    return m_succeeded;
}

void PayrollImportWindow::setBusy(bool busy)
{
    m_ok->setEnabled(!busy);
    m_close->setEnabled(!busy);
    m_cancel->setVisible(busy);
    // The bar restarts from 0 both when an import starts and when it ends.
    m_progress->setValue(0);
    m_progress->setVisible(busy);
}

void PayrollImportWindow::closeEvent(QCloseEvent* event)
{
    // Any close request, including one from the window manager, is ignored while the import runs.
    if (m_task) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

} // namespace vk::imports
