/*
 * Builds the two certificate pick lists of the monthly declaration window. One is the journal of
 * daily certificates (RTENUEALASOURCERECAP) that no declaration has taken yet. The other lists the
 * certificate lines of the company's earlier declarations that can still be cancelled.
 * DailySelectionRules switches a row's mark on double click through toggleDailySelection and
 * imports the marked rows through importMarkedDailyCertificates; after each change it reopens the
 * window so the list matches the database. createDailySelectionWindow reads the declaration's own
 * company and exercise into the :code and :exercice parameters of the journal scope.
 */
#include "certificate_selection.h"

#include "certificate_imports.h"
#include "dialogs.h"
#include "edit_window.h"

#include <QPushButton>

namespace vk::monthly {

using data::FieldKind;

namespace {

// Builds a grid column. The title is read as UTF-8 so accented titles come out right. By default a
// column is text, not searchable, with width 0.
data::GridColumn column(const char* name, const char* title, FieldKind kind = FieldKind::Text,
                        bool searchable = false, int width = 0)
{
    data::GridColumn c;
    c.column = QString::fromLatin1(name);
    c.title = QString::fromUtf8(title);
    c.kind = kind;
    c.searchable = searchable;
    c.width = width;
    return c;
}

class DailySelectionRules : public ui::RegisterRules {
public:
    // declaration is the number the marked certificates are imported into. imported, when set,
    // runs after each successful import.
    DailySelectionRules(int declaration, std::function<void()> imported)
        : m_declaration(declaration), m_imported(std::move(imported))
    {
    }

    void install(ui::RegisterWindow& window) override
    {
        // The command lambda keeps this rules object and the window by reference.
        window.addCommand(QStringLiteral("Valider"), [this, &window] { importMarked(window); },
                          QStringLiteral("Importer les certificats marqués « Oui »"));
        // Only relabels an existing "Fermer" button; nothing happens when the window has none.
        if (auto* close = window.commandButton(QStringLiteral("Fermer")))
            close->setText(QStringLiteral("fermer"));
    }

    // Double click: the certificate's mark switches and is saved at once.
    void activated(ui::RegisterWindow& window) override
    {
        data::Dataset& ds = window.dataset();
        // With no current row there is nothing to toggle.
        if (ds.current() < 0)
            return;
        // The number is kept so the same certificate can be found again after reopen reloads the
        // list.
        const QVariant number = ds.value(QStringLiteral("NUMERO"));
        // The mark is switched for the company, exercise and number of the row itself, not the
        // active company.
        auto mark = toggleDailySelection(window.context().db(),
                                         ds.value(QStringLiteral("CODESOCIETE")).toString(),
                                         ds.value(QStringLiteral("EXERCICE")).toString(),
                                         number.toInt());
        if (!mark) {
            ui::showError(&window, mark.error());
            return;
        }
        // A failed reopen is reported, but the row is still looked for in whatever the list holds.
        if (Status s = window.reopen(); !s)
            ui::showError(&window, s.error());
        ds.locate(QStringLiteral("NUMERO"), number);
    }

private:
    void importMarked(ui::RegisterWindow& window)
    {
        auto summary = importMarkedDailyCertificates(window.context().db(), m_declaration);
        if (!summary) {
            ui::showError(&window, summary.error());
            return;
        }
        // The certificates taken leave the list: a second "Valider" cannot take them again.
        if (Status s = window.reopen(); !s)
            ui::showError(&window, s.error());
        // The callback runs even when reopen failed, so the declaration still reloads its lines
        // after the import.
        if (m_imported)
            m_imported();
        // Zero imported lines means no row was marked « Oui ».
        ui::inform(&window, summary->lines == 0
                                ? QStringLiteral("Aucun certificat n'est marqué « Oui ».")
                                : QStringLiteral("%1 certificat(s) importé(s), %2 opération(s).")
                                      .arg(summary->lines)
                                      .arg(summary->operations));
    }

