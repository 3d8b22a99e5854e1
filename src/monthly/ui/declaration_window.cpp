/*
 * Edits one monthly declaration (DECLARATIONMOIS) together with its certificate lines, the
 * operations of the current line and the certificates it cancels. Three datasets follow the
 * declaration's NUMERO. The lines have the declarations dataset as their master, the read-only
 * operations are reopened whenever the current line changes, and the read-only cancellations are
 * changed only through addCancellation and removeCancellation, then reopened. Every action that
 * adds child rows first calls storeDeclaration, so a new declaration is saved and numbered before
 * anything refers to it. Only one line window and one selection window exist at a time, and a
 * reload asked for while the line window is open waits until that window is destroyed.
 */
#include "declaration_window.h"

#include "certificate_imports.h"
#include "certificate_selection.h"
#include "commands.h"
#include "declaration_maintenance.h"
#include "dialogs.h"
#include "line_window.h"
#include "pickers.h"
#include "sheet_file.h"
#include "window_support.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace vk::monthly {

using data::FieldKind;

namespace {

data::GridColumn column(const char* name, const char* title, FieldKind kind = FieldKind::Text,
                        int width = 0)
{
    data::GridColumn c;
    c.column = QString::fromLatin1(name);
    c.title = QString::fromUtf8(title);
    c.kind = kind;
    c.width = width;
    return c;
}

// Copies every column of the current row into a map, so the values used afterwards all come from
// the same row.
QVariantMap rowOf(const data::Dataset& ds)
{
    QVariantMap row;
    for (const db::ColumnInfo& c : ds.columns())
        row.insert(c.name, ds.value(c.name));
    return row;
}

} // namespace

data::TableDescriptor declarationForm()
{
    data::TableDescriptor d;
    d.table = QStringLiteral("DECLARATIONMOIS");
    d.editObjectName = QStringLiteral("TFrmretenuemoismaj");
    d.editCaption = QStringLiteral("Déclaration Mensuelle");
    // Number, company and exercise are shown but cannot be edited, and the Tab key skips them.
    data::FormField number{QStringLiteral("NUMERO"), QStringLiteral("Numéro"), FieldKind::Integer};
    number.readOnly = true;
    number.tabStop = false;
    data::FormField company{QStringLiteral("CODESOCIETE"), QStringLiteral("Code société")};
    company.readOnly = true;
    company.tabStop = false;
    data::FormField exercise{QStringLiteral("EXERCICE"), QStringLiteral("Exercice"),
                             FieldKind::Integer};
    exercise.readOnly = true;
    exercise.tabStop = false;
    data::FormField month{QStringLiteral("MOIS"), QStringLiteral("Mois"), FieldKind::Choice};
    // The month choices 1 to 12 are stored and shown as the same digits.
    for (int m = 1; m <= 12; ++m)
        month.choices.push_back({QString::number(m), QString::number(m)});
    data::FormField act{QStringLiteral("CODEACTE"), QStringLiteral("Code Acte"), FieldKind::Choice};
    act.choices = {{QStringLiteral("0"), QStringLiteral("0:Dépôt initial")},
                   {QStringLiteral("1"), QStringLiteral("1:Rectificatif")}};
    d.form = {number, company, exercise, month, act};
    return d;
}

std::vector<data::GridColumn> certificateLineColumns()
{
    return {
        column("NUMLIGNE", "N°Ligne", FieldKind::Integer),
        column("DATEPAYEMENT", "Date Paiement", FieldKind::Date),
        column("TYPEIDBENEFICIAIRE", "Type", FieldKind::Integer),
        column("IDENTIFIANT", "Identifiant", FieldKind::Text, 14),
        column("NOMRAISON", "Nom/Raison", FieldKind::Text, 30),
        column("CODEPAYS", "Pays"),
        column("ADRESSE", "Adresse", FieldKind::Text, 26),
        column("ACTIVITE", "Activité", FieldKind::Text, 20),
        column("EMAIL", "e-mail", FieldKind::Text, 22),
        column("TELEPHONE", "Téléphone", FieldKind::Text, 12),
        column("REFERENCECERTIFICAT", "Réf Certificat", FieldKind::Text, 16),
        column("RESIDENT", "Résident", FieldKind::Integer),
        column("TOTALMONTANTHT", "Total HT", FieldKind::Amount, 13),
        column("TOTALLMONTANTTVA", "Total TVA", FieldKind::Amount, 13),
        column("TOTALDEVISE", "Total Devise", FieldKind::Amount, 13),
        column("TOTALMONTANTTTC", "Total TTC", FieldKind::Amount, 13),
        column("TOTALMONTANTRS", "Total RS", FieldKind::Amount, 13),
        column("TOTALTAXES", "Total Taxes", FieldKind::Amount, 13),
        column("TOTALNETSERVI", "Total Net Servi", FieldKind::Amount, 13),
        column("DATENAISSANCE", "Date Naissance", FieldKind::Date),
    };
}

