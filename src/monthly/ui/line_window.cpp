/*
 * Builds the edit window of one certificate line, the separate window for one of its operations,
 * and the form and grid descriptors both use. The line window keeps a dataset of operations
 * filtered by the current line's NUMERO and NUMLIGNE and hands it, with the lines, to
 * keepLineTotals. Each value change on an operation runs recomputeOperation for the amounts that
 * depend on it. Adding an operation saves the line first, keeps it in edit, then inserts and opens
 * the operation window, whose destruction puts the line back in edit unless the line window is
 * closing. The two rules classes send double clicks on picker fields to the reference pick-lists
 * and write the chosen row into the dataset.
 */
#include "line_window.h"

#include "dialogs.h"
#include "formats.h"
#include "monthly_choices.h"
#include "operation_rules.h"
#include "reference_pickers.h"
#include "window_support.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>

namespace vk::monthly {

using data::FieldKind;

namespace {

// Group heading for the line's read-only total fields; the constructor also narrows every
// read-only field to 200 pixels wide.
const char* const kTotalsGroup = "Totaux";

// Turns value/label pairs into choices in the order given, reading both as UTF-8 so accented
// labels such as "4: Carte Séjour" keep their letters.
std::vector<data::Choice> choices(std::initializer_list<std::pair<const char*, const char*>> list)
{
    std::vector<data::Choice> out;
    for (const auto& [value, label] : list)
        out.push_back({QString::fromUtf8(value), QString::fromUtf8(label)});
    return out;
}

// Column names here are plain ASCII and are read as Latin-1; labels carry accents and are read as
// UTF-8.
data::FormField field(const char* column, const char* label, FieldKind kind = FieldKind::Text)
{
    data::FormField f;
    f.column = QString::fromLatin1(column);
    f.label = QString::fromUtf8(label);
    f.kind = kind;
    return f;
}

data::FormField picked(const char* column, const char* label, const char* picker,
                       FieldKind kind = FieldKind::Text)
{
    data::FormField f = field(column, label, kind);
    f.picker = QString::fromLatin1(picker);
    return f;
}

data::FormField chosen(const char* column, const char* label, std::vector<data::Choice> list)
{
    data::FormField f = field(column, label, FieldKind::Choice);
    f.choices = std::move(list);
    return f;
}

// A read-only field is also taken out of the tab order, so tabbing through the form skips the
// computed totals.
data::FormField inGroup(data::FormField f, const char* group, bool readOnly = false)
{
    f.group = QString::fromUtf8(group);
    f.readOnly = readOnly;
    f.tabStop = !readOnly;
    return f;
}

// Puts the dataset back in edit only when it has a current row and is not already editing. The
// status of edit() is dropped, so a failure here is silent.
void ensureEditing(data::Dataset& ds)
{
    if (!ds.isEditing() && ds.current() >= 0)
        (void)ds.edit();
}

} // namespace

data::TableDescriptor certificateLineForm()
{
    data::TableDescriptor d;
    d.table = QStringLiteral("LIGNEDECLARATON");
    d.editObjectName = QStringLiteral("TFrmlignemaj");
    d.editCaption = QStringLiteral("Ligne déclaration mensuelle");
    // The seven fields in the totals group are read-only: they are rewritten from the line's
    // operations, not typed.
    d.form = {
        field("NOMRAISON", "Nom/Raison"),
        field("IDENTIFIANT", "Identifiant"),
        chosen("TYPEIDBENEFICIAIRE", "Type Identifiant",
               choices({{"1", "1:Matricule Fiscal"}, {"2", "2:CIN"}, {"3", "3: Passeport"},
                        {"4", "4: Carte Séjour"}, {"5", "5:Autres Identifiant Fiscal"}})),
        chosen("CATEGORIE", "Catégorie",
               choices({{"PP", "PP: Personne Physique"}, {"PM", "PM: Personne Morale"}})),
        field("ADRESSE", "Adresse"),
        field("ACTIVITE", "Activité"),
        chosen("RESIDENT", "Résident",
               choices({{"1", "1: Résident en Tunisie"}, {"0", "0: Non Résident en Tunisie"}})),
        field("TELEPHONE", "Téléphone"),
        field("EMAIL", "e-mail"),
        chosen("TYPEDECLARATION", "Type Certificat",
               choices({{"1", "1:Ajout Certificat"}, {"0", "0:Modifier certificat"}})),
        picked("CODEPAYS", "Pays", "pays"),
        field("DATEPAYEMENT", "Date Paiement", FieldKind::Date),
        field("DATENAISSANCE", "Date Naissance", FieldKind::Date),
        field("REFERENCECERTIFICAT", "Réf Certificat"),
        picked("CODETIERS", "Code Tiers", "tiers", FieldKind::Integer),
        picked("DEVISE", "Devise", "devise"),
        inGroup(field("TOTALMONTANTHT", "Total HT", FieldKind::Amount), kTotalsGroup, true),
        inGroup(field("TOTALLMONTANTTVA", "Total TVA", FieldKind::Amount), kTotalsGroup, true),
        inGroup(field("TOTALMONTANTTTC", "Total TTC", FieldKind::Amount), kTotalsGroup, true),
        inGroup(field("TOTALDEVISE", "Total Devise", FieldKind::Amount), kTotalsGroup, true),
        inGroup(field("TOTALMONTANTRS", "Total RS", FieldKind::Amount), kTotalsGroup, true),
        inGroup(field("TOTALTAXES", "Total Taxes", FieldKind::Amount), kTotalsGroup, true),
        inGroup(field("TOTALNETSERVI", "Total Net Servi", FieldKind::Amount), kTotalsGroup, true),
    };
    return d;
}

data::TableDescriptor operationForm()
{
    const char* const currency = "Devise";
    const char* const tax = "Taxe Additionnelle";
    data::TableDescriptor d;
    d.table = QStringLiteral("DETAILLIGNE");
    d.editObjectName = QStringLiteral("TFrmlignemajDETAIL");
    d.editCaption = QStringLiteral("Détail Ligne déclaration mensuelle");
    d.form = {
        field("ANNEEFACTURE", "Année de Facture", FieldKind::Integer),
        chosen("TYPECNCP", "CNPC (Convention de non double imposition\n  1:Oui 0:Non)",
               choices({{"1", "1:Oui"}, {"0", "0:Non"}})),
        chosen("PRISENECHARGE", "Prise en Charge",
               choices({{"1", "1: La retenue a été prise en charge"},
                        {"0", "0: La retenue n'a pas été prise en charge "}})),
        picked("TYPERS", "Type Retenue", "typeretenuers"),
        field("MONTANTHT", "Montant HT", FieldKind::Amount),
        field("TAUXTVA", "Taux TVA %", FieldKind::Rate),
        field("MONTANTTVA", "Montant TVA", FieldKind::Amount),
        field("MONTANTTTC", "Montant TTC", FieldKind::Amount),
        field("TAUXRS", "Taux RS %", FieldKind::Rate),
        field("MONTANTRS", "Montant RS", FieldKind::Amount),
        field("MONTANTNETSERVI", "Montant Net Servi", FieldKind::Amount),
        inGroup(picked("CODEDEVISE", "Code Devise", "devise"), currency),
        // Typed as text so that every decimal of a rate such as 3.37125 is shown and kept.
        inGroup(field("TAUXDECHANGE", "Taux de Change"), currency),
        inGroup(field("MONTANTTTCDEVISE", "Montant Devise", FieldKind::Amount), currency),
        inGroup(field("MONTANTRSDEVISE", "Montant RS Devise", FieldKind::Amount), currency),
        inGroup(field("MONTANTNETDEVISE", "Montant Net Devise", FieldKind::Amount), currency),
        inGroup(picked("CODETAXEADD", "Code Taxe Additionnelle", "autrestaxes"), tax),
        inGroup(field("TAUXTAXEADD", "Taux Taxe Add.", FieldKind::Rate), tax),
        inGroup(field("MONTANTTAXE", "Montant Taxe", FieldKind::Amount), tax),
    };
    return d;
}

// The columns of the operations grid. TAUXDECHANGE is left as text here, as in the form, so every
// decimal of the rate is shown.
std::vector<data::GridColumn> operationColumns()
{
    auto column = [](const char* name, const char* title, FieldKind kind = FieldKind::Text) {
        data::GridColumn c;
        c.column = QString::fromLatin1(name);
        c.title = QString::fromUtf8(title);
        c.kind = kind;
        return c;
    };
    return {
        column("ANNEEFACTURE", "Année Facture", FieldKind::Integer),
        column("TYPERS", "Type Retenue"),
        column("CODEDEVISE", "Devise"),
        column("TYPECNCP", "CNPC", FieldKind::Integer),
        column("MONTANTHT", "Montant HT", FieldKind::Amount),
        column("TAUXTVA", "Taux TVA", FieldKind::Rate),
        column("MONTANTTVA", "Montant TVA", FieldKind::Amount),
        column("MONTANTTTC", "Montant TTC", FieldKind::Amount),
        column("TAUXRS", "Taux RS", FieldKind::Rate),
        column("MONTANTRS", "Montant RS", FieldKind::Amount),
        column("MONTANTNETSERVI", "Net Servi", FieldKind::Amount),
        column("MONTANTTTCDEVISE", "Montant Devise", FieldKind::Amount),
        column("MONTANTRSDEVISE", "RS Devise", FieldKind::Amount),
        column("MONTANTNETDEVISE", "Net Devise", FieldKind::Amount),
        column("PRISENECHARGE", "Prise en Charge", FieldKind::Integer),
        column("TAUXDECHANGE", "Taux de Change"),
        column("CODETAXEADD", "Taxe Add."),
        column("TAUXTAXEADD", "Taux Taxe", FieldKind::Rate),
        column("MONTANTTAXE", "Montant Taxe", FieldKind::Amount),
    };
}

// ---- Pickers ----

void LineRules::pick(ui::EditWindow& editor, const QString& column)
{
    // Unchecked cast: LineRules must only be given to a CertificateLineWindow, as the constructors
    // of that class do.
    auto& window = static_cast<CertificateLineWindow&>(editor);
    ui::AppContext& context = editor.context();
    // Clears the shared selection before any pick-list opens, so a code or label left by an
    // earlier pick is not taken for this one.
    context.selection().code.clear();
    context.selection().label.clear();
    const QString c = column.toUpper();
    Status s;
    // The third-party code is handled by the window, which looks up the typed code first and opens
    // the pick-list only when no third party has it.
    if (c == QLatin1String("CODETIERS")) {
        window.fillFromThirdParty();
        return;
    }
    if (c == QLatin1String("CODEPAYS")) {
        // A cancelled pick-list gives no row, so s stays a success: nothing is applied and no
        // error is shown.
        if (auto row = reference::pickCountry(context, &editor))
            s = applyChosenCountry(editor.dataset(), *row);
    } else if (c == QLatin1String("DEVISE")) {
        if (auto row = reference::pickCurrency(context, &editor))
            s = applyChosenCurrency(editor.dataset(), QStringLiteral("DEVISE"), *row);
    }
    if (!s)
        ui::showError(&editor, s.error());
}

void OperationRules::pick(ui::EditWindow& editor, const QString& column)
{
    ui::AppContext& context = editor.context();
    context.selection().code.clear();
    context.selection().label.clear();
    const QString c = column.toUpper();
    Status s;
    if (c == QLatin1String("TYPERS")) {
        if (auto row = reference::pickOperationCode(context, &editor))
            s = applyChosenOperationCode(editor.dataset(), *row);
    } else if (c == QLatin1String("CODETAXEADD")) {
        if (auto row = reference::pickAdditionalTax(context, &editor))
            s = applyChosenAdditionalTax(editor.dataset(), *row);
    } else if (c == QLatin1String("CODEDEVISE")) {
        if (auto row = reference::pickCurrency(context, &editor))
            s = applyChosenCurrency(editor.dataset(), QStringLiteral("CODEDEVISE"), *row);
    }
    if (!s)
        ui::showError(&editor, s.error());
}

// Only the exchange rate is checked when a field is left; being a text field, its number is parsed
// here rather than by the editor.
void OperationRules::fieldLeft(ui::EditWindow& editor, const QString& column)
{
    if (column.compare(QLatin1String("TAUXDECHANGE"), Qt::CaseInsensitive) != 0)
        return;
    const QVariant typed = editor.value(column);
    // A null value, or one already converted to a number on an earlier pass, is left untouched.
    if (typed.isNull() || typed.typeId() != QMetaType::QString)
        return;
    // Text that parses replaces itself with the number; text that does not is warned about and
    // cleared to null, so no non-numeric rate stays in the row.
    const std::optional<double> rate = parseDecimal(typed.toString());
    if (!rate) {
        ui::warn(&editor,
                 QStringLiteral("« %1 » n'est pas un nombre valide.").arg(typed.toString()));
        (void)editor.setValue(column, QVariant());
        return;
    }
    (void)editor.setValue(column, *rate);
}

// ---- Line window ----

CertificateLineWindow::CertificateLineWindow(ui::AppContext& context, data::Dataset& lines,
                                             QWidget* parent)
    : CertificateLineWindow(context, lines, std::make_unique<LineRules>(), parent)
{
}

// rules.get() is taken for the base class before m_rules receives the object, which then owns it
// for the window's lifetime.
CertificateLineWindow::CertificateLineWindow(ui::AppContext& context, data::Dataset& lines,
                                             std::unique_ptr<LineRules> rules, QWidget* parent)
    : ui::EditWindow(context, lines, certificateLineForm(), rules.get(), parent),
      m_rules(std::move(rules)),
      m_lines(lines)
{
    resize(1150, 820);
    useValidateCommands(*this, QStringLiteral("fermer"));
    // certificateLineForm() is built again here only to find its read-only fields, the totals.
    for (const data::FormField& f : certificateLineForm().form)
        if (f.readOnly)
            field(f.column)->setMaximumWidth(200);
    addLookupLabel(*this, QStringLiteral("CODEPAYS"),
                   QStringLiteral("SELECT PAYS FROM PAYS WHERE CODE = :code"));

    // The operations live on the same database as the lines; the query selects the rows of one
    // line in LG order.
    m_operations = std::make_unique<data::Dataset>(lines.database(), QStringLiteral("DETAILLIGNE"));
    m_operations->setSql(QStringLiteral("SELECT * FROM DETAILLIGNE WHERE NUMERO = :num "
                                        "AND NUMLIGNE = :line ORDER BY LG"));
    m_operations->setMaster(&m_lines);
    keepLineTotals(*m_operations, m_lines);
    // The amounts that depend on the one just changed, whether typed or chosen.
    connect(m_operations.get(), &data::Dataset::valueChanged, this, [this](const QString& column) {
        // An error goes to the operation window when it is open, since the value was typed or
        // chosen there; otherwise to this window.
        if (Status s = recomputeOperation(*m_operations, column); !s)
            ui::showError(m_operationWindow ? static_cast<QWidget*>(m_operationWindow) : this,
                          s.error());
    });

    m_grid = new ui::DetailGrid(*m_operations, operationColumns(), QStringLiteral("Détail Ligne"),
                                this);
    m_grid->setObjectName(QStringLiteral("operations"));
    detailArea()->addWidget(m_grid, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(commandButton(this, QStringLiteral("Ajouter Ligne Détail"),
                                     [this] { addOperation(); }));
    buttons->addWidget(commandButton(this, QStringLiteral("Effacer Ligne"),
                                     [this] { removeOperation(); }));
    buttons->addStretch(1);
    detailArea()->addLayout(buttons);
    connect(m_grid, &ui::DetailGrid::activated, this, [this] { modifyOperation(); });

    // A failure to open the operations is shown, but the window is still built.
    if (Status s = openOperations(); !s)
        ui::showError(this, s.error());
}

CertificateLineWindow::~CertificateLineWindow()
{
    // The operation window works on this window's operations: it cannot outlive them.
    if (m_operationWindow) {
        // Disconnecting first stops the destroyed handler from calling ensureEditing on the lines
        // while this window is being torn down.
        m_operationWindow->disconnect(this);
        delete m_operationWindow.data();
    }
}

Status CertificateLineWindow::openOperations()
{
    // Both parameters are read from the current line row, so the operations follow whichever line
    // is current when this runs.
    m_operations->setParam(QStringLiteral("num"), m_lines.value(QStringLiteral("NUMERO")));
    m_operations->setParam(QStringLiteral("line"), m_lines.value(QStringLiteral("NUMLIGNE")));
    return m_operations->open();
}

Status CertificateLineWindow::saveLine()
{
    // A focused field whose text cannot be committed stops the save before anything is written.
    if (!commitFocusedField())
        return Error::of(QStringLiteral("Corrigez d'abord la valeur saisie."));
    // The save has already shown its failure; alreadyTold() lets showFailure keep quiet about it.
    if (!saveAndKeepEditing())
        return alreadyTold();
    // A number taken meanwhile by another workstation was replaced at the save.
    if (m_operations->param(QStringLiteral("line")) != m_lines.value(QStringLiteral("NUMLIGNE")))
        return openOperations();
    return {};
}

void CertificateLineWindow::addOperation()
{
    // Only one operation window at a time: a second request brings the open one to the front.
    if (m_operationWindow) {
        ui::bringToFront(m_operationWindow);
        return;
    }
    // The line is saved before the insert, so no operation is stored under a line number that is
    // not yet in the table.
    Status s = saveLine();
    if (s)
        s = m_operations->insert();
    if (!s) {
        showFailure(this, s);
        return;
    }
    openOperationWindow();
}

void CertificateLineWindow::modifyOperation()
{
    if (m_operationWindow) {
        ui::bringToFront(m_operationWindow);
        return;
    }
    // A double click on an empty grid does nothing.
    if (m_operations->current() < 0)
        return;
    // Unlike saveLine, a value that fails to commit does not stop the operation from being edited.
    commitFocusedField();
    if (Status s = m_operations->edit(); !s) {
        ui::showError(this, s.error());
        return;
    }
    openOperationWindow();
}

void CertificateLineWindow::removeOperation()
{
    // Nothing is removed while an operation window is open or when the grid has no current row.
    if (m_operationWindow || m_operations->current() < 0)
        return;
    if (!ui::confirmDelete(this))
        return;
    commitFocusedField();
    // The removal is given the lines too, as the line's totals follow the deleted operation at
    // once.
    Status s = vk::monthly::removeOperation(*m_operations, m_lines);
    // The line goes back in edit whatever the outcome of the removal, before any error is shown.
    ensureEditing(m_lines);
    if (!s)
        ui::showError(this, s.error());
}

void CertificateLineWindow::openOperationWindow()
{
    // Built without a parent; m_operationRules is a member, so the rules outlive the window, which
    // the destructor deletes if still open.
    auto* window = new ui::EditWindow(context(), *m_operations, operationForm(),
                                      &m_operationRules);
    window->resize(920, 560);
    useValidateCommands(*window, QStringLiteral("fermer"));
    addLookupLabel(*window, QStringLiteral("TYPERS"),
                   QStringLiteral("SELECT LIBELLE FROM TYPERETENUERS WHERE CODETYPE = :code"));
    addLookupLabel(*window, QStringLiteral("CODETAXEADD"),
                   QStringLiteral("SELECT LIBELLE FROM AUTRESTAXES WHERE CODETYPE = :code"));
    // The QPointer becomes null when the window is destroyed, which lets addOperation and
    // modifyOperation open a new one.
    m_operationWindow = window;
    // Saving an operation saved the line with its new totals: it goes back in edit here.
    connect(window, &QObject::destroyed, this, [this] {
        // Skipped while this window is closing, so closing does not put the line back in edit.
        if (!m_closing)
            ensureEditing(m_lines);
    });
    context().showWindow(window, false);
    window->focusFirstField();
}

void CertificateLineWindow::fillFromThirdParty()
{
    // Commits the field first, so a code typed but not yet left is the one looked up.
    commitFocusedField();
    const QVariant code = m_lines.value(QStringLiteral("CODETIERS"));
    std::optional<QVariantMap> thirdParty;
    // With no code typed, the lookup is skipped and the pick-list opens directly.
    if (!code.isNull()) {
        auto rows = m_lines.database().query(QStringLiteral("SELECT * FROM TIERS WHERE CODE = :c"),
                                             {{QStringLiteral("c"), code}});
        if (!rows) {
            ui::showError(this, rows.error());
            return;
        }
        // Only the first matching row is used, copied column by column into a map keyed by column
        // name.
        if (!rows->rows.empty()) {
            QVariantMap row;
            for (const db::ColumnInfo& c : rows->columns)
                row.insert(c.name, rows->value(0, c.name));
            thirdParty = row;
        }
    }
    // An unknown code or no code falls back to the pick-list; cancelling it leaves the line
    // unchanged.
    if (!thirdParty)
        thirdParty = reference::pickThirdParty(context(), this);
    if (!thirdParty)
        return;
    if (Status s = applyChosenThirdParty(m_lines, *thirdParty); !s)
        ui::showError(this, s.error());
}

void CertificateLineWindow::closeEvent(QCloseEvent* event)
{
    // Set before the operation window closes, so its destroyed handler does not put the line back
    // in edit.
    m_closing = true;
    // If the operation window stays open, the close is refused and the flag is cleared again.
    if (m_operationWindow && !ui::closeWindow(m_operationWindow)) {
        m_closing = false;
        event->ignore();
        return;
    }
    ui::EditWindow::closeEvent(event);
    // When the base class refuses the close, the window stays open with its line back in edit.
    if (!event->isAccepted()) {
        m_closing = false;
        ensureEditing(m_lines);
    }
}

} // namespace vk::monthly