    int m_declaration;
    std::function<void()> m_imported;
};

} // namespace

data::TableDescriptor dailySelectionDescriptor()
{
    data::TableDescriptor d;
    d.objectName = QStringLiteral("TFrmIMPORTSELECT");
    d.table = QStringLiteral("RTENUEALASOURCERECAP");
    d.caption = QStringLiteral("Certificats à Déclarer");
    d.banner = QStringLiteral("<<<  Liste des Certificats>>>");
    d.select = QStringLiteral("SELECT * FROM RTENUEALASOURCERECAP");
    // NUMDECLARATION IS NULL keeps only certificates that no declaration has imported yet.
    d.scope = QStringLiteral("CODESOCIETE = :code AND EXERCICE = :exercice "
                             "AND NUMDECLARATION IS NULL");
    d.defaultOrder = QStringLiteral("NUMERO");
    d.columns = {
        column("NUMERO", "N°Décl.", FieldKind::Integer),
        column("TYPEIDENTIFIANT", "Type Id."),
        column("IDENTIFIANT", "Identifiant", FieldKind::Text, true),
        column("NOMBENEFICIARE", "Nom ou Raison Sociale", FieldKind::Text, true, 36),
        column("REFERENCECERTIFICAT", "Référence Certificat", FieldKind::Text, true, 20),
        column("MONTANTBRUT", "Total TTC", FieldKind::Amount),
        column("MONTANTRETENUE", "Montant Retenue", FieldKind::Amount),
        column("SELECTIONOUINON", "Selection "),
    };
    d.searchColumn = QStringLiteral("NOMBENEFICIARE");
    d.searchContains = true;
    return d;
}

ui::RegisterWindow* createDailySelectionWindow(ui::AppContext& context, int declaration,
                                               std::function<void()> imported)
{
    // The declaration's own company and exercise, whatever company is active now.
    QVariantMap params{{QStringLiteral("code"), QString()},
                       {QStringLiteral("exercice"), QString()}};
    if (context.isConnected()) {
        auto owner = context.db().query(QStringLiteral("SELECT CODESOCIETE, EXERCICE FROM "
                                                       "DECLARATIONMOIS WHERE NUMERO = :num"),
                                        {{QStringLiteral("num"), declaration}});
        if (owner && !owner->rows.empty()) {
            params[QStringLiteral("code")] = owner->rows.front()[0].toString();
            // The exercise is read as an integer, then turned back into text for the scope
            // parameter.
            params[QStringLiteral("exercice")] = QString::number(owner->rows.front()[1].toInt());
        }
    }
    ui::RegisterWindow::Options options;
    // Without the standard commands, the window offers only what DailySelectionRules::install
    // adds.
    options.standardCommands = false;
    options.params = params;
    auto* window = new ui::RegisterWindow(
        context, dailySelectionDescriptor(),
        std::make_unique<DailySelectionRules>(declaration, std::move(imported)), options);
    // A fixed starting size of 1100 by 600 pixels.
    window->resize(1100, 600);
    return window;
}

data::TableDescriptor cancellationPickDescriptor()
{
    data::TableDescriptor d;
    d.objectName = QStringLiteral("TfrmCERTIFICATSELECT");
    d.table = QStringLiteral("LIGNEDECLARATON");
    d.caption = QStringLiteral("Certificats");
    d.banner = QStringLiteral("<<<  Liste des Certificats>>>");
    d.select = QStringLiteral("SELECT * FROM LIGNEDECLARATON");
    // Only the company's own certificates can be cancelled by its declaration.
    d.scope = QStringLiteral("NUMERO < :num AND NUMDECLARATIONSUPPRESSION IS NULL AND NUMERO IN "
                             "(SELECT NUMERO FROM DECLARATIONMOIS WHERE CODESOCIETE = :code)");
    // Sorted by declaration, then by line within it.
    d.defaultOrder = QStringLiteral("NUMERO, NUMLIGNE");
    d.columns = {
        column("NUMERO", "N°Décl.", FieldKind::Integer, true),
        column("NUMLIGNE", "N°Ligne", FieldKind::Integer),
        column("IDENTIFIANT", "Identifiant", FieldKind::Text, true),
        column("NOMRAISON", "Nom ou Raison Sociale", FieldKind::Text, true, 36),
        column("REFERENCECERTIFICAT", "Référence Certificat", FieldKind::Text, true, 20),
        column("TOTALMONTANTTTC", "Total TTC", FieldKind::Amount),
        column("TOTALDEVISE", "Total Devise", FieldKind::Amount),
    };
    d.searchColumn = QStringLiteral("NOMRAISON");
    d.searchContains = true;
    return d;
}

} // namespace vk::monthly
