/*
 * A two-page import wizard that turns a chosen source into an ImportPlan for one target table. The
 * source page loads either a whole spreadsheet workbook or the table names of a database into
 * m_workbook and m_loadedPath. Choosing a sheet or table then fills m_sheet, which drives the
 * preview, the source column lists and the titles. The mapping page pairs each target column with
 * a source column letter or a fixed value. plan() reads all widgets into an ImportPlan and
 * applyPlan() sets them back from one; templates store such plans in the database by table and
 * name.
 */
#include "import_wizard.h"

#include "dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vk::imports {

namespace {

// Caps only the preview table; plan() and the mapping lists still read every row of the sheet.
constexpr int kPreviewRows = 50;
constexpr int kMaxRow = 1048576;  // the last row of a worksheet
// Indices of the mapping table's four columns, in the order of its header labels.
enum MappingColumn { kColumnName, kColumnKind, kColumnSource, kColumnFixed };

// A function-local static, so one runner is shared by every wizard; it starts empty, which makes
// runWizard fall back to exec().
WizardRunner& runnerSlot()
{
    static WizardRunner runner;
    return runner;
}

// Label for the mapping table's Type column; a kind outside the switch yields an empty label.
QString kindName(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Text: return QStringLiteral("Texte");
    case ValueKind::Integer: return QStringLiteral("Entier");
    case ValueKind::Amount: return QStringLiteral("Nombre");
    case ValueKind::Date: return QStringLiteral("Date");
    case ValueKind::Flag: return QStringLiteral("O/N");
    case ValueKind::Boolean: return QStringLiteral("Booléen");
    }
    return {};
}

// Auto-default is turned off so that a focused helper button does not become the default and take
// Enter from the wizard's own buttons.
QPushButton* makeButton(QWidget* parent, const QString& caption, const QString& objectName)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Passing an empty runner restores the modal exec() path.
void setWizardRunner(WizardRunner runner) { runnerSlot() = std::move(runner); }

// When a runner is installed, its result alone decides acceptance and the dialog is never executed
// here.
bool runWizard(ImportWizard& wizard)
{
    if (runnerSlot())
        return runnerSlot()(wizard);
    return wizard.exec() == QDialog::Accepted;
}

ImportWizard::ImportWizard(ui::AppContext& context, const ImportTarget& target,
                           const Options& options, QWidget* parent)
    : QWizard(parent), m_context(context), m_target(target), m_options(options)
{
    setObjectName(QStringLiteral("ImportWizard"));
    setWindowTitle(QStringLiteral("Assistant d'importation — %1").arg(target.table));
    setWizardStyle(QWizard::ClassicStyle);
    setButtonText(QWizard::BackButton, QStringLiteral("< Précédent"));
    setButtonText(QWizard::NextButton, QStringLiteral("Suivant >"));
    setButtonText(QWizard::FinishButton, QStringLiteral("Importer"));
    setButtonText(QWizard::CancelButton, QStringLiteral("Annuler"));
    setOption(QWizard::NoBackButtonOnStartPage);
    resize(900, 620);

    // The target columns must be read before the pages are built, because buildMappingPage sizes
    // its table from m_columns. On error the table stays empty, and the last page then fails
    // validation because plan() has no columns.
    if (auto columns = targetColumns(context.db(), target))
        m_columns = std::move(*columns);
    else
        ui::showError(parent, columns.error());
    // The source page gets id 0, which validateCurrentPage relies on.
    addPage(buildSourcePage());
    addPage(buildMappingPage());
}

ImportWizard::~ImportWizard() = default;