DeclarationWindow::DeclarationWindow(ui::AppContext& context, data::Dataset& declarations,
                                     QWidget* parent)
    : ui::EditWindow(context, declarations, declarationForm(), nullptr, parent),
      m_declarations(declarations)
{
    resize(1347, 820);
    useValidateCommands(*this, QStringLiteral("Fermer"));
    // Caps each of the five form boxes at 220 pixels.
    for (const data::FormField& f : declarationForm().form)
        if (QWidget* box = field(f.column))
            box->setMaximumWidth(220);
    const db::Database& db = declarations.database();

    // The lines are filtered by :num and sorted by line number.
    m_lines = std::make_unique<data::Dataset>(db, QStringLiteral("LIGNEDECLARATON"));
    m_lines->setSql(QStringLiteral("SELECT * FROM LIGNEDECLARATON WHERE NUMERO = :num "
                                   "ORDER BY NUMLIGNE"));
    m_lines->setMaster(&m_declarations);
    m_operations = std::make_unique<data::Dataset>(db, QStringLiteral("DETAILLIGNE"));
    // Operations are filtered by both the declaration number (:num) and the line number (:line),
    // and sorted by LG.
    m_operations->setSql(QStringLiteral("SELECT * FROM DETAILLIGNE WHERE NUMERO = :num "
                                        "AND NUMLIGNE = :line ORDER BY LG"));
    m_operations->setReadOnly(true);
    m_cancellations = std::make_unique<data::Dataset>(db, QStringLiteral("CERTIFICATSUPPRIME"));
    m_cancellations->setSql(QStringLiteral("SELECT * FROM CERTIFICATSUPPRIME WHERE "
                                           "NUMERODECLARATIONSUPPRESSION = :num "
                                           "ORDER BY NUMLIGNE, NUMERODECLARATION"));
    m_cancellations->setReadOnly(true);
    buildDetail();

    // The cancellations are opened only when the lines opened. The first failure is shown.
    Status s = openLines();
    if (s)
        s = openCancellations();
    if (!s)
        ui::showError(this, s.error());
}

DeclarationWindow::~DeclarationWindow()
{
    // The line window works on this window's lines: it cannot outlive them.
    if (m_lineWindow) {
        m_lineWindow->disconnect(this);
        delete m_lineWindow.data();
    }
}

void DeclarationWindow::buildDetail()
{
    m_linesGrid = new ui::DetailGrid(*m_lines, certificateLineColumns(),
                                     QStringLiteral("Lignes de la déclaration"), this);
    m_linesGrid->setObjectName(QStringLiteral("lines"));
    detailArea()->addWidget(m_linesGrid, 3);
    connect(m_linesGrid, &ui::DetailGrid::activated, this, [this] { modifyLine(); });
    // Entering the lines stores the declaration they belong to.
    connect(m_linesGrid, &ui::DetailGrid::entered, this, [this] {
        // A declaration still being inserted is saved as soon as the user moves into its lines.
        if (m_declarations.state() == data::Dataset::State::Insert)
            if (Status s = storeDeclaration(); !s)
                showFailure(this, s);
    });
    connect(m_linesGrid, &ui::DetailGrid::currentRowChanged, this,
            [this] { showOperationsOfCurrentLine(); });

    auto* lineButtons = new QHBoxLayout;
    lineButtons->addWidget(
        commandButton(this, QStringLiteral("Ajout Ligne"), [this] { addLine(); }));
    lineButtons->addWidget(
        commandButton(this, QStringLiteral("Supp.Ligne"), [this] { removeLine(); }));
    lineButtons->addSpacing(20);
    lineButtons->addWidget(commandButton(this, QStringLiteral("Importer Certificats Quotidiens"),
                                         [this] { importDailyCertificates(); }));
    lineButtons->addWidget(commandButton(this, QStringLiteral("Importer Certificats Excel"),
                                         [this] { importSpreadsheet(); }));
    const QString thirdParties = QStringLiteral("TFrmtiersgrille");
    QPushButton* tiers =
        commandButton(this, QStringLiteral("Mise à Jour Tiers"), [this, thirdParties] {
            ui::CommandHandlers::instance().run(thirdParties, context(), window());
        });
    // The button stays disabled when no handler is registered for TFrmtiersgrille.
    tiers->setEnabled(ui::CommandHandlers::instance().isAvailable(thirdParties));
    lineButtons->addWidget(tiers);
    lineButtons->addStretch(1);
    detailArea()->addLayout(lineButtons);

    auto* lower = new QHBoxLayout;
    m_operationsGrid = new ui::DetailGrid(*m_operations, operationColumns(),
                                          QStringLiteral("Détail Ligne"), this);
    m_operationsGrid->setObjectName(QStringLiteral("operations"));
    lower->addWidget(m_operationsGrid, 3);

    auto* cancelled = new QVBoxLayout;
    m_cancellationsGrid = new ui::DetailGrid(
        *m_cancellations,
        {column("NUMERODECLARATION", "N°Anc. Déc.", FieldKind::Integer),
         column("NUMLIGNE", "N°Ligne", FieldKind::Integer),
         column("REFERENCECERTIFICAT", "Référence Certificat", FieldKind::Text, 24)},
        QStringLiteral("Certificats annulés"), this);
    m_cancellationsGrid->setObjectName(QStringLiteral("cancellations"));
    cancelled->addWidget(m_cancellationsGrid, 1);
    auto* cancelButtons = new QHBoxLayout;
    cancelButtons->addWidget(commandButton(this, QStringLiteral("Ajouter Ligne Suppression"),
                                           [this] { addCancellation(); }));
    cancelButtons->addWidget(commandButton(this, QStringLiteral("Effacer Ligne Suppression"),
                                           [this] { removeCancellation(); }));
    cancelled->addLayout(cancelButtons);
    lower->addLayout(cancelled, 2);
    detailArea()->addLayout(lower, 2);
}

