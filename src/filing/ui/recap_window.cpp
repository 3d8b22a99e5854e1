/*
 * Shows the stored recap table of one company and exercise in a grid, lets the user correct a
 * line's base and withheld amounts, and prints the annexes and recap documents. open() builds the
 * window at once, and compute() recomputes the recap on a background task, then registers the
 * window with RecapCorrections, announces the rewrite and reads the rows back. Corrections and the
 * prints that read the stored recap go through whenStoredRecapShown, which compares the stored
 * rows with the shown ones and recomputes with the recorded corrections when they differ. Through
 * the recapRewritten signal every open recap window of the same company and exercise reloads its
 * rows, and m_task marks a running computation, while the body stays disabled.
 */
#include "recap_window.h"

#include "dialogs.h"
#include "filing_format.h"
#include "filing_ui_support.h"
#include "formats.h"
#include "background_task.h"
#include "recap_corrections.h"
#include "value_text.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <memory>

namespace vk::filing::ui {

// The recap rows as the grid shows them, with the calculated fields.
class RecapModel : public QAbstractTableModel {
public:
    explicit RecapModel(QObject* parent) : QAbstractTableModel(parent) {}

    // Reset tells the view to reread every row through the pointer, so it has to follow any change
    // to the vector it points at.
    void setRows(const std::vector<RecapRow>* rows)
    {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // Flat table: no row has children, and there are no rows before the first setRows.
        return parent.isValid() || !m_rows ? 0 : int(m_rows->size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        // Nine columns, matching the nine titles in headerData.
        return parent.isValid() ? 0 : 9;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char* const titles[] = {"N°Enreg.", "Libéllé Retenue", "Montants Bruts",
                                             "Taux",     "Retenues",        "Type",
                                             "Zone2",    "Zone3",           "Zone4"};
        // Only horizontal display titles come from the table; everything else is left to the base
        // class.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
            && section < 9)
            return QString::fromUtf8(titles[section]);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || !m_rows || index.row() >= int(m_rows->size()))
            return {};
        const RecapRow& r = (*m_rows)[size_t(index.row())];
        const int c = index.column();
        // The number column and the three amount columns align right, the text columns left.
        if (role == Qt::TextAlignmentRole)
            return int((c == 0 || (c >= 2 && c <= 4) ? Qt::AlignRight : Qt::AlignLeft)
                       | Qt::AlignVCenter);
        // The label column may be cut by the grid width, since it does not wrap; the tooltip shows
        // it whole.
        if (role == Qt::ToolTipRole && c == 1)
            return r.label;
        if (role != Qt::DisplayRole)
            return {};
        // A missing value shows as an empty cell, not as zero.
        const auto shown = [](const std::optional<double>& v, data::FieldKind kind) {
            return v ? vk::ui::displayText(*v, kind) : QString();
        };
        switch (c) {
        case 0: return r.ordre;
        case 1: return r.label;
        case 2: return shown(r.montantsbrut, data::FieldKind::Amount);
        case 3: return shown(r.taux, data::FieldKind::Rate);
        case 4: return shown(r.retenues, data::FieldKind::Amount);
        // The "Type" column shows zone1.
        case 5: return r.zone1;
        case 6: return r.zone2;
        case 7: return r.zone3;
        case 8: return r.zone4;
        default: return {};
        }
    }

private:
    // Not owned: it points at the window's m_rows.
    const std::vector<RecapRow>* m_rows = nullptr;
};

RecapWindow* RecapWindow::open(vk::ui::AppContext& context, QWidget* parent)
{
    const vk::ui::ActiveCompany& active = context.activeCompany();
    // Without an active company, no window is built and the caller gets nullptr.
    if (!active.isSet()) {
        vk::ui::warn(parent, noCompanyMessage());
        return nullptr;
    }
    auto* window = new RecapWindow(context, active.code, active.exercise, parent);
    // Returns before the recap is ready; the window may still close itself if the computation
    // fails.
    window->compute();
    return window;
}