QWizardPage* ImportWizard::buildSourcePage()
{
    auto* page = new QWizardPage(this);
    page->setTitle(QStringLiteral("Source des données"));
    page->setSubTitle(QStringLiteral("Données à importer dans %1 (table %2).")
                          .arg(m_target.label, m_target.table));
    auto* layout = new QVBoxLayout(page);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Fichier source"), page));
    m_path = new QLineEdit(page);
    m_path->setObjectName(QStringLiteral("fichierSource"));
    fileRow->addWidget(m_path, 1);
    QPushButton* browse =
        makeButton(page, QStringLiteral("Parcourir..."), QStringLiteral("parcourir"));
    fileRow->addWidget(browse);
    layout->addLayout(fileRow);

    auto* form = new QFormLayout;
    m_sheetLabel = new QLabel(QStringLiteral("Feuille"), page);
    m_sheetChoice = new QComboBox(page);
    m_sheetChoice->setObjectName(QStringLiteral("feuille"));
    form->addRow(m_sheetLabel, m_sheetChoice);
    m_headerRow = new QSpinBox(page);
    m_headerRow->setObjectName(QStringLiteral("ligneTitres"));
    // Row numbers are 1-based; 0 shows "aucune" and means no header row, so titleOf returns empty
    // titles.
    m_headerRow->setRange(0, kMaxRow);
    m_headerRow->setSpecialValueText(QStringLiteral("aucune"));
    m_headerRow->setValue(1);
    form->addRow(QStringLiteral("Ligne des titres"), m_headerRow);
    m_firstRow = new QSpinBox(page);
    m_firstRow->setObjectName(QStringLiteral("premiereLigne"));
    m_firstRow->setRange(1, kMaxRow);
    // The defaults of header 1 and data from 2 already pass the header-before-data check.
    m_firstRow->setValue(2);
    form->addRow(QStringLiteral("Première ligne de données"), m_firstRow);
    layout->addLayout(form);

    m_nullText =
        new QCheckBox(QStringLiteral("Lire le texte « Null » comme une valeur vide"), page);
    m_nullText->setChecked(true);
    m_booleanText = new QCheckBox(QStringLiteral("Lire « True » et « False » comme Vrai et Faux"),
                                  page);
    m_booleanText->setChecked(true);
    layout->addWidget(m_nullText);
    layout->addWidget(m_booleanText);

    m_preview = new QTableWidget(page);
    m_preview->setObjectName(QStringLiteral("apercu"));
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_preview->setWordWrap(false);
    layout->addWidget(m_preview, 1);

    // The file filter drops database files when only spreadsheets are allowed. The dialog opens at
    // the typed path, or at the context's spreadsheet templates folder when the field is blank.
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString filter =
            m_options.spreadsheetsOnly
                ? QStringLiteral("Classeurs (*.xlsx *.xls *.csv)")
                : QStringLiteral("Classeurs et bases de données (*.xlsx *.xls *.csv *.gdb *.fdb)");
        const QString start = m_path->text().trimmed().isEmpty() ? m_context.modelesExcel()
                                                                 : m_path->text().trimmed();
        const QString chosen = QFileDialog::getOpenFileName(
            this, QStringLiteral("Fichier à importer"), start, filter);
        if (!chosen.isEmpty())
            loadSource(QDir::toNativeSeparators(chosen));
    });
    // editingFinished also fires when focus leaves the field, so the source is reloaded only when
    // the trimmed text is non-empty and differs from the path already loaded.
    connect(m_path, &QLineEdit::editingFinished, this, [this] {
        if (m_path->text().trimmed() != m_loadedPath && !m_path->text().trimmed().isEmpty())
            loadSource(m_path->text());
    });
    // m_loadingSheet silences the signals that clear() and addItems() emit while loadSource
    // refills the list; loadSource then reads the sheet once itself.
    connect(m_sheetChoice, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loadingSheet)
            readSheet();
    });
    // A new header row only relabels the source choices with that row's titles; the preview is
    // left as it is.
    connect(m_headerRow, &QSpinBox::valueChanged, this, [this] { fillSourceChoices(); });
    return page;
}