int DeclarationWindow::number() const
{
    return m_declarations.value(QStringLiteral("NUMERO")).toInt();
}

Status DeclarationWindow::openLines()
{
    m_lines->setParam(QStringLiteral("num"), number());
    VK_TRY(m_lines->open());
    showOperationsOfCurrentLine();
    return {};
}

Status DeclarationWindow::openCancellations()
{
    m_cancellations->setParam(QStringLiteral("num"), number());
    return m_cancellations->open();
}

void DeclarationWindow::showOperationsOfCurrentLine()
{
    // A line counts as current when one is being edited, since a line just inserted may not yet be
    // a current row.
    const bool onLine = m_lines->isEditing() || m_lines->current() >= 0;
    m_operations->setParam(QStringLiteral("num"), number());
    m_operations->setParam(QStringLiteral("line"),
                           onLine ? m_lines->value(QStringLiteral("NUMLIGNE")) : QVariant(-1));
    if (Status s = m_operations->open(); !s)
        ui::showError(this, s.error());
}

Status DeclarationWindow::storeDeclaration()
{
    // The focused field is committed first, so a value still being typed is part of the save. An
    // invalid value stops it.
    if (!commitFocusedField())
        return Error::of(QStringLiteral("Corrigez d'abord la valeur saisie."));
    // A failed save has already been reported to the user, so alreadyTold only stops the caller
    // without a second message.
    if (!saveAndKeepEditing())
        return alreadyTold();
    // A number taken meanwhile by another workstation was replaced at the save.
    if (m_lines->param(QStringLiteral("num")).toInt() != number()) {
        VK_TRY(openLines());
        VK_TRY(openCancellations());
    }
    return {};
}

void DeclarationWindow::addLine()
{
    // Only one line window is open at a time; a second request brings the existing one to the
    // front.
    if (m_lineWindow) {
        ui::bringToFront(m_lineWindow);
        return;
    }
    Status s = storeDeclaration();
    // The new line is started only after the declaration is stored, so it is created under the
    // declaration's final number.
    if (s)
        s = m_lines->insert();
    if (!s) {
        showFailure(this, s);
        return;
    }
    openLineWindow();
}

void DeclarationWindow::modifyLine()
{
    if (m_lineWindow) {
        ui::bringToFront(m_lineWindow);
        return;
    }
    if (m_lines->current() < 0)
        return;
    Status s = storeDeclaration();
    if (s)
        s = m_lines->edit();
    if (!s) {
        showFailure(this, s);
        return;
    }
    openLineWindow();
}

void DeclarationWindow::openLineWindow()
{
    auto* window = new CertificateLineWindow(context(), *m_lines);
    m_lineWindow = window;
    // When the line window goes away, nothing is refreshed while the declaration window itself is
    // closing. Otherwise a deferred reload runs, or just the operations of the current line are
    // refreshed.
    connect(window, &QObject::destroyed, this, [this] {
        if (m_closing)
            return;
        if (m_reloadPending)
            reloadLines();
        else
            showOperationsOfCurrentLine();
    });
    context().showWindow(window, false);
    window->focusFirstField();
}

void DeclarationWindow::removeLine()
{
    if (m_lineWindow) {
        ui::bringToFront(m_lineWindow);
        return;
    }
    // Deleting is refused while a line window is open, and needs a current line and the user's
    // confirmation.
    if (m_lines->current() < 0 || !ui::confirmDelete(this))
        return;
    // The line is removed directly in the database by declaration and line number, then the lines
    // are reloaded.
    if (Status s = removeCertificateLine(m_lines->database(), number(),
                                         m_lines->value(QStringLiteral("NUMLIGNE")).toInt());
        !s) {
        ui::showError(this, s.error());
        return;
    }
    reloadLines();
}

