/*
 * Runs the window that writes the declaration files. open checks for an active company, builds the
 * window and calls prepare, which recomputes the corrected recap and runs the pre-filing and
 * reconciliation checks on a background task, then fills in annex presence and warnings. OK calls
 * generate, which starts a second task from a GenerationRequest; its confirmWarnings callback asks
 * the user on the GUI thread, and finish reports the files or why none were written. m_task is set
 * while a task runs and cleared in its completion callback, so generate refuses a second run and
 * closeEvent holds the window open. Both tasks run inside RecapCorrections::rewriteInTurn.
 */
#include "generation_window.h"

#include "dialogs.h"
#include "filing_checks.h"
#include "filing_format.h"
#include "filing_ui_support.h"
#include "commands.h"
#include "recap_corrections.h"
#include "reconciliation_check.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vk::filing::ui {

namespace {

// The directory of the last generation of this session, offered again.
QString& lastDirectory()
{
    // Shared by every generation window of the session and updated only by a successful
    // generation.
    static QString directory;
    return directory;
}

} // namespace

GenerationWindow* GenerationWindow::open(vk::ui::AppContext& context, QWidget* parent)
{
    const vk::ui::ActiveCompany& active = context.activeCompany();
    // Without an active company, no window is made and nullptr is returned.
    if (!active.isSet()) {
        vk::ui::warn(parent, noCompanyMessage());
        return nullptr;
    }
    auto* window = new GenerationWindow(context, active.code, active.exercise, parent);
    // prepare runs once construction is complete, so its callbacks capture a fully built window.
    window->prepare();
    return window;
}

void GenerationWindow::prepare()
{
    // What the tax administration may refuse, to read before pressing "OK": the recap
    // computed again (with the open recap windows' corrections), the pre-filing checks and the
    // reconciliation, on a worker; the window shows at once and fills in when they are done.
    struct Outcome {
        AnnexPresence present{};
        std::vector<FilingWarning> warnings;
    };
    // Shared between the worker, which fills it, and the completion callback, which reads it on
    // the GUI thread after the task ends.
    auto outcome = std::make_shared<Outcome>();
    setRunning(true);
    m_ok->setEnabled(false);
    // A 0–0 range puts the progress bar in busy mode, because the length of the work is unknown.
    showProgress(0, 0, QStringLiteral("Calcul du tableau récapitulatif et contrôles avant "
                                      "dépôt…"));
    m_task = vk::ui::BackgroundTask::start(
        m_context.db(),
        [outcome, company = m_company, exercise = m_exercise,
         corrections = RecapCorrections::instance().corrections(m_company, m_exercise)](
            const db::Database& db, const TaskControl& control) -> Status {
            VK_TRY(RecapCorrections::rewriteInTurn(db, [&]() -> Status {
                auto computed = computeCorrectedRecap(db, company, exercise, corrections);
                if (!computed)
                    return computed.error();
                // Only the annex presence is kept from the recomputed recap.
                outcome->present = computed->present;
                return {};
            }));
            // A cancellation between the recap and the checks stops here.
            VK_TRY(control.checkCancelled());
            auto warnings = checkBeforeFiling(db, company, exercise);
            if (!warnings)
                return warnings.error();
            auto disagreements = reconciliation::reconciliationWarnings(db, company, exercise);
            if (!disagreements)
                return disagreements.error();
            outcome->warnings = std::move(*warnings);
            // Reconciliation disagreements are listed after the pre-filing warnings.
            outcome->warnings.insert(outcome->warnings.end(), disagreements->begin(),
                                     disagreements->end());
            return {};  // the worker's attachment commits as it closes
        },
        this, {},
        [this, outcome](const Status& status) {
            // m_task is cleared first, so closeEvent lets the window go and generate may start.
            m_task = nullptr;
            setRunning(false);
            showProgress(0, 1, QString());
            if (!status) {
                // Nothing to file from: the window goes, the reason in a message.
                if (!status.error().cancelled)
                    vk::ui::showError(this, status.error());
                vk::ui::closeWindow(this);
                return;
            }
            // The recap windows are told of the rewrite only when preparation succeeded.
            RecapCorrections::instance().notifyRewritten(m_company, m_exercise);
            showPresence(outcome->present);
            showWarnings(outcome->warnings);
        });
}