QWizardPage* ImportWizard::buildMappingPage()
{
    auto* page = new QWizardPage(this);
    page->setTitle(QStringLiteral("Correspondance des colonnes"));
    page->setSubTitle(QStringLiteral("Pour chaque colonne de la table, la colonne de la source qui "
                                     "la remplit, ou une valeur fixe pour toutes les lignes."));
    auto* layout = new QVBoxLayout(page);

    // One row per target column, in the order returned by targetColumns.
    m_mapping = new QTableWidget(int(m_columns.size()), 4, page);
    m_mapping->setObjectName(QStringLiteral("correspondance"));
    m_mapping->setHorizontalHeaderLabels({QStringLiteral("Colonne de la table"),
                                          QStringLiteral("Type"),
                                          QStringLiteral("Colonne source"),
                                          QStringLiteral("Valeur fixe")});
    m_mapping->verticalHeader()->setVisible(false);
    for (size_t r = 0; r < m_columns.size(); ++r) {
        auto* name = new QTableWidgetItem(m_columns[r].name);
        // Name and type cells are only enabled, so the user cannot select or edit them; the
        // fixed-value item keeps the default flags and stays editable.
        name->setFlags(Qt::ItemIsEnabled);
        m_mapping->setItem(int(r), kColumnName, name);
        auto* kind = new QTableWidgetItem(kindName(m_columns[r].kind));
        kind->setFlags(Qt::ItemIsEnabled);
        m_mapping->setItem(int(r), kColumnKind, kind);
        auto* source = new QComboBox(m_mapping);
        // The empty data marks "no source"; plan() then falls back to the row's fixed value.
        source->addItem(QStringLiteral("(aucune)"), QString());
        m_mapping->setCellWidget(int(r), kColumnSource, source);
        m_mapping->setItem(int(r), kColumnFixed, new QTableWidgetItem());
    }
    m_mapping->horizontalHeader()->setSectionResizeMode(kColumnName, QHeaderView::ResizeToContents);
    m_mapping->horizontalHeader()->setSectionResizeMode(kColumnKind, QHeaderView::ResizeToContents);
    m_mapping->horizontalHeader()->setSectionResizeMode(kColumnSource, QHeaderView::Stretch);
    m_mapping->horizontalHeader()->setSectionResizeMode(kColumnFixed, QHeaderView::Stretch);
    layout->addWidget(m_mapping, 1);

    auto* mapButtons = new QHBoxLayout;
    QPushButton* byHeaders = makeButton(page, QStringLiteral("Associer par les titres"),
                                    QStringLiteral("associerTitres"));
    QPushButton* clear = makeButton(page, QStringLiteral("Effacer les associations"),
                                QStringLiteral("effacerAssociations"));
    mapButtons->addWidget(byHeaders);
    mapButtons->addWidget(clear);
    const ui::ActiveCompany& company = m_context.activeCompany();
    // Offered only when the target names a company column and an active company is set.
    if (!m_target.companyColumn.isEmpty() && company.isSet()) {
        QPushButton* active = makeButton(page, QStringLiteral("Société et exercice actifs"),
                                     QStringLiteral("societeActive"));
        active->setToolTip(QStringLiteral("%1, exercice %2").arg(company.code, company.exercise));
        mapButtons->addWidget(active);
        // The active company is read again at click time. The company column gets its code and a
        // column named EXERCICE gets the exercise. Each such row loses its source column, because
        // plan() uses a fixed value only when no source is chosen. Other rows are left untouched.
        connect(active, &QPushButton::clicked, this, [this] {
            const ui::ActiveCompany& c = m_context.activeCompany();
            for (size_t r = 0; r < m_columns.size(); ++r) {
                const QString& column = m_columns[r].name;
                const QString value = column == m_target.companyColumn ? c.code
                                      : column == u"EXERCICE"         ? c.exercise
                                                                      : QString();
                if (!value.isEmpty()) {
                    setRowSource(int(r), QString());
                    m_mapping->item(int(r), kColumnFixed)->setText(value);
                }
            }
        });
    }
    mapButtons->addStretch(1);
    layout->addLayout(mapButtons);

    auto* templateRow = new QHBoxLayout;
    templateRow->addWidget(new QLabel(QStringLiteral("Modèle d'importation"), page));
    m_templates = new QComboBox(page);
    m_templates->setObjectName(QStringLiteral("modele"));
    // Editable so that a new template name can be typed before saving.
    m_templates->setEditable(true);
    m_templates->setMinimumWidth(240);
    templateRow->addWidget(m_templates, 1);
    QPushButton* load =
        makeButton(page, QStringLiteral("Charger"), QStringLiteral("chargerModele"));
    QPushButton* save =
        makeButton(page, QStringLiteral("Enregistrer"), QStringLiteral("enregistrerModele"));
    QPushButton* remove =
        makeButton(page, QStringLiteral("Supprimer"), QStringLiteral("supprimerModele"));
    templateRow->addWidget(load);
    templateRow->addWidget(save);
    templateRow->addWidget(remove);
    layout->addLayout(templateRow);

    connect(byHeaders, &QPushButton::clicked, this, &ImportWizard::mapByHeaders);
    // Resets every row to "(aucune)" with an empty fixed value, which leaves plan() with no source
    // columns.
    connect(clear, &QPushButton::clicked, this, [this] {
        for (int r = 0; r < m_mapping->rowCount(); ++r) {
            setRowSource(r, QString());
            m_mapping->item(r, kColumnFixed)->setText(QString());
        }
    });
    connect(load, &QPushButton::clicked, this,
            [this] { loadTemplate(m_templates->currentText()); });
    connect(save, &QPushButton::clicked, this,
            [this] { saveTemplate(m_templates->currentText()); });
    connect(remove, &QPushButton::clicked, this,
            [this] { deleteTemplate(m_templates->currentText()); });
    refreshTemplates();
    return page;
}

