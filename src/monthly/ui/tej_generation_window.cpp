/*
 * Shows the head of one monthly declaration and writes its TEJ XML file into a directory the user
 * picks. The constructor reads the company, exercise, month and act code from DECLARATIONMOIS
 * once, then lays out read-only labels and a directory field with a browse button. start() runs
 * writeTejFile on a worker thread through runWithProgress; its completion callback clears m_task,
 * then either reports the failure or marks the file written and closes the window. generate()
 * drives start() and waits, for callers that need the outcome.
 */
#include "tej_generation_window.h"

#include "task_dialog.h"

#include "dialogs.h"
#include "tej_declaration.h"
#include "window_support.h"

#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vk::monthly {

namespace {

QLabel* valueLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setStyleSheet(QStringLiteral("color: #000080;"));
    return label;
}

} // namespace

TejGenerationWindow::TejGenerationWindow(ui::AppContext& context, int declaration,
                                         QWidget* parent)
    : QWidget(parent), m_context(context), m_declaration(declaration)
{
    setObjectName(QStringLiteral("TFrmgenerationmensuelle"));
    setWindowTitle(QStringLiteral("Génération du Fichier XML de Déclaration Mensuelle"));
    setAttribute(Qt::WA_DeleteOnClose);

    // These stay empty when there is no connection or no declaration has this number, so the
    // labels show blanks instead of failing.
    QString code, name, exercise, month, act;
    if (context.isConnected()) {
        auto head = context.db().query(QStringLiteral("SELECT CODESOCIETE, EXERCICE, MOIS, "
                                                      "CODEACTE FROM DECLARATIONMOIS "
                                                      "WHERE NUMERO = :num"),
                                       {{QStringLiteral("num"), declaration}});
        if (head && !head->rows.empty()) {
            const db::Row& r = head->rows.front();
            code = r[0].toString().trimmed();
            exercise = QString::number(r[1].toInt());
            month = QString::number(r[2].toInt());
            act = QString::number(r[3].toInt());
        }
    }
    // The name comes from the active company, so it is shown only when the declaration belongs to
    // that company; otherwise the label beside the code stays empty.
    if (context.activeCompany().code == code)
        name = context.activeCompany().raisonSociale.trimmed();

    auto* layout = new QVBoxLayout(this);
    auto* banner = new QLabel(QStringLiteral("Génération du Fichier XML de Déclaration Mensuelle"),
                              this);
    banner->setAlignment(Qt::AlignCenter);
    QFont big = banner->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.2);
    banner->setFont(big);
    banner->setStyleSheet(QStringLiteral("color: #000080; padding: 6px;"));
    layout->addWidget(banner);

    auto* form = new QFormLayout;
    auto* company = new QHBoxLayout;
    company->addWidget(valueLabel(code, this));
    company->addSpacing(16);
    company->addWidget(new QLabel(name, this), 1);
    form->addRow(QStringLiteral("Société:"), company);
    form->addRow(QStringLiteral("Exercice:"), valueLabel(exercise, this));
    form->addRow(QStringLiteral("Mois"), valueLabel(month, this));
    auto* acts = new QHBoxLayout;
    acts->addWidget(valueLabel(act, this));
    acts->addSpacing(16);
    acts->addWidget(new QLabel(QStringLiteral("0:Dépôt initial\n1:Rectificatif"), this), 1);
    form->addRow(QStringLiteral("Code Acte"), acts);
    form->addRow(QStringLiteral("N°Déclarattion"), valueLabel(QString::number(declaration), this));

    auto* where = new QHBoxLayout;
    m_directory = new QLineEdit(QDir::homePath(), this);
    m_directory->setObjectName(QStringLiteral("directory"));
    m_directory->setMinimumWidth(360);
    auto* browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    browse->setObjectName(QStringLiteral("browse"));
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(
            this, QStringLiteral("Emplacement du Fichier Résultats"), m_directory->text());
        // A cancelled dialog returns an empty string and keeps the current text; a chosen
        // directory is shown with native separators, which start() turns back to '/'.
        if (!dir.isEmpty())
            m_directory->setText(QDir::toNativeSeparators(dir));
    });
    where->addWidget(m_directory, 1);
    where->addWidget(browse);
    form->addRow(QStringLiteral("Emplacement du Fichier Résultats"), where);
    layout->addLayout(form);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(commandButton(this, QStringLiteral("OK Générer"), [this] { start(); }));
    buttons->addWidget(commandButton(this, QStringLiteral("Fermer"), [this] {
        ui::closeWindow(this);
    }));
    layout->addLayout(buttons);
    resize(640, 340);
}

QPointer<ui::BackgroundTask> TejGenerationWindow::start()
{
    // A second click while a run is under way does nothing and returns null, so one window never
    // runs two writers at once.
    if (m_task)
        return nullptr;
    if (!m_context.isConnected()) {
        ui::showError(this, Error::of(m_context.connectionError()));
        return nullptr;
    }
    // Reset before each run so that generate() reads only this run's outcome.
    m_written = false;
    m_task = ui::runWithProgress(
        this, m_context.db(), QStringLiteral("Écriture du fichier XML en cours..."),
        [declaration = m_declaration,
         directory = QDir::fromNativeSeparators(m_directory->text().trimmed())](
            const db::Database& db, const TaskControl& control) -> Status {
            // The written file's path is not used here; only whether writing succeeded decides the
            // outcome.
            auto path = writeTejFile(db, declaration, directory);
            if (!path)
                return path.error();
            return {};
        },
        [this](const Status& status) {
            // Cleared first so that after a failure the user can press "OK Générer" again.
            m_task = nullptr;
            if (!status) {
                if (!status.error().cancelled)
                    ui::showError(this, status.error());  // the window stays open
                return;
            }
            m_written = true;
            ui::inform(this, QStringLiteral("Fichier XML crée"));
            ui::closeWindow(this);
        });
    return m_task;
}

bool TejGenerationWindow::generate()
{
    // Held as a QPointer because a successful run closes this window, which is marked
    // WA_DeleteOnClose; m_written is read only while the window still exists.
    QPointer<TejGenerationWindow> self(this);
    // start() returns null when a run is already going or there is no connection; generate() then
    // returns at once without waiting.
    if (auto task = start())
        task->finishNow();
    return self && m_written;
}

} // namespace vk::monthly