GenerationWindow::GenerationWindow(vk::ui::AppContext& context, const QString& company,
                                   const QString& exercise, QWidget* parent)
    : QWidget(parent), m_context(context), m_company(company), m_exercise(exercise)
{
    setObjectName(QStringLiteral("TFrmgenerationdeclaration"));
    setWindowTitle(QStringLiteral("Génération des Fichiers de Déclaration"));
    // The window deletes itself when closed, so whoever opens it never deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    buildUi();
}

void GenerationWindow::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bannerLabel(QStringLiteral("Génération des Fichiers de Déclaration"), this));

    auto* form = new QFormLayout;
    auto* where = new QHBoxLayout;
    // Starts from the session's last directory, shown with native separators; generate converts it
    // back.
    m_directory = new QLineEdit(QDir::toNativeSeparators(lastDirectory()), this);
    m_directory->setObjectName(QStringLiteral("emplacement"));
    m_directory->setMinimumWidth(380);
    auto* browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    browse->setObjectName(QStringLiteral("parcourir"));
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(
            this, QStringLiteral("Emplacement des Fichiers Résultats"),
            QDir::fromNativeSeparators(m_directory->text().trimmed()));
        if (!dir.isEmpty())
            m_directory->setText(QDir::toNativeSeparators(dir));
    });
    where->addWidget(m_directory, 1);
    where->addWidget(browse);
    form->addRow(QStringLiteral("Emplacement des Fichiers Résultats"), where);
    form->addRow(QStringLiteral("Société:"), valueLabel(m_company, QStringLiteral("Ste"), this));
    form->addRow(QStringLiteral("Exercice:"),
                 valueLabel(m_exercise, QStringLiteral("Exe"), this));
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("typeDeclaration"));
    // Position = the declaration type of the E records: 0, 1, 2.
    m_type->addItems({QStringLiteral("Spontané"), QStringLiteral("Régularisation"),
                      QStringLiteral("Redressement")});
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(m_type);
    typeRow->addStretch(1);
    form->addRow(QStringLiteral("Type Déclaration"), typeRow);
    // Shows the format for the exercise's year until finish replaces it with the version actually
    // used.
    m_format = valueLabel(formatLabel(filingFormatFor(m_exercise.toInt()).version),
                          QStringLiteral("format"), this);
    form->addRow(QStringLiteral("Format des fichiers"), m_format);
    layout->addLayout(form);

    auto* presence = new QGroupBox(QStringLiteral("Présence des Annexes"), this);
    auto* grid = new QGridLayout(presence);
    // Annexes 1 to 7 each get a name above a value label named Pr1 to Pr7, left blank until
    // showPresence fills it.
    for (int a = 1; a <= 7; ++a) {
        grid->addWidget(new QLabel(annexName(a), presence), 0, a - 1, Qt::AlignHCenter);
        m_presence[size_t(a - 1)] = valueLabel(QString(), QStringLiteral("Pr%1").arg(a), presence);
        grid->addWidget(m_presence[size_t(a - 1)], 1, a - 1, Qt::AlignHCenter);
    }
    layout->addWidget(presence);

    m_warningsBox = new QGroupBox(this);
    auto* warnings = new QVBoxLayout(m_warningsBox);
    auto* hint = new QLabel(QStringLiteral("Ces points peuvent faire refuser la déclaration par "
                                           "l'administration ; la génération reste possible."),
                            m_warningsBox);
    hint->setWordWrap(true);
    warnings->addWidget(hint);
    m_warnings = new QListWidget(m_warningsBox);
    m_warnings->setObjectName(QStringLiteral("avertissements"));
    m_warnings->setWordWrap(true);
    m_warnings->setMinimumHeight(60);
    warnings->addWidget(m_warnings);
    // The beneficiaries behind a disagreement of the monthly declarations with the annexes.
    auto* reconcileRow = new QHBoxLayout;
    reconcileRow->addStretch(1);
    reconcileRow->addWidget(commandButton(m_warningsBox, QStringLiteral("Rapprochement des Retenues"),
                                          [this] {
                                              // Opens the reconciliation window through the
                                              // command map, under this window's top-level window.
                                              vk::ui::CommandHandlers::instance().run(
                                                  QStringLiteral("TFrmrapprochement"), m_context,
                                                  window());
                                          }));
    warnings->addLayout(reconcileRow);
    layout->addWidget(m_warningsBox, 1);

    m_step = new QLabel(this);
    m_step->setObjectName(QStringLiteral("etape"));
    layout->addWidget(m_step);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progression"));
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);  // the step is named above it
    layout->addWidget(m_progress);
    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("resultat"));
    m_result->setWordWrap(true);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_result);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = commandButton(this, QStringLiteral("OK"), [this] { generate(); });
    m_cancel = commandButton(this, QStringLiteral("Annuler"), [this] { cancel(); });
    // Annuler is enabled only while a task runs; setRunning toggles it.
    m_cancel->setEnabled(false);
    m_close = commandButton(this, QStringLiteral("Fermer"), [this] { vk::ui::closeWindow(this); });
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    resize(sizeHint());
}

