/*
 * Provides the two forms of a withholding certificate. CertificateLineRules hooks a plain
 * EditWindow on one certificate line. When a field is left or a code is picked, it recomputes the
 * amounts through lineAmountsAfterChange, parses the exchange rate, and copies type, code, tax and
 * currency rows into the line. CertificateForm is the header's EditWindow. It owns a dataset of
 * lines bound as the detail of the header dataset and reopened with the header's company, exercise
 * and number. The lines show in an in-place grid beside help tabs, with a totals label refreshed
 * by the lines' change signals. At most one line form is open at a time, and the header is saved
 * before a line is added or opened, so every new line has a stored header.
 */
#include "certificate_forms.h"

#include "detail_grid.h"
#include "dialogs.h"
#include "formats.h"
#include "journal_commands.h"
#include "journal_descriptors.h"
#include "line_amounts.h"
#include "reference_pickers.h"
#include "register_model.h"
#include "row_copies.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace vk::withholdings::ui {

using vk::ui::EditWindow;

namespace {

// The current values of these columns are all that lineAmountsAfterChange sees of the line.
const QStringList kLineAmountColumns = {
    "MONTANTHT",   "TAUXTVA",       "MONTANTTVA",  "MONTANTBRUT",     "TAUX",
    "MONTANTRETENUE", "MONTANTNETSERVI", "MONTANTDEVISE", "MONTANTRSDEVISE",
    "TAUXTAXEADD", "MONTANTTAXE",   "MONTANTNETSERVIDEVISE"};

QLabel* helpText(const QStringList& lines, QWidget* parent)
{
    auto* label = new QLabel(lines.join(QStringLiteral("\n\n")), parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    label->setMargin(6);
    return label;
}

} // namespace

// ---- Line form ----

void CertificateLineRules::recompute(EditWindow& editor, const QString& column)
{
    data::Dataset& line = editor.dataset();
    // Nothing is recomputed outside insert or edit, or for a column that drives no amount.
    if (!line.isEditing() || !drivesLineAmounts(column))
        return;
    QVariantMap values;
    for (const QString& c : kLineAmountColumns)
        values.insert(c, line.value(c));
    // Only the columns that change come back. Each is set through the editor so its field shows
    // it, and the first refusal stops the rest, leaving earlier ones set.
    const QVariantMap changes = lineAmountsAfterChange(values, column);
    for (auto it = changes.begin(); it != changes.end(); ++it)
        if (Status s = editor.setValue(it.key(), it.value()); !s) {
            vk::ui::showError(&editor, s.error());
            return;
        }
}

void CertificateLineRules::fieldLeft(EditWindow& editor, const QString& column)
{
    const QString c = column.toUpper();
    data::Dataset& line = editor.dataset();
    if (c == QLatin1String("TAUXCHANGE")) {
        // Typed as text so that every decimal is kept; stored as a number.
        const QVariant v = line.value(c);
        // A value already held as a number needs no parsing; blank text empties the rate, and text
        // that does not parse is warned about and emptied.
        if (v.typeId() != QMetaType::QString)
            return;
        if (v.toString().trimmed().isEmpty()) {
            (void)editor.setValue(c, QVariant());
            return;
        }
        std::optional<double> rate = parseDecimal(v.toString());
        if (!rate) {
            vk::ui::warn(&editor, QStringLiteral("« %1 » n'est pas un taux de change valide.")
                                      .arg(v.toString()));
            (void)editor.setValue(c, QVariant());
            return;
        }
        (void)editor.setValue(c, *rate);
        return;
    }
    if (c == QLatin1String("TYPERETENUE")) {
        // The label follows the type typed.
        auto type = findWithholdingType(editor.context().db(), line.value(c).toString());
        // Both a failed lookup and no match leave the line untouched.
        if (type && *type)
            (void)copyTypeToLine(line, **type);
        return;
    }
    // Every other column goes to the amount recomputation.
    recompute(editor, c);
}

void CertificateLineRules::pick(EditWindow& editor, const QString& column)
{
    const QString c = column.toUpper();
    data::Dataset& line = editor.dataset();
    vk::ui::AppContext& context = editor.context();
    if (!line.isEditing())
        return;
    auto copy = [&editor](Status s) {
        if (!s)
            vk::ui::showError(&editor, s.error());
    };
    if (c == QLatin1String("TYPERETENUE")) {
        // The annex is read from its text; "4 " gives 4, while blank or non-numeric text gives 0
        // and refuses the pick, because the type list depends on the annex.
        const int annex = line.value("CATEGORIERETENUE").toString().trimmed().toInt();
        if (annex < 1) {
            vk::ui::warn(&editor, QStringLiteral("Choisissez d'abord l'annexe de la ligne."));
            return;
        }
        if (auto type = reference::pickWithholdingType(context, &editor, annex))
            copy(copyTypeToLine(line, *type));
    } else if (c == QLatin1String("TYPERS")) {
        if (auto code = reference::pickOperationCode(context, &editor)) {
            copy(copyOperationCode(line, *code));
            // Recomputed as if TAUX had been typed, so the amounts follow the rate just copied.
            recompute(editor, QStringLiteral("TAUX"));
        }
    } else if (c == QLatin1String("CODETAXADD")) {
        if (auto tax = reference::pickAdditionalTax(context, &editor)) {
            copy(copyAdditionalTax(line, *tax));
            recompute(editor, QStringLiteral("TAUXTAXEADD"));
        }
    } else if (c == QLatin1String("CODEDEVISE")) {
        if (auto currency = reference::pickCurrency(context, &editor))
            copy(editor.setValue(c, currency->value(QStringLiteral("DEVISE"))));
    }
}

void CertificateLineRules::editorReady(EditWindow& editor)
{
    // Same relabelling as on the header form, so the line form shows "Valider" and no "Annuler".
    if (QPushButton* ok = editor.button(QStringLiteral("OK"))) {
        ok->setText(QStringLiteral("&Valider"));
        ok->setObjectName(QStringLiteral("Valider"));
    }
    if (QPushButton* cancel = editor.button(QStringLiteral("Annuler")))
        cancel->setVisible(false);
    if (QWidget* annex = editor.field(QStringLiteral("CATEGORIERETENUE")))
        annex->setToolTip(QStringLiteral("1/2/3/4/5/6"));
}

// ---- Header form ----

CertificateForm::CertificateForm(vk::ui::AppContext& context, data::Dataset& headers,
                                 const data::TableDescriptor& descriptor,
                                 vk::ui::RegisterRules* rules, QWidget* parent)
    : EditWindow(context, headers, descriptor, rules, parent),
      m_lines(std::make_unique<data::Dataset>(context.db(), QStringLiteral("RTENUEALASOURCE")))
{
    setFirstFocus(QStringLiteral("DATERETENUE"));
    setAccepted(true);  // whatever closes the form, the header typed is kept
    resize(1356, 760);
    const data::TableDescriptor lines = certificateLineDescriptor();
    // The statement's parameters (code, exercice, numero) are bound in reopenLines from the header
    // row.
    m_lines->setSql(QStringLiteral("%1 WHERE %2 ORDER BY %3")
                        .arg(lines.select, lines.scope, lines.defaultOrder));
    m_lines->setMaster(&headers);
    // The line's VAT column holds at most 3 276.7: say so rather than let the base refuse.
    m_lines->addBeforePost([](data::Dataset& line) -> Status {
        const double vat = line.value(QStringLiteral("MONTANTTVA")).toDouble();
        // Uses the absolute value, so a negative VAT of -4000 is refused too.
        if (std::abs(vat) > kMaxLineVat)
            return Error::of(QStringLiteral("Le montant de TVA %1 dépasse %2, le plus grand "
                                            "montant qu'une ligne de certificat peut garder.")
                                 .arg(formatAmount(vat), formatAmount(kMaxLineVat)));
        return {};
    });
    buildLinesArea();
    // A load failure is shown, but the form still opens with its lines empty.
    if (Status s = reopenLines(); !s)
        vk::ui::showError(this, s.error());
}

CertificateForm::~CertificateForm()
{
    // The line form works on this form's lines: it cannot outlive them.
    if (m_lineForm) {
        // Disconnected first so the line form's destroyed signal does not call refreshTotals on
        // this form while it is being destroyed.
        m_lineForm->disconnect(this);
        delete m_lineForm.data();
    }
}

void CertificateForm::buildLinesArea()
{
    const data::TableDescriptor lines = certificateLineDescriptor();
    auto* row = new QHBoxLayout;
    m_grid = new vk::ui::DetailGrid(*m_lines, lines.columns, QString(), this);
    m_grid->setObjectName(QStringLiteral("lignes"));
    m_grid->setEditableInPlace(true);
    m_grid->setColumnChoices(QStringLiteral("CATEGORIERETENUE"),
                             data::firstCharacterChoices({"1", "2", "3", "4 ", "5", "6"}));
    std::vector<data::Choice> kinds;
    // Nine choices, 0 to 8.
    for (int k = 0; k <= 8; ++k)
        kinds.push_back({QString::number(k), QString::number(k)});
    m_grid->setColumnChoices(QStringLiteral("TYPEMONTANTS"), kinds);
    // If the query fails, the TYPERETENUE column gets no choice list.
    if (auto types = context().db().query(
            QStringLiteral("SELECT NUMEROTYPE FROM TYPERETENUE ORDER BY NUMEROTYPE"))) {
        std::vector<data::Choice> numbers;
        for (const db::Row& r : types->rows)
            numbers.push_back({r[0].toString(), r[0].toString()});
        m_grid->setColumnChoices(QStringLiteral("TYPERETENUE"), numbers);
    }
    // Entering the lines of a header never saved saves it first.
    connect(m_grid, &vk::ui::DetailGrid::entered, this, [this] {
        if (dataset().state() == data::Dataset::State::Insert)
            saveHeader();
    });
    connect(m_grid, &vk::ui::DetailGrid::activated, this, &CertificateForm::openLine);
    connect(m_grid, &vk::ui::DetailGrid::columnFocused, this, &CertificateForm::showHelpFor);
    row->addWidget(m_grid, 3);

    m_help = new QTabWidget(this);
    m_help->setObjectName(QStringLiteral("aide"));
    m_help->addTab(helpText(annexCategoryTexts(), m_help), QStringLiteral("Annexes"));
    m_types = new QTableWidget(0, 3, m_help);
    m_types->setHorizontalHeaderLabels({"N°Type", "Désignation", "Taux%"});
    m_types->verticalHeader()->setVisible(false);
    m_types->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_types->horizontalHeader()->setStretchLastSection(false);
    m_types->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_help->addTab(m_types, QStringLiteral("Types des Retenues"));
    m_help->addTab(helpText(QStringList{kindOfAmountHelpTitle()} + kindOfAmountHelpTexts(), m_help),
                   QStringLiteral("Type Mt Act.Comm."));
    row->addWidget(m_help, 2);
    detailArea()->addLayout(row, 1);

    // Under the lines: the company box, the totals of the lines and the header's amounts.
    auto* bottom = new QHBoxLayout;
    // The two group boxes are moved from the header layout to below the lines; a box that is not
    // found is skipped.
    if (QGroupBox* declarant = takeGroupBox(QStringLiteral("Identité Déclarant")))
        bottom->addWidget(declarant);
    m_totals = new QLabel(this);
    m_totals->setObjectName(QStringLiteral("totauxLignes"));
    bottom->addWidget(m_totals, 1);
    if (QGroupBox* amounts = takeGroupBox(QStringLiteral("Montants du certificat")))
        bottom->addWidget(amounts);
    detailArea()->addLayout(bottom);

    // Every change to the lines rebuilds the totals from all rows.
    connect(m_lines.get(), &data::Dataset::reopened, this, &CertificateForm::refreshTotals);
    connect(m_lines.get(), &data::Dataset::rowsAppended, this, &CertificateForm::refreshTotals);
    connect(m_lines.get(), &data::Dataset::rowInserted, this, &CertificateForm::refreshTotals);
    connect(m_lines.get(), &data::Dataset::rowChanged, this, &CertificateForm::refreshTotals);
    connect(m_lines.get(), &data::Dataset::rowRemoved, this, &CertificateForm::refreshTotals);

    addButton(QStringLiteral("Ajouter Ligne Détail"), [this] { addLine(); });
    addButton(QStringLiteral("Effacer Ligne"), [this] { deleteLine(); });
    if (QPushButton* ok = button(QStringLiteral("OK"))) {
        ok->setText(QStringLiteral("&Valider"));
        ok->setObjectName(QStringLiteral("Valider"));
    }
    if (QPushButton* cancel = button(QStringLiteral("Annuler")))
        cancel->setVisible(false);
    if (QPushButton* close = button(QStringLiteral("fermer"))) {
        close->setText(QStringLiteral("&Fermer"));
        close->setObjectName(QStringLiteral("Fermer"));
    }
    // An empty annex lists every withholding type.
    fillTypesPage(QString());
}

Status CertificateForm::reopenLines()
{
    data::Dataset& headers = dataset();
    m_lines->setParam(QStringLiteral("code"), headers.value(QStringLiteral("CODESOCIETE")));
    m_lines->setParam(QStringLiteral("exercice"), headers.value(QStringLiteral("EXERCICE")));
    m_lines->setParam(QStringLiteral("numero"), headers.value(QStringLiteral("NUMERO")));
    VK_TRY(m_lines->open());
    // Every line is fetched, which refreshTotals relies on because it sums over rowCount.
    return m_lines->fetchAll();
}

void CertificateForm::refreshTotals()
{
    // Net is derived, not read from MONTANTNETSERVI: gross 1000 and withheld 150 show 850.
    double gross = 0, withheld = 0;
    for (int r = 0; r < m_lines->rowCount(); ++r) {
        gross += m_lines->valueAt(r, QStringLiteral("MONTANTBRUT")).toDouble();
        withheld += m_lines->valueAt(r, QStringLiteral("MONTANTRETENUE")).toDouble();
    }
    m_totals->setText(QStringLiteral("Totaux des lignes :   Montant Brut %1   Montant Ret. %2   "
                                     "Net Servi %3")
                          .arg(formatAmount(gross), formatAmount(withheld),
                               formatAmount(gross - withheld)));
}

void CertificateForm::fillTypesPage(const QString& annex)
{
    QString sql = QStringLiteral("SELECT NUMEROTYPE, DESIGNATION, TAUX FROM TYPERETENUE");
    QVariantMap params;
    // Blank text lists all types; otherwise the text's integer value filters, and non-numeric text
    // filters on 0.
    if (!annex.trimmed().isEmpty()) {
        sql += QStringLiteral(" WHERE ANNEXE = :annexe");
        params.insert(QStringLiteral("annexe"), annex.trimmed().toInt());
    }
    auto rows = context().db().query(sql + QStringLiteral(" ORDER BY NUMEROTYPE"), params);
    // On a query failure the page keeps its previous rows.
    if (!rows)
        return;
    m_types->setRowCount(int(rows->rows.size()));
    for (int r = 0; r < int(rows->rows.size()); ++r) {
        const db::Row& row = rows->rows[size_t(r)];
        m_types->setItem(r, 0, new QTableWidgetItem(row[0].toString()));
        m_types->setItem(r, 1, new QTableWidgetItem(row[1].toString()));
        m_types->setItem(r, 2, new QTableWidgetItem(formatAmount(row[2].toDouble(), 2)));
    }
    m_types->resizeColumnToContents(0);
}

void CertificateForm::showHelpFor(const QString& column)
{
    const QString c = column.toUpper();
    if (c == QLatin1String("CATEGORIERETENUE")) {
        m_help->setCurrentIndex(0);
    } else if (c == QLatin1String("TYPERETENUE")) {
        // Refilled each time the column gets focus, for the current line's annex.
        fillTypesPage(m_lines->value(QStringLiteral("CATEGORIERETENUE")).toString());
        m_help->setCurrentIndex(1);
    } else if (c == QLatin1String("TYPEMONTANTS")) {
        m_help->setCurrentIndex(2);
    }
}

bool CertificateForm::saveHeader()
{
    // The order matters: the focused field is committed, the header is saved but stays in edit,
    // then the lines are reopened so their parameters take the saved header's company, exercise
    // and number.
    if (!commitFocusedField())
        return false;
    if (!saveAndKeepEditing())
        return false;
    if (Status s = reopenLines(); !s) {
        vk::ui::showError(this, s.error());
        return false;
    }
    return true;
}

void CertificateForm::addLine()
{
    // Only one line form at a time; a second request brings the open one forward.
    if (m_lineForm) {
        vk::ui::bringToFront(m_lineForm);
        return;
    }
    if (!m_grid->saveEditedRow() || !saveHeader())
        return;
    if (Status s = m_lines->insert(); !s) {
        vk::ui::showError(this, s.error());
        return;
    }
    openLineForm();
}

void CertificateForm::openLine()
{
    if (m_lineForm) {
        vk::ui::bringToFront(m_lineForm);
        return;
    }
    if (m_lines->current() < 0)
        return;
    // Remembered because saveHeader reopens the lines and so moves the current row; it is
    // restored, clamped to the last row.
    const int row = m_lines->current();
    if (!m_grid->saveEditedRow() || !saveHeader())
        return;
    m_lines->setCurrent(std::min(row, m_lines->rowCount() - 1));
    if (Status s = m_lines->edit(); !s) {
        vk::ui::showError(this, s.error());
        return;
    }
    openLineForm();
}

void CertificateForm::openLineForm()
{
    // The line form edits m_lines directly with m_lineRules; m_lineForm tracks it so the other
    // commands can see it is open.
    auto* form = new EditWindow(context(), *m_lines, certificateLineDescriptor(), &m_lineRules);
    m_lineForm = form;
    // The totals are rebuilt when the line form goes away, whatever it did to the line.
    connect(form, &QObject::destroyed, this, [this] { refreshTotals(); });
    context().showWindow(form, false);
    m_lineRules.editorReady(*form);
    form->focusFirstField();
}

void CertificateForm::deleteLine()
{
    // Nothing is deleted while a line form is open or no row is current.
    if (m_lineForm || m_lines->current() < 0)
        return;
    // A pending in-place edit is dropped before asking, so the removal applies to a posted row.
    if (m_grid->isEditingInPlace())
        m_lines->cancel();
    if (!vk::ui::confirmDelete(this))
        return;
    if (Status s = m_lines->remove(); !s)
        vk::ui::showError(this, s.error());
}

void CertificateForm::closeEvent(QCloseEvent* event)
{
    // The line form is closed first, then the grid's edit is saved, then the focused field is
    // committed; any refusal keeps this form open.
    if (m_lineForm && !vk::ui::closeWindow(m_lineForm)) {
        event->ignore();  // the line could not be saved: keep both open
        return;
    }
    if (!m_grid->saveEditedRow()) {
        event->ignore();
        return;
    }
    if (!commitFocusedField()) {
        event->ignore();
        return;
    }
    data::Dataset& headers = dataset();
    // A new, accepted header without a CODE cannot be saved, so the user chooses between
    // abandoning it and going on typing.
    if (headers.state() == data::Dataset::State::Insert && isAccepted()
        && headers.value(QStringLiteral("CODE")).isNull()) {
        // A new certificate without a third party cannot be saved: abandon it or go on.
        if (!vk::ui::ask(this, QStringLiteral("Ce certificat n'a pas de code tiers et ne peut "
                                              "pas être enregistré. Voulez-vous abandonner sa "
                                              "saisie ?"))) {
            event->ignore();
            return;
        }
        // Marked not accepted so EditWindow's close drops the new header instead of saving it.
        setAccepted(false);
    }
    EditWindow::closeEvent(event);
}

} // namespace vk::withholdings::ui