// The field shows the trimmed path before any check, even when loading then fails. On failure the
// previously loaded source, sheet and choices are kept. A database source yields only its table
// names here, and each table is read later by readSheet. A spreadsheet is read whole at this
// point.
bool ImportWizard::loadSource(const QString& path)
{
    const QString trimmed = path.trimmed();
    m_path->setText(trimmed);
    const bool database = isDatabaseSource(trimmed);
    if (database && m_options.spreadsheetsOnly) {
        ui::warn(this, QStringLiteral("Choisissez un classeur (.xlsx, .xls ou .csv)."));
        return false;
    }
    QStringList choices;
    std::unique_ptr<Workbook> workbook;
    if (database) {
        auto tables = sourceTables(trimmed);
        if (!tables) {
            ui::showError(this, tables.error());
            return false;
        }
        choices = *tables;
    } else {
        auto book = readSpreadsheet(trimmed);
        if (!book) {
            ui::showError(this, book.error());
            return false;
        }
        workbook = std::make_unique<Workbook>(std::move(*book));
        for (const Sheet& s : workbook->sheets)
            choices << s.name;
    }
    // A null workbook with a loaded path is how readSheet and plan() tell a database source from a
    // spreadsheet.
    m_workbook = std::move(workbook);
    m_loadedPath = trimmed;
    m_sheetLabel->setText(database ? QStringLiteral("Table") : QStringLiteral("Feuille"));
    m_loadingSheet = true;
    m_sheetChoice->clear();
    m_sheetChoice->addItems(choices);
    m_loadingSheet = false;
    readSheet();
    // True only when the selected sheet or table was actually read.
    return m_sheet != nullptr;
}

// m_sheet is cleared first, so an empty list (index -1) or a failed table read leaves no sheet and
// an empty preview. A spreadsheet sheet is copied from the workbook already in memory. A database
// table is read again from the source on every selection.
void ImportWizard::readSheet()
{
    m_sheet.reset();
    const int index = m_sheetChoice->currentIndex();
    if (m_workbook) {
        if (index >= 0 && index < int(m_workbook->sheets.size()))
            m_sheet = std::make_shared<Sheet>(m_workbook->sheets[size_t(index)]);
    } else if (index >= 0) {
        auto sheet = readSourceTable(m_loadedPath, m_sheetChoice->currentText());
        if (sheet)
            m_sheet = std::make_shared<Sheet>(std::move(*sheet));
        else
            ui::showError(this, sheet.error());
    }
    showPreview();
    fillSourceChoices();
}

void ImportWizard::showPreview()
{
    m_preview->clear();
    // At most kPreviewRows rows; the column count is the widest row of the whole sheet, not just
    // of the rows shown.
    const int rows = m_sheet ? std::min(m_sheet->rowCount(), kPreviewRows) : 0;
    const int columns = sourceColumnCount();
    m_preview->setRowCount(rows);
    m_preview->setColumnCount(columns);
    QStringList letters;
    for (int c = 0; c < columns; ++c)
        letters << columnLetters(c);
    m_preview->setHorizontalHeaderLabels(letters);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            m_preview->setItem(r, c, new QTableWidgetItem(cellText(m_sheet->cell(r, c))));
    m_preview->resizeColumnsToContents();
}

// Rows may differ in length, so the widest row sets the count; no sheet gives 0.
int ImportWizard::sourceColumnCount() const
{
    if (!m_sheet)
        return 0;
    size_t widest = 0;
    for (const auto& row : m_sheet->rows)
        widest = std::max(widest, row.size());
    return int(widest);
}

// The header row is 1-based and cells are 0-based, so header row 1 reads cell row 0. Whitespace is
// collapsed, and an empty string means no title.
QString ImportWizard::titleOf(int column) const
{
    const int headerRow = m_headerRow->value();
    if (!m_sheet || headerRow < 1)
        return {};
    return cellText(m_sheet->cell(headerRow - 1, column)).simplified();
}