RecapWindow::RecapWindow(vk::ui::AppContext& context, const QString& company,
                         const QString& exercise, QWidget* parent)
    : QWidget(parent), m_context(context), m_company(company), m_exercise(exercise)
{
    setObjectName(QStringLiteral("TFrmTableaurecap"));
    setWindowTitle(QStringLiteral("Tableau Récapitulatif"));
    // Closing deletes the window, so its destructor unregisters it from RecapCorrections.
    setAttribute(Qt::WA_DeleteOnClose);
    buildUi();
    connect(&RecapCorrections::instance(), &RecapCorrections::recapRewritten, this,
            [this](const QString& c, const QString& e) {
                // While its own computation runs the window skips the reload, since that
                // computation reloads when it ends.
                if (c == m_company && e == m_exercise && !m_task)
                    if (Status s = reload(); !s)
                        vk::ui::showError(this, s.error());
            });
    // Leaving "Changement Montant" for another box of the window hides it, unposted.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Only focus moving to another widget of this window hides the box; focus going to another
        // window leaves it open.
        if (m_correction->isVisible() && now && now->window() == window()
            && !m_correction->isAncestorOf(now))
            m_correction->hide();
    });
}

void RecapWindow::computeOnWorker(std::vector<RecapCorrection> corrections,
                                  std::function<void(const Status&, const AnnexPresence&)> done)
{
    // The grid and commands stay disabled until the worker ends.
    m_body->setEnabled(false);
    m_state->setText(QStringLiteral("Calcul du tableau récapitulatif…"));
    m_state->show();
    // Shared by the worker, which fills it, and the completion callback, which reads it after the
    // worker ends.
    auto present = std::make_shared<AnnexPresence>();
    m_task = vk::ui::BackgroundTask::start(
        m_context.db(),
        [present, company = m_company, exercise = m_exercise,
         corrections = std::move(corrections)](const db::Database& db,
                                               const TaskControl&) -> Status {
            // Serialised with the other recap rewrites, and committed before the next one starts.
            return RecapCorrections::rewriteInTurn(db, [&]() -> Status {
                auto computed = computeCorrectedRecap(db, company, exercise, corrections);
                if (!computed)  // nothing stored changed
                    return computed.error();
                *present = computed->present;
                return {};
            });
        },
        this, {},
        [this, present, done = std::move(done)](const Status& status) {
            // Cleared first so that handlers run from done, such as the recapRewritten reload and
            // whenStoredRecapShown, see no running task.
            m_task = nullptr;
            m_state->hide();
            m_body->setEnabled(true);
            // A cancelled computation ends silently; other failures are shown here, so callbacks
            // need not show them again.
            if (!status && !status.error().cancelled)
                vk::ui::showError(this, status.error());
            // done runs on success and on failure, with a default presence when the worker failed.
            done(status, *present);
        });
}

void RecapWindow::compute()
{
    // The recap is computed afresh (a large company's annexes take a second or more); the
    // window shows at once, its commands waiting for the result.
    computeOnWorker({}, [this](const Status& status, const AnnexPresence& present) {
        if (!status) {
            // The error was already shown by computeOnWorker.
            vk::ui::closeWindow(this);
            return;
        }
        m_present = present;
        // Replaces the "Oui"/"Non" labels, which were built from the default m_present before the
        // computation.
        for (int a = 1; a <= 7; ++a)
            m_presence[size_t(a - 1)]->setText(m_present[size_t(a - 1)]
                                                   ? QStringLiteral("Oui")
                                                   : QStringLiteral("Non"));
        // A fresh recap: the corrections of an earlier one are gone, and the other recap
        // windows of the company show it too.
        RecapCorrections& record = RecapCorrections::instance();
        // Registered only after a successful computation; m_opened lets the destructor unregister
        // only a window that was registered.
        record.recapWindowOpened(m_company, m_exercise);
        m_opened = true;
        // Also reaches this window's own connection, which reloads its grid; the reload below runs
        // in any case.
        record.notifyRewritten(m_company, m_exercise);
        if (Status s = reload(); !s) {
            vk::ui::showError(this, s.error());
            vk::ui::closeWindow(this);
        }
    });
}

RecapWindow::~RecapWindow()
{
    if (m_task)
        m_task->abandon();  // its work is rolled back
    if (m_opened)
        RecapCorrections::instance().recapWindowClosed(m_company, m_exercise);
}

