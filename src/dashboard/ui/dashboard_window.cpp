/*
 * Lists each company's status for its exercise in a coloured grid, filters it, and opens on a
 * double click the window that status points to. refresh reads a quick first status and fills the
 * grid, then starts a background task that completes a copy with completeStatus. When that task
 * succeeds, the copy replaces m_statuses and the grid is filled again; a newer refresh abandons
 * the older task. fillGrid rebuilds every row from m_statuses through shownCompanies, so the
 * filters and setToday only need to call it again. openPointedWindow asks shownCompanies again,
 * and the grid's row index still matches because any filter change has already refilled the grid.
 */
#include "dashboard_window.h"

#include "background_task.h"
#include "commands.h"
#include "dataset.h"
#include "dialogs.h"
#include "edit_window.h"
#include "register_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace vk::dashboard::ui {

namespace {

// Same order as the ten fields statusFields returns, so in fillGrid texts[c] is column c;
// kColumnCount also sizes the grid.
enum Column {
    kCode,
    kName,
    kExercise,
    kRows,
    kUnverified,
    kLastFiling,
    kChanged,
    kMonths,
    kDifferences,
    kWarnings,
    kColumnCount
};

// The annex registers, Annex I first.
const char* const kAnnexCommands[kAnnexCount] = {"TFrmAnnexeI",  "TFrmAnnexeII", "TFrmAnnexeIII",
                                                 "TFrmannexeIV", "TFrmAnnexeV",  "TFrmAnnexevI",
                                                 "TFrmAnnexeVII"};

// Besides running the window, openPointedWindow compares the command it runs with this name to
// decide whether to start a new declaration in the list it opened.
const char* const kMonthlyCommand = "TFrmsaisiemois";

// Tooltip of a complete row; the return after the switch is reached only for a value outside the
// four cases.
QString standingText(Standing standing)
{
    switch (standing) {
    case Standing::Differences: return QStringLiteral("Écarts ou modifié depuis le dépôt");
    case Standing::Pending: return QStringLiteral("À faire");
    case Standing::Filed: return QStringLiteral("Déposé");
    case Standing::Empty: return QStringLiteral("Rien de saisi");
    }
    return {};
}

// The company as the company list makes it active.
Result<vk::ui::ActiveCompany> readCompany(const db::Database& db, const QString& code,
                                          const QString& exercise)
{
    // The company is matched on the same four columns concatenated in the same order, so the code
    // rebuilt below equals the one asked for.
    auto rows = db.query(
        QStringLiteral("SELECT IDENTIFIANT, CLE, TVA, CATEGORIE, ETABSECONDAIRE, RUE, ACTIVITE, "
                       "RAISON_SOCIALE, VILLE, CODEPOSTAL, NUMERO, AJOUTERANNEXEVII FROM SOCIETE "
                       "WHERE IDENTIFIANT || CLE || CATEGORIE || ETABSECONDAIRE = :code"),
        {{QStringLiteral("code"), code}});
    if (!rows)
        return rows.error();
    // A code no longer in SOCIETE, for example one deleted since the last refresh, gives an error
    // naming it.
    if (rows->rows.empty())
        return Error::of(QStringLiteral("Société inconnue : %1").arg(code));
    const db::Row& r = rows->rows.front();
    vk::ui::ActiveCompany c;
    c.identifiant = r[0].toString();
    c.cle = r[1].toString();
    c.tva = r[2].toString();
    c.categorie = r[3].toString();
    c.etabSecondaire = r[4].toString();
    c.code = c.identifiant + c.cle + c.categorie + c.etabSecondaire;
    // A company with no exercise is made active on exercise "0".
    c.exercise = exercise.isEmpty() ? QStringLiteral("0") : exercise;
    c.rue = r[5].toString();
    c.activite = r[6].toString();
    c.raisonSociale = r[7].toString();
    c.ville = r[8].toString();
    c.codePostal = r[9].toString();
    c.numero = r[10].toString();
    c.ajouterAnnexeVII = r[11].toString();
    return c;
}

// Declared months and their TEJ files, one line each, for the month letters' tooltip.
QString monthsTip(const CompanyStatus& s)
{
    const QLocale french(QLocale::French, QLocale::France);
    QStringList lines;
    for (int month = 1; month <= 12; ++month) {
        const char act = s.months[size_t(month - 1)];
        // Only declared months get a line: with months "XC" followed by ten '-', the tip has two
        // lines, January "déclarée" and February "rectificative".
        if (act == '-')
            continue;
        lines << QStringLiteral("%1 : %2, fichier TEJ %3")
                     .arg(french.standaloneMonthName(month),
                          act == 'C' ? QStringLiteral("rectificative")
                                     : QStringLiteral("déclarée"),
                          s.tejWritten[size_t(month - 1)] ? QStringLiteral("écrit")
                                                          : QStringLiteral("non écrit"));
    }
    return lines.isEmpty() ? QStringLiteral("Aucune déclaration mensuelle")
                           : lines.join(u'\n');
}

// The last filing: when, by whom, and each file with its SHA-256.
QString filingTip(const CompanyStatus& s)
{
    // lastFiledAt is null, so there is no date, user or file to show.
    if (!s.filed())
        return QStringLiteral("Jamais déposée");
    QString tip = QStringLiteral("Déposée le %1 par %2").arg(s.lastFiledText(), s.lastFiledBy);
    for (const history::FiledFileInfo& file : s.lastFiledFiles)
        tip += QStringLiteral("\n%1  %2").arg(file.name, file.sha256);
    return tip;
}

// Starts a new declaration of `month` in the declaration list just opened: the user
// checks it and saves, or cancels.
void startDeclarationOf(QWidget* opened, int month)
{
    auto* list = qobject_cast<vk::ui::RegisterWindow*>(opened);
    // opened is null or of another class when the command did not open a register list; month is 0
    // when firstMissingMonth finds no missing month, and nothing is started.
    if (!list || month < 1)
        return;
    // The hook acts only while *pending is true, which is just during the add on the next lines;
    // after that it returns at once. CODEACTE 0 makes a plain declaration, since the status counts
    // CODEACTE above 0 as corrective ('C').
    auto pending = std::make_shared<bool>(true);
    list->dataset().addAfterInsert([pending, month](data::Dataset& ds) -> Status {
        if (!*pending)
            return {};
        VK_TRY(ds.setValue(QStringLiteral("MOIS"), month));
        return ds.setValue(QStringLiteral("CODEACTE"), 0);
    });
    list->rules().add(*list);
    *pending = false;  // the hook stays with the dataset: later additions are the user's own
}

} // namespace