void DeclarationWindow::reloadLines()
{
    if (m_lineWindow) {
        m_reloadPending = true;  // the line window holds a line in edit: after it closes
        return;
    }
    m_reloadPending = false;
    // The current line number is kept so the same line can be found again after the reopen.
    const QVariant current = m_lines->value(QStringLiteral("NUMLIGNE"));
    if (Status s = openLines(); !s) {
        ui::showError(this, s.error());
        return;
    }
    // A null value means there was no current line, so nothing is located.
    if (!current.isNull())
        m_lines->locate(QStringLiteral("NUMLIGNE"), current);
}

void DeclarationWindow::addCancellation()
{
    if (Status s = storeDeclaration(); !s) {
        showFailure(this, s);
        return;
    }
    // The declaration number and company become the :num and :code parameters of the cancellation
    // pick list, so only earlier declarations of the same company are offered.
    const QVariantMap params{{QStringLiteral("num"), number()},
                             {QStringLiteral("code"), m_declarations.value("CODESOCIETE")}};
    std::optional<QVariantMap> chosen =
        ui::chooseRow(context(), cancellationPickDescriptor(), params, this);
    if (!chosen)
        return;
    // The namespace-qualified name calls the database function, not this member of the same name.
    Status s = vk::monthly::addCancellation(m_cancellations->database(), number(),
                                            chosen->value(QStringLiteral("NUMERO")).toInt(),
                                            chosen->value(QStringLiteral("NUMLIGNE")).toInt());
    if (s)
        s = openCancellations();
    if (!s)
        ui::showError(this, s.error());
}

void DeclarationWindow::removeCancellation()
{
    if (m_cancellations->current() < 0 || !ui::confirmDelete(this))
        return;
    // The row is copied before the database call, so both key values come from the chosen line.
    const QVariantMap row = rowOf(*m_cancellations);
    Status s = vk::monthly::removeCancellation(
        m_cancellations->database(), number(),
        row.value(QStringLiteral("NUMERODECLARATION")).toInt(),
        row.value(QStringLiteral("NUMLIGNE")).toInt());
    if (s)
        s = openCancellations();
    if (!s)
        ui::showError(this, s.error());
}

void DeclarationWindow::importDailyCertificates()
{
    if (m_selectionWindow) {
        ui::bringToFront(m_selectionWindow);
        return;
    }
    if (Status s = storeDeclaration(); !s) {
        showFailure(this, s);
        return;
    }
    // The callback can run after this window is gone. The QPointer turns the reload into a no-op
    // in that case.
    QPointer<DeclarationWindow> self(this);
    m_selectionWindow = createDailySelectionWindow(context(), number(), [self] {
        if (self)
            self->reloadLines();
    });
    // The selection window was created with this declaration's number, fixed at that moment by the
    // storeDeclaration call above.
    context().showWindow(m_selectionWindow, false);
}

void DeclarationWindow::importSpreadsheet()
{
    if (Status s = storeDeclaration(); !s) {
        showFailure(this, s);
        return;
    }
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Importer Certificats Excel"), context().modelesExcel(),
        QStringLiteral("Classeurs (*.xlsx *.xls *.csv);;Tous les fichiers (*)"));
    if (!path.isEmpty())
        importSpreadsheetFile(path);
}

bool DeclarationWindow::importSpreadsheetFile(const QString& path)
{
    // The declaration is stored again because this method can also be called directly with a path.
    if (Status s = storeDeclaration(); !s) {
        showFailure(this, s);
        return false;
    }
    auto summary = importCertificateFile(m_lines->database(), number(), path);
    if (!summary) {
        ui::showError(this, summary.error());
        return false;
    }
    // The lines are reloaded, or the reload waits until a line window open at this point closes.
    reloadLines();
    ui::inform(this, QStringLiteral("%1 certificat(s) importé(s), %2 opération(s).")
                         .arg(summary->lines)
                         .arg(summary->operations));
    return true;
}

void DeclarationWindow::closeEvent(QCloseEvent* event)
{
    // m_closing is set before the line window is closed, so its destroyed handler skips the
    // reload. It is reset when the line window refuses to close or the base close is rejected.
    m_closing = true;
    if (m_lineWindow && !ui::closeWindow(m_lineWindow)) {
        m_closing = false;
        event->ignore();
        return;
    }
    ui::EditWindow::closeEvent(event);
    if (!event->isAccepted()) {
        m_closing = false;
        return;
    }
    // The selection window is closed only once this window's own close has been accepted.
    if (m_selectionWindow)
        ui::closeWindow(m_selectionWindow);
}

} // namespace vk::monthly