void RecapWindow::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bannerLabel(QStringLiteral("<<<  Tableau Récapitulatif  >>>"), this));
    layout->addWidget(buildHeader());
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("etat"));
    m_state->hide();
    layout->addWidget(m_state);

    m_body = new QWidget(this);
    auto* middle = new QHBoxLayout(m_body);
    middle->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    m_model = new RecapModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setAlternatingRowColors(true);
    m_grid->verticalHeader()->hide();
    // Rows are the font height plus 6 pixels.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->setWordWrap(false);
    // Wheel events on the grid go to eventFilter, which moves the current row instead of
    // scrolling.
    m_grid->viewport()->installEventFilter(this);
    // A double-click opens the correction box on that row.
    connect(m_grid, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { beginCorrection(index.row()); });
    left->addWidget(m_grid, 1);
    left->addWidget(buildCorrectionBox());
    middle->addLayout(left, 1);
    middle->addWidget(buildPrintPanel());
    layout->addWidget(m_body, 1);
    resize(1300, 700);
}

QWidget* RecapWindow::buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("Société:"), header));
    row->addWidget(valueLabel(m_company, QStringLiteral("Ste"), header));
    row->addSpacing(16);
    row->addWidget(new QLabel(QStringLiteral("Exercice:"), header));
    row->addWidget(valueLabel(m_exercise, QStringLiteral("Exe"), header));
    row->addSpacing(24);
    row->addWidget(new QLabel(QStringLiteral("Date Déclaration"), header));
    // The declaration date starts at today's date.
    m_date = new QDateEdit(QDate::currentDate(), header);
    m_date->setObjectName(QStringLiteral("dateDeclaration"));
    m_date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    m_date->setCalendarPopup(true);
    row->addWidget(m_date);
    row->addSpacing(24);
    row->addWidget(new QLabel(QStringLiteral("Type Déclaration"), header));
    m_type = new QComboBox(header);
    m_type->setObjectName(QStringLiteral("typeDeclaration"));
    // printOptions turns the combo index into the declaration type by adding 1.
    m_type->addItems(reports::declarationTypes());
    row->addWidget(m_type);
    row->addStretch(1);
    // Which annexes have rows, as computed with the recap.
    row->addWidget(new QLabel(QStringLiteral("Présence des Annexes:"), header));
    for (int a = 1; a <= 7; ++a) {
        row->addSpacing(6);
        // The header shows annexName(a) from its eighth character on.
        row->addWidget(new QLabel(QStringLiteral("%1").arg(annexName(a).mid(7)), header));
        m_presence[size_t(a - 1)]
            = valueLabel(m_present[size_t(a - 1)] ? QStringLiteral("Oui") : QStringLiteral("Non"),
                         QStringLiteral("Pr%1").arg(a), header);
        row->addWidget(m_presence[size_t(a - 1)]);
    }
    return header;
}

QWidget* RecapWindow::buildCorrectionBox()
{
    m_correction = new QGroupBox(QStringLiteral("Changement Montant"), this);
    m_correction->setObjectName(QStringLiteral("changementMontant"));
    auto* row = new QHBoxLayout(m_correction);
    m_correctedLine = new QLabel(m_correction);
    m_correctedLine->setObjectName(QStringLiteral("ligneCorrigee"));
    m_correctedLine->setMinimumWidth(220);
    // The Ignored width policy keeps a long line text from widening the box; the full label is
    // also in its tooltip.
    m_correctedLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_correctedLine, 1);
    auto* form = new QFormLayout;
    m_baseEdit = new QLineEdit(m_correction);
    m_baseEdit->setObjectName(QStringLiteral("montantsBruts"));
    m_withheldEdit = new QLineEdit(m_correction);
    m_withheldEdit->setObjectName(QStringLiteral("montantsRetenues"));
    for (QLineEdit* edit : {m_baseEdit, m_withheldEdit}) {
        edit->setAlignment(Qt::AlignRight);
        edit->setMinimumWidth(150);
    }
    form->addRow(QStringLiteral("Montants Bruts"), m_baseEdit);
    form->addRow(QStringLiteral("Montants Retenues"), m_withheldEdit);
    row->addLayout(form);
    row->addWidget(commandButton(m_correction, QStringLiteral("Valider"),
                                 [this] { validateCorrection(); }));
    QPushButton* close = commandButton(m_correction, QStringLiteral("Fermer"),
                                       [this] { m_correction->hide(); });
    close->setObjectName(QStringLiteral("FermerCorrection"));
    row->addWidget(close);
    // Enter in the withheld box validates, and Enter in the base box moves to the withheld box.
    connect(m_withheldEdit, &QLineEdit::returnPressed, this, [this] { validateCorrection(); });
    connect(m_baseEdit, &QLineEdit::returnPressed, m_withheldEdit,
            [this] { m_withheldEdit->setFocus(); });
    // Hidden until a row is double-clicked.
    m_correction->hide();
    return m_correction;
}