QSize GenerationWindow::sizeHint() const
{
    return QSize(780, 500);
}

void GenerationWindow::showPresence(const AnnexPresence& present)
{
    // Each entry of present sets the label of the same annex to Oui or Non, the first entry being
    // annex I.
    for (size_t i = 0; i < present.size(); ++i)
        m_presence[i]->setText(present[i] ? QStringLiteral("Oui") : QStringLiteral("Non"));
}

void GenerationWindow::showWarnings(const std::vector<FilingWarning>& warnings)
{
    m_warnings->clear();
    for (const FilingWarning& w : warnings)
        m_warnings->addItem(w.text());
    // The title counts the real warnings, so 0 when the list is empty, before the placeholder line
    // is added.
    m_warningsBox->setTitle(QStringLiteral("Avertissements avant dépôt (%1)").arg(warnings.size()));
    if (warnings.empty())
        m_warnings->addItem(QStringLiteral("Aucun avertissement."));
}

void GenerationWindow::showProgress(int step, int stepCount, const QString& what)
{
    // showProgress(0, 1, "") leaves an empty bar with no step text.
    m_progress->setRange(0, stepCount);
    m_progress->setValue(step);
    m_step->setText(what);
}

void GenerationWindow::setRunning(bool running)
{
    // While a task runs, every control that would change the request or close the window is
    // disabled and only Annuler stays enabled.
    m_ok->setEnabled(!running);
    m_close->setEnabled(!running);
    m_cancel->setEnabled(running);
    m_type->setEnabled(!running);
    m_directory->setEnabled(!running);
}