// Rebuilds every source list for the current sheet and keeps each row's choice by its letter. A
// letter that no longer exists falls back to index 0, "(aucune)". Each item shows "letter :
// title", or the letter alone when there is no title, and its data is always the bare letter.
// Signals stay blocked during the rebuild.
void ImportWizard::fillSourceChoices()
{
    const int columns = sourceColumnCount();
    for (int r = 0; r < m_mapping->rowCount(); ++r) {
        auto* combo = qobject_cast<QComboBox*>(m_mapping->cellWidget(r, kColumnSource));
        const QString current = combo->currentData().toString();
        combo->blockSignals(true);
        combo->clear();
        combo->addItem(QStringLiteral("(aucune)"), QString());
        for (int c = 0; c < columns; ++c) {
            const QString title = titleOf(c);
            const QString letter = columnLetters(c);
            combo->addItem(title.isEmpty() ? letter : QStringLiteral("%1 : %2").arg(letter, title),
                           letter);
        }
        combo->setCurrentIndex(std::max(0, combo->findData(current)));
        combo->blockSignals(false);
    }
}

// An empty or unknown letter gives findData -1, which max turns into "(aucune)".
void ImportWizard::setRowSource(int row, const QString& letter)
{
    auto* combo = qobject_cast<QComboBox*>(m_mapping->cellWidget(row, kColumnSource));
    combo->setCurrentIndex(std::max(0, combo->findData(letter)));
}

QString ImportWizard::sourceName() const { return QFileInfo(m_loadedPath).fileName(); }

QString ImportWizard::sourcePath() const { return m_loadedPath; }

ImportPlan ImportWizard::plan() const
{
    ImportPlan plan;
    plan.table = m_target.table;
    // Without a workbook, a non-empty loaded path means a database source.
    const bool database = !m_workbook && !m_loadedPath.isEmpty();
    if (database)
        plan.sourceTable = m_sheetChoice->currentText();
    else if (m_sheetChoice->currentIndex() > 0)
        plan.sheet = m_sheetChoice->currentText();  // the first sheet whatever its name
    plan.headerRow = m_headerRow->value();
    plan.firstRow = m_firstRow->value();
    plan.options.nullText = m_nullText->isChecked();
    plan.options.booleanText = m_booleanText->isChecked();

    // A title found once in the header row survives columns moved in a later file.
    QStringList titles;
    // Titles are upper-cased so that the uniqueness test below ignores case.
    for (int c = 0; c < sourceColumnCount(); ++c)
        titles << titleOf(c).toUpper();
    for (int r = 0; r < m_mapping->rowCount(); ++r) {
        ColumnMapping m;
        m.column = m_mapping->item(r, kColumnName)->text();
        const auto* combo = qobject_cast<QComboBox*>(m_mapping->cellWidget(r, kColumnSource));
        const QString letter = combo->currentData().toString();
        // A source column is stored by title when its title is non-empty and occurs once in the
        // header row. Otherwise it is stored by letter. For example, two columns both titled "Nom"
        // (in any case) force the letter.
        if (!letter.isEmpty()) {
            const QString title = titleOf(columnIndex(letter));
            if (!title.isEmpty() && titles.count(title.toUpper()) == 1)
                m.header = title;
            else
                m.letter = letter;
        } else {
            // The fixed value is read only when no source column is chosen; mappings for which
            // isUsed is false are left out of the plan.
            m.fixedValue = m_mapping->item(r, kColumnFixed)->text().trimmed();
        }
        if (m.isUsed())
            plan.columns.push_back(std::move(m));
    }
    return plan;
}

void ImportWizard::applyPlan(const ImportPlan& plan)
{
    // A database plan names its table in sourceTable and a spreadsheet plan names its sheet in
    // sheet, so whichever is set selects the list entry.
    const QString sheetName = plan.sourceTable.isEmpty() ? plan.sheet : plan.sourceTable;
    if (!sheetName.isEmpty()) {
        const int index = m_sheetChoice->findText(sheetName, Qt::MatchFixedString);
        // MatchFixedString compares without case. Changing the index triggers readSheet through
        // the signal, so the new sheet is loaded before the titles below are read. A name that is
        // not found keeps the current selection.
        if (index >= 0 && index != m_sheetChoice->currentIndex())
            m_sheetChoice->setCurrentIndex(index);
    }
    m_headerRow->setValue(plan.headerRow);
    m_firstRow->setValue(plan.firstRow);
    m_nullText->setChecked(plan.options.nullText);
    m_booleanText->setChecked(plan.options.booleanText);
    // Called explicitly because the header spin box emits nothing when its value does not change,
    // yet the sheet may have.
    fillSourceChoices();

    QStringList missing;
    for (int r = 0; r < m_mapping->rowCount(); ++r) {
        // Target columns absent from the plan get no source and an empty fixed value. A stored
        // letter is used as is, upper-cased. A stored header is matched case-insensitively against
        // the current titles, and the first match wins. Headers with no match are collected for a
        // single warning.
        const ColumnMapping* m = plan.mapping(m_mapping->item(r, kColumnName)->text());
        QString letter;
        if (m && !m->letter.isEmpty())
            letter = m->letter.toUpper();
        else if (m && !m->header.isEmpty()) {
            for (int c = 0; c < sourceColumnCount() && letter.isEmpty(); ++c)
                if (titleOf(c).compare(m->header.simplified(), Qt::CaseInsensitive) == 0)
                    letter = columnLetters(c);
            if (letter.isEmpty())
                missing << m->header;
        }
        setRowSource(r, letter);
        m_mapping->item(r, kColumnFixed)->setText(m ? m->fixedValue : QString());
    }
    if (!missing.isEmpty())
        ui::warn(this, QStringLiteral("Titres absents de la ligne %1 de la source : %2.")
                           .arg(plan.headerRow)
                           .arg(missing.join(QStringLiteral(", "))));
}