QWidget* RecapWindow::buildPrintPanel()
{
    auto* panel = new QWidget(this);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);

    // One column per annex, one row per kind of page.
    auto* printing = new QGroupBox(QStringLiteral("Impression"), panel);
    auto* boxes = new QGridLayout(printing);
    boxes->setVerticalSpacing(2);
    // Row 0 holds the annex names, rows 1 and 2 the check boxes per annex in columns 1 to 7, and
    // the later rows span all 8 columns.
    boxes->addWidget(new QLabel(QStringLiteral("Imp. Annexe"), printing), 1, 0);
    boxes->addWidget(new QLabel(QStringLiteral("Imp 1ère Page"), printing), 2, 0);
    for (int a = 1; a <= 7; ++a) {
        boxes->addWidget(new QLabel(annexName(a).mid(7), printing), 0, a, Qt::AlignHCenter);
        auto* statement = new QCheckBox(printing);
        statement->setObjectName(QStringLiteral("impAnnexe%1").arg(a));
        statement->setToolTip(QStringLiteral("Etat de l'") + annexName(a).toLower());
        auto* first = new QCheckBox(printing);
        first->setObjectName(QStringLiteral("impPremierePage%1").arg(a));
        first->setToolTip(QStringLiteral("Première page de l'") + annexName(a).toLower());
        boxes->addWidget(statement, 1, a, Qt::AlignHCenter);
        boxes->addWidget(first, 2, a, Qt::AlignHCenter);
        m_statements[size_t(a - 1)] = statement;
        m_firstPages[size_t(a - 1)] = first;
    }
    m_headerPages = new QCheckBox(QStringLiteral("Imprimer Entête de la Délaration"), printing);
    m_headerPages->setObjectName(QStringLiteral("impEntete"));
    boxes->addWidget(m_headerPages, 3, 0, 1, 8);
    // No document goes with the Annex VII types: the box stays for the form's sake.
    auto* types = new QCheckBox(QStringLiteral("Imprimer Types Annexe VII"), printing);
    types->setObjectName(QStringLiteral("impTypesAnnexeVII"));
    types->setEnabled(false);
    boxes->addWidget(types, 4, 0, 1, 8);
    auto* all = new QCheckBox(QStringLiteral("Sélectionner Tous"), printing);
    all->setObjectName(QStringLiteral("selectionnerTous"));
    // Checking or unchecking it sets all 15 boxes (seven statements, seven first pages, the
    // header) to the same state; the disabled Annex VII types box is left alone.
    connect(all, &QCheckBox::toggled, this, [this](bool on) {
        for (int a = 0; a < 7; ++a) {
            m_statements[size_t(a)]->setChecked(on);
            m_firstPages[size_t(a)]->setChecked(on);
        }
        m_headerPages->setChecked(on);
    });
    boxes->addWidget(all, 5, 0, 1, 8);
    column->addWidget(printing);

    auto* commands = new QGridLayout;
    commands->addWidget(commandButton(panel, QStringLiteral("Imprimer"), [this] { print(); }),
                        0, 0);
    commands->addWidget(commandButton(panel, QStringLiteral("Imprimer Page Récap."),
                                      [this] { printRecapPage(); }),
                        0, 1);
    commands->addWidget(commandButton(panel, QStringLiteral("Imprimer Tableau"),
                                      [this] { printRecapTable(); }),
                        1, 0);
    commands->addWidget(commandButton(panel, QStringLiteral("Imprimer Certificats"),
                                      [this] { printCertificates(); }),
                        1, 1);
    column->addLayout(commands);
    column->addStretch(1);
    auto* close = new QHBoxLayout;
    close->addStretch(1);
    close->addWidget(commandButton(panel, QStringLiteral("Fermer"),
                                   [this] { vk::ui::closeWindow(this); }));
    column->addLayout(close);
    return panel;
}