// The first thing to do, in a fixed order: an unverified annex, then differences, then a missing
// month, then a filing. For example, 4 unverified rows in Annex III give "TFrmAnnexeIII" even when
// there are differences. An empty string means nothing to do.
QString pointedCommand(const CompanyStatus& status, const QDate& today)
{
    if (int annex = status.firstUnverifiedAnnex(); annex > 0)
        return QString::fromLatin1(kAnnexCommands[annex - 1]);
    if (status.differences > 0)
        return QStringLiteral("TFrmrapprochement");
    if (status.firstMissingMonth(monthsDue(status.exercise, today)) > 0)
        return QString::fromLatin1(kMonthlyCommand);
    if (status.toFile())
        return QStringLiteral("TFrmgenerationdeclaration");
    return {};
}

DashboardWindow::DashboardWindow(vk::ui::AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("TFrmtableaubord"));
    setWindowTitle(QStringLiteral("Tableau de Bord"));
    // The window deletes itself when closed; refresh starts reading at once, so the grid shows
    // companies before the rest is read.
    setAttribute(Qt::WA_DeleteOnClose);
    buildUi();
    refresh();
}

// One colour per Standing, with the same order and meaning as standingOf's cases.
QColor DashboardWindow::colourOf(Standing standing)
{
    switch (standing) {
    case Standing::Differences: return QColor(0xF4, 0xB6, 0xB6);  // red
    case Standing::Pending: return QColor(0xFF, 0xE0, 0x99);      // orange
    case Standing::Filed: return QColor(0xC6, 0xEF, 0xC6);        // green
    case Standing::Empty: return QColor(0xE6, 0xE6, 0xE6);        // grey
    }
    return {};
}