bool GenerationWindow::generate()
{
    // A running preparation or generation blocks a new one; false means nothing was started.
    if (m_task)
        return false;
    m_result->clear();
    m_report.reset();
    GenerationRequest request;
    request.company = m_company;
    request.exercise = m_exercise;
    // The combo's index is the declaration type: 0, 1 or 2.
    request.declarationType = m_type->currentIndex();
    request.directory = QDir::fromNativeSeparators(m_directory->text().trimmed());
    request.corrections = RecapCorrections::instance().corrections(m_company, m_exercise);
    request.extraChecks = reconciliation::reconciliationWarnings;
    // Asked on the GUI thread while the worker waits for the answer.
    auto keptBack = std::make_shared<bool>(false);
    request.confirmWarnings = [this, keptBack](const std::vector<FilingWarning>& warnings) {
        bool file = false;
        // The lambda writes file by reference on the GUI thread. A cancelled task skips the
        // question and leaves file false, so the answer is no.
        vk::ui::BackgroundTask::runOnGuiThread(this, [&] {
            if (m_task && m_task->isCancelled())
                return;  // "Annuler" or the program ending: nothing to ask
            showWarnings(warnings);
            m_warnings->scrollToTop();
            file = vk::ui::ask(
                this, QStringLiteral("%1 avertissement(s) avant dépôt : lisez la liste « "
                                     "Avertissements avant dépôt ».\nGénérer les fichiers "
                                     "quand même ?")
                          .arg(warnings.size()));
        });
        *keptBack = !file;
        return file;
    };
    // The verifications run silently; an annex register opened later shows its message again.
    m_context.showVerificationMessage = 0;
    setRunning(true);
    showProgress(0, 1, QStringLiteral("Démarrage de la génération"));
    // Receives the worker's GenerationReport and stays empty when generation fails.
    auto report = std::make_shared<std::optional<GenerationReport>>();
    m_task = vk::ui::BackgroundTask::start(
        m_context.db(),
        [request, report](const db::Database& db, const TaskControl& control) -> Status {
            // Like preparation, generation runs inside rewriteInTurn because it computes the recap
            // again.
            return RecapCorrections::rewriteInTurn(db, [&]() -> Status {
                auto done = generateDeclaration(db, request, control);
                if (!done)
                    return done.error();
                *report = std::move(*done);
                return {};
            });
        },
        this, [this](int step, int count, const QString& what) { showProgress(step, count, what); },
        [this, report, keptBack, directory = request.directory](const Status& status) {
            // finish receives the request's own directory, not the line edit's current text, which
            // may have changed since.
            finish(status, std::move(*report), *keptBack, directory);
        });
    return true;
}

void GenerationWindow::cancel()
{
    if (m_task) {
        m_step->setText(QStringLiteral("Annulation en cours…"));
        // This only asks the task to stop. The window stays busy until the completion callback
        // reaches finish.
        m_task->cancel();
    }
}

void GenerationWindow::finish(const Status& status, std::optional<GenerationReport> report,
                              bool keptBack, const QString& directory)
{
    m_task = nullptr;
    setRunning(false);
    // The recap was computed again from the verified rows: the recap windows follow.
    RecapCorrections::instance().notifyRewritten(m_company, m_exercise);
    // Without files, the step text is chosen in this order: warnings declined, then cancellation,
    // then any other error, which is also shown in a dialog.
    if (!status || !report) {
        m_progress->setValue(0);
        if (keptBack) {
            m_step->setText(QStringLiteral("Génération abandonnée : aucun fichier n'a été "
                                           "écrit."));
        } else if (!status && status.error().cancelled) {
            m_step->setText(QStringLiteral("Génération annulée : aucune ligne ni aucun fichier "
                                           "n'a été modifié."));
        } else {
            m_step->clear();
            if (!status)
                vk::ui::showError(this, status.error());
        }
        emit generationFinished(false);
        return;
    }
    // Only a successful generation changes the directory offered next time.
    lastDirectory() = directory;
    showPresence(report->present);
    // With warnings, the list stays as preparation or confirmWarnings left it; with none, it reads
    // "Aucun avertissement."
    if (report->warnings.empty())
        showWarnings({});
    m_format->setText(formatLabel(report->formatVersion));
    QString done = QStringLiteral("Fichiers de déclaration Crées (%1) : %2")
                       .arg(formatLabel(report->formatVersion), report->files.join(u", "));
    if (!report->correctedLines.empty()) {
        QStringList lines;
        for (int n : report->correctedLines)
            lines << QString::number(n);
        done += QStringLiteral("\nLignes du tableau récapitulatif corrigées à la main : %1")
                    .arg(lines.join(u", "));
    }
    m_result->setText(done);
    m_report = std::move(report);
    vk::ui::inform(this, QStringLiteral("Fichiers de déclaration Crées"));
    emit generationFinished(true);
}

void GenerationWindow::closeEvent(QCloseEvent* event)
{
    // The files are written together or not at all: the window waits for the end (or
    // "Annuler").
    if (m_task)
        event->ignore();
    else
        QWidget::closeEvent(event);
}

} // namespace vk::filing::ui