Status RecapWindow::reload()
{
    // On a read failure the grid keeps its old rows and the error goes back to the caller.
    auto rows = readRecapRows(m_context.db());
    if (!rows)
        return rows.error();
    // The current row is kept across the reload, or row 0 when there is none.
    const int current = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : 0;
    // The rows are moved in before setRows, since the model reads through the pointer.
    m_rows = std::move(*rows);
    m_model->setRows(&m_rows);
    m_grid->resizeColumnsToContents();
    // Columns are sized to their contents first, then the label column takes the remaining width.
    m_grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    if (!m_rows.empty())
        m_grid->selectRow(std::min(current, int(m_rows.size()) - 1));
    return {};
}

void RecapWindow::beginCorrection(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    // The last row is the total, so it cannot be corrected.
    if (row == int(m_rows.size()) - 1) {
        vk::ui::warn(this, QStringLiteral("La ligne total ne se corrige pas : elle est la somme "
                                          "des retenues des autres lignes."));
        return;
    }
    const RecapRow& r = m_rows[size_t(row)];
    m_correctedRow = row;
    m_grid->selectRow(row);
    m_grid->scrollTo(m_model->index(row, 0));
    m_correctedLine->setText(QStringLiteral("N°Enreg. %1 : %2").arg(r.ordre).arg(r.label));
    m_correctedLine->setToolTip(r.label);
    // An amount the row lacks leaves its edit empty.
    m_baseEdit->setText(r.montantsbrut ? formatAmount(*r.montantsbrut) : QString());
    m_withheldEdit->setText(r.retenues ? formatAmount(*r.retenues) : QString());
    m_correction->show();
    m_baseEdit->setFocus();
    m_baseEdit->selectAll();
}

// Returns true once the correction is handed on; applying it may wait for a recomputation and may
// still fail.
bool RecapWindow::validateCorrection()
{
    if (m_correctedRow < 0 || m_correctedRow >= int(m_rows.size()))
        return false;
    RecapCorrection correction;
    correction.ordre = m_rows[size_t(m_correctedRow)].ordre;
    // An empty base keeps the line's base blank, as the recap writes it for some types.
    if (!m_baseEdit->text().trimmed().isEmpty()) {
        correction.base = parseAmount(m_baseEdit->text());
        if (!correction.base) {
            vk::ui::warn(this, QStringLiteral("Montants Bruts : « %1 » n'est pas un montant.")
                                   .arg(m_baseEdit->text()));
            return false;
        }
    }
    // An empty withheld amount counts as 0.0, whereas an empty base stays blank.
    const auto withheld = m_withheldEdit->text().trimmed().isEmpty()
                              ? std::optional<double>(0.0)
                              : parseAmount(m_withheldEdit->text());
    if (!withheld) {
        vk::ui::warn(this, QStringLiteral("Montants Retenues : « %1 » n'est pas un montant.")
                               .arg(m_withheldEdit->text()));
        return false;
    }
    correction.withheld = *withheld;
    // The row is captured now, since applying may wait for a recomputation.
    const int row = m_correctedRow;
    whenStoredRecapShown([this, correction, row] { applyCorrection(correction, row); });
    return true;
}

void RecapWindow::applyCorrection(const RecapCorrection& correction, int row)
{
    // When the write fails, nothing is recorded and the box stays open with its values.
    if (Status s = correctRecapLine(m_context.db(), correction); !s) {
        vk::ui::showError(this, s.error());
        return;
    }
    RecapCorrections& record = RecapCorrections::instance();
    // Recorded only after the stored line was changed, so the record matches what was written.
    record.record(m_company, m_exercise, correction);
    m_correction->hide();
    // Every recap window of this company and exercise reloads, this one included, through its
    // recapRewritten connection.
    record.notifyRewritten(m_company, m_exercise);
    // Brings the selection back to the corrected row after the reload.
    m_grid->selectRow(row);
}