// planByHeaders chooses the pairs, and this only sets their source lists, using the first column
// whose title matches. Fixed values and rows without a match keep what they had. Nothing happens
// without a loaded sheet.
void ImportWizard::mapByHeaders()
{
    if (!m_sheet)
        return;
    const ImportPlan byHeaders =
        planByHeaders(*m_sheet, m_target, m_columns, m_headerRow->value());
    for (const ColumnMapping& m : byHeaders.columns)
        for (int r = 0; r < m_mapping->rowCount(); ++r)
            if (m_mapping->item(r, kColumnName)->text() == m.column)
                for (int c = 0; c < sourceColumnCount(); ++c)
                    if (titleOf(c).compare(m.header, Qt::CaseInsensitive) == 0) {
                        setRowSource(r, columnLetters(c));
                        break;
                    }
}

// A failed lookup gives an empty list without any message.
QStringList ImportWizard::templateNames() const
{
    auto names = imports::templateNames(m_context.db(), m_target.table);
    return names ? *names : QStringList();
}

void ImportWizard::refreshTemplates(const QString& current)
{
    m_templates->clear();
    m_templates->addItems(templateNames());
    m_templates->setCurrentText(current);
}

// Saves the plan built from the current widgets. The list is then refreshed with the trimmed name
// selected; on failure the error is shown and the list is left unchanged.
bool ImportWizard::saveTemplate(const QString& name)
{
    if (Status s = imports::saveTemplate(m_context.db(), name, plan()); !s) {
        ui::showError(this, s.error());
        return false;
    }
    refreshTemplates(name.trimmed());
    ui::inform(this, QStringLiteral("Modèle « %1 » enregistré.").arg(name.trimmed()));
    return true;
}

// On success the stored plan replaces the current widget state through applyPlan; on failure
// nothing changes.
bool ImportWizard::loadTemplate(const QString& name)
{
    auto loaded = imports::loadTemplate(m_context.db(), m_target.table, name);
    if (!loaded) {
        ui::showError(this, loaded.error());
        return false;
    }
    applyPlan(*loaded);
    m_templates->setCurrentText(name.trimmed());
    return true;
}

// A blank name or a declined confirmation returns false without touching the database.
bool ImportWizard::deleteTemplate(const QString& name)
{
    if (name.trimmed().isEmpty()
        || !ui::ask(this, QStringLiteral("Voulez-vous supprimer le modèle « %1 » ?")
                              .arg(name.trimmed())))
        return false;
    if (Status s = imports::deleteTemplate(m_context.db(), m_target.table, name); !s) {
        ui::showError(this, s.error());
        return false;
    }
    refreshTemplates();
    return true;
}

// Page 0 needs a loaded sheet and a header row strictly before the first data row. Header 1 with
// data from 1 fails, while header 0 ("aucune") with data from 1 passes. Any other page needs at
// least one mapping in plan() for which hasSource holds, so fixed values alone are refused.
bool ImportWizard::validateCurrentPage()
{
    if (currentId() == 0) {
        if (!m_sheet) {
            ui::warn(this, QStringLiteral("Choisissez la source des données à importer."));
            return false;
        }
        if (m_headerRow->value() >= m_firstRow->value()) {
            ui::warn(this, QStringLiteral("La première ligne de données doit suivre la ligne des "
                                          "titres."));
            return false;
        }
        return true;
    }
    for (const ColumnMapping& m : plan().columns)
        if (m.hasSource())
            return true;
    ui::warn(this, QStringLiteral("Associez au moins une colonne de la source à une colonne de "
                                  "la table."));
    return false;
}

} // namespace vk::imports