void DashboardWindow::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    auto* banner = new QLabel(QStringLiteral("Tableau de Bord"), this);
    banner->setObjectName(QStringLiteral("banner"));
    banner->setAlignment(Qt::AlignCenter);
    QFont big = banner->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.2);
    banner->setFont(big);
    banner->setStyleSheet(QStringLiteral("color: #000080; padding: 6px;"));
    layout->addWidget(banner);

    auto* filters = new QHBoxLayout;
    m_toFile = new QCheckBox(QStringLiteral("à déposer"), this);
    m_toFile->setObjectName(QStringLiteral("aDeposer"));
    m_differences = new QCheckBox(QStringLiteral("écarts"), this);
    m_differences->setObjectName(QStringLiteral("ecarts"));
    m_changed = new QCheckBox(QStringLiteral("modifié depuis le dépôt"), this);
    m_changed->setObjectName(QStringLiteral("modifieDepuis"));
    m_month = new QComboBox(this);
    m_month->setObjectName(QStringLiteral("mois"));
    // The item data is the month number, or 0 for all months; passesFilters reads it with
    // currentData.
    m_month->addItem(QStringLiteral("Tous les mois"), 0);
    const QLocale french(QLocale::French, QLocale::France);
    for (int month = 1; month <= 12; ++month)
        m_month->addItem(QStringLiteral("%1 non déclaré").arg(french.standaloneMonthName(month)),
                         month);
    for (QCheckBox* box : {m_toFile, m_differences, m_changed}) {
        filters->addWidget(box);
        // Any filter change rebuilds the grid from m_statuses without reading the database again.
        connect(box, &QCheckBox::toggled, this, &DashboardWindow::fillGrid);
    }
    filters->addWidget(m_month);
    connect(m_month, &QComboBox::currentIndexChanged, this, &DashboardWindow::fillGrid);
    filters->addStretch(1);
    layout->addLayout(filters);

    m_grid = new QTableWidget(0, kColumnCount, this);
    m_grid->setObjectName(QStringLiteral("grille"));
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("Code"), QStringLiteral("Raison Sociale"), QStringLiteral("Exercice"),
         QStringLiteral("Lignes I/II/III/IV/V/VI/VII"), QStringLiteral("Non vérifiées"),
         QStringLiteral("Dernier dépôt"), QStringLiteral("Modifié depuis"),
         QStringLiteral("Mois déclarés"), QStringLiteral("Écarts"),
         QStringLiteral("Avertissements")});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->horizontalHeader()->setSectionResizeMode(kName, QHeaderView::Stretch);
    layout->addWidget(m_grid, 1);
    // The row index refers to the filtered list, which openPointedWindow rebuilds the same way.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { openPointedWindow(row); });

    auto* bottom = new QHBoxLayout;
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("resume"));
    bottom->addWidget(m_summary, 1);
    auto* refreshButton = new QPushButton(QStringLiteral("Actualiser"), this);
    refreshButton->setToolTip(QStringLiteral("Relire l'état de toutes les sociétés (F5)"));
    connect(refreshButton, &QPushButton::clicked, this, [this] { refresh(); });
    bottom->addWidget(refreshButton);
    auto* close = new QPushButton(QStringLiteral("Fermer"), this);
    connect(close, &QPushButton::clicked, this, [this] { vk::ui::closeWindow(this); });
    bottom->addWidget(close);
    layout->addLayout(bottom);

    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 refreshes only while the focus is inside this window, not in another window of the
    // application.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] { refresh(); });
}

// Rows not read yet take a neutral colour instead of their standing's colour.
QColor DashboardWindow::pendingColour()
{
    return QColor(Qt::white);
}

bool DashboardWindow::refresh()
{
    // Another workstation's work is seen once the transaction is committed and renewed.
    (void)m_context.db().commitRetaining();
    // The abandoned task's completion must not overwrite the newer statuses.
    if (m_reading)
        m_reading->abandon();  // the newer reading replaces it
    // The default request covers every company, each on its own exercise. On an error, m_statuses
    // and the grid keep what they showed before.
    auto first = readFirstStatus(m_context.db());
    if (!first) {
        vk::ui::showError(this, first.error());
        return false;
    }
    m_statuses = std::move(*first);
    fillGrid();
    // The worker completes what the first screen read (a copy: the grid keeps its own).
    auto statuses = std::make_shared<std::vector<CompanyStatus>>(m_statuses);
    // The shared vector is held by both lambdas, so it stays alive until the task has written it
    // and the completion has moved it. A cancelled task, including an abandoned one, ends
    // silently, and the rows stay incomplete.
    m_reading = vk::ui::BackgroundTask::start(
        m_context.db(),
        [statuses](const db::Database& db, const TaskControl& control) {
            // The empty request matches the one readFirstStatus used, as completeStatus needs the
            // statuses of the same request.
            return completeStatus(db, {}, *statuses, &control);
        },
        this, nullptr, [this, statuses](const Status& status) {
            if (!status) {
                if (!status.error().cancelled)
                    vk::ui::showError(this, status.error());
                return;
            }
            m_statuses = std::move(*statuses);
            fillGrid();
        });
    return true;
}

// The date changes the months due, so it can change a row's colour and the command a double click
// runs.
void DashboardWindow::setToday(const QDate& today)
{
    m_today = today;
    fillGrid();
}