void RecapWindow::whenStoredRecapShown(std::function<void()> then)
{
    if (m_task)
        return;  // the window waits for its recap: its commands are disabled
    auto stored = readRecapRows(m_context.db());
    if (!stored) {
        vk::ui::showError(this, stored.error());
        return;
    }
    // Only the ordre and the four zones are compared, so corrected amounts alone do not count as a
    // different recap.
    const auto same = [](const RecapRow& a, const RecapRow& b) {
        return a.ordre == b.ordre && a.zone1 == b.zone1 && a.zone2 == b.zone2
               && a.zone3 == b.zone3 && a.zone4 == b.zone4;
    };
    // The four-iterator std::equal also fails when the stored and shown row counts differ.
    if (std::equal(stored->begin(), stored->end(), m_rows.begin(), m_rows.end(), same)) {
        then();
        return;
    }
    // Another company's recap, or a recap computed on another workstation, was stored
    // since: this one is computed again with its corrections (the window follows).
    computeOnWorker(RecapCorrections::instance().corrections(m_company, m_exercise),
                    [this, then = std::move(then)](const Status& status, const AnnexPresence&) {
                        // On failure then is dropped; computeOnWorker has already shown any error
                        // that was not a cancellation.
                        if (!status)
                            return;
                        // This window reloads through its own connection, since m_task is already
                        // cleared, so then works on the refreshed rows.
                        RecapCorrections::instance().notifyRewritten(m_company, m_exercise);
                        then();
                    });
}

reports::PrintOptions RecapWindow::printOptions() const
{
    reports::PrintOptions o;
    o.company = m_company;
    o.exercise = m_exercise;
    // The first entry of the type list gives declaration type 1.
    o.declarationType = m_type->currentIndex() + 1;
    o.declarationDate = m_date->date();
    return o;
}

std::vector<DocumentRequest> RecapWindow::selectedDocuments() const
{
    // Order: statements for annexes 1 to 7, then first pages 1 to 7, then the header; checking
    // statement 2 and first page 5 gives "annexe" 2, then "premiere-page" 5.
    std::vector<DocumentRequest> out;
    const auto add = [&](const char* kind, std::optional<int> annex) {
        reports::PrintOptions o = printOptions();
        o.annex = annex;
        out.push_back({QString::fromLatin1(kind), o});
    };
    for (int a = 1; a <= 7; ++a)
        if (m_statements[size_t(a - 1)]->isChecked())
            add("annexe", a);
    for (int a = 1; a <= 7; ++a)
        if (m_firstPages[size_t(a - 1)]->isChecked())
            add("premiere-page", a);
    if (m_headerPages->isChecked())
        add("entete-declaration", std::nullopt);
    return out;
}

void RecapWindow::run(const std::vector<DocumentRequest>& requests)
{
    // The header pages and the printed table read the stored recap.
    const bool readsRecap = std::any_of(requests.begin(), requests.end(), [](const auto& r) {
        return r.kind == u"entete-declaration" || r.kind == u"tableau-recap";
    });
    // Documents that do not read the stored recap print without comparing it with the grid.
    if (!readsRecap) {
        printInTurn(m_context.db(), requests, this);
        return;
    }
    whenStoredRecapShown([this, requests] { printInTurn(m_context.db(), requests, this); });
}

void RecapWindow::print()
{
    const std::vector<DocumentRequest> requests = selectedDocuments();
    // Nothing checked: the user is told what to check, and nothing prints.
    if (requests.empty()) {
        vk::ui::inform(this, QStringLiteral("Cochez les annexes, les premières pages ou l'entête "
                                            "de la déclaration à imprimer."));
        return;
    }
    run(requests);
}

void RecapWindow::printRecapPage()
{
    run({{QStringLiteral("page-recap"), printOptions()}});
}

void RecapWindow::printRecapTable()
{
    run({{QStringLiteral("tableau-recap"), printOptions()}});
}

void RecapWindow::printCertificates()
{
    run({{QStringLiteral("certificat-salaire"), printOptions()}});
}

bool RecapWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid->viewport() && event->type() == QEvent::Wheel) {
        // The wheel moves the current row, one row per notch.
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const int current = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : 0;
        // Wheel down (negative y) moves one row down, wheel up one row up, whatever the size of
        // the notch.
        const int row = current + (wheel->angleDelta().y() < 0 ? 1 : -1);
        // At either end nothing moves: from row 0, a wheel up gives -1, which is ignored.
        if (row >= 0 && row < int(m_rows.size()))
            m_grid->selectRow(row);
        // The event is consumed, so the view never scrolls by itself.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vk::filing::ui