// The filters combine, and each one can only hide a company. A month filter keeps companies that
// have no declaration for that month: with March chosen, a company whose third letter is 'X' is
// hidden.
bool DashboardWindow::passesFilters(const CompanyStatus& status) const
{
    if (m_toFile->isChecked() && !status.toFile())
        return false;
    if (m_differences->isChecked() && status.differences == 0)
        return false;
    if (m_changed->isChecked() && !status.changedSinceFiling)
        return false;
    const int month = m_month->currentData().toInt();
    return month == 0 || status.months[size_t(month - 1)] == '-';
}

std::vector<const CompanyStatus*> DashboardWindow::shownCompanies() const
{
    std::vector<const CompanyStatus*> shown;
    for (const CompanyStatus& status : m_statuses)
        if (passesFilters(status))
            shown.push_back(&status);
    return shown;
}

void DashboardWindow::fillGrid()
{
    const auto shown = shownCompanies();
    // Emptying first deletes every old item before the new count is set.
    m_grid->setRowCount(0);
    m_grid->setRowCount(int(shown.size()));
    // The twelve month letters line up from one company to the next.
    QFont monthFont = m_grid->font();
    monthFont.setFamily(QStringLiteral("monospace"));
    monthFont.setStyleHint(QFont::Monospace);
    int toFile = 0, differences = 0;
    for (int row = 0; row < int(shown.size()); ++row) {
        const CompanyStatus& s = *shown[size_t(row)];
        const QStringList texts = statusFields(s);
        const Standing standing = standingOf(s, m_today);
        // Before completion, rows, verification, differences and warnings are still zero, so
        // standingOf would give a misleading colour.
        const QColor background = s.complete ? colourOf(standing) : pendingColour();
        const QString tip = s.complete ? standingText(standing)
                                       : QStringLiteral("État en cours de lecture...");
        for (int c = 0; c < kColumnCount; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            item->setBackground(background);
            // The months and last-filing columns have their own tooltips; every other column shows
            // the standing.
            item->setToolTip(c == kMonths       ? monthsTip(s)
                             : c == kLastFiling ? filingTip(s)
                                                : tip);
            if (c == kMonths)
                item->setFont(monthFont);
            if (c != kName && c != kCode)
                item->setTextAlignment(Qt::AlignCenter);
            m_grid->setItem(row, c, item);
        }
        // The summary counts only the rows shown, not the filtered-out companies.
        toFile += s.toFile() ? 1 : 0;
        differences += s.differences > 0 ? 1 : 0;
    }
    m_grid->resizeColumnsToContents();
    m_grid->horizontalHeader()->setSectionResizeMode(kName, QHeaderView::Stretch);
    // Completeness is checked over every company, shown or not, so the summary waits until the
    // whole reading has finished.
    const bool complete = std::all_of(m_statuses.begin(), m_statuses.end(),
                                      [](const CompanyStatus& s) { return s.complete; });
    if (!complete) {
        m_summary->setText(QStringLiteral("%1 société(s) ; lecture de leur état en cours...")
                               .arg(m_statuses.size()));
        return;
    }
    m_summary->setText(QStringLiteral("%1 société(s) affichée(s) sur %2 ; à déposer : %3 ; "
                                      "avec écarts : %4")
                           .arg(shown.size())
                           .arg(m_statuses.size())
                           .arg(toFile)
                           .arg(differences));
}

QString DashboardWindow::openPointedWindow(int row)
{
    const auto shown = shownCompanies();
    // A row outside the shown list, for example from a stale signal, opens nothing.
    if (row < 0 || row >= int(shown.size()))
        return {};
    const CompanyStatus& status = *shown[size_t(row)];
    auto company = readCompany(m_context.db(), status.code, status.exercise);
    if (!company) {
        vk::ui::showError(this, company.error());
        return {};
    }
    // The company becomes active even when its status is not complete yet.
    m_context.setActiveCompany(*company);
    if (!status.complete)
        return {};  // what the state points at is not known yet
    const QString command = pointedCommand(status, m_today);
    if (command.isEmpty())
        return command;
    QWidget* opened = vk::ui::CommandHandlers::instance().run(command, m_context, window());
    // The month is derived the same way pointedCommand derived the choice of this command, so it
    // is the first month found missing.
    if (command == QLatin1String(kMonthlyCommand))
        startDeclarationOf(opened, status.firstMissingMonth(monthsDue(status.exercise, m_today)));
    return command;
}

void registerDashboardWindows()
{
    // The command name is the window's object name, set in the constructor.
    vk::ui::CommandHandlers::instance().registerWindow(
        QStringLiteral("TFrmtableaubord"),
        [](vk::ui::AppContext& context) -> QWidget* { return new DashboardWindow(context); });
}

} // namespace vk::dashboard::ui
