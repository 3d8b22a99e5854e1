/*
 * Sets up the monthly declaration register on DECLARATIONMOIS and registers its factory under
 * TFrmsaisiemois. DeclarationListRules adds the XML generation command and a check run before each
 * save. It refuses to add a declaration while no company is chosen, deletes a declaration with
 * everything attached through removeDeclaration, and opens DeclarationWindow as the editor.
 * createDeclarationList scopes the list to the active company's exercise, passed as an integer.
 */
#include "monthly_windows.h"

#include "commands.h"
#include "declaration_maintenance.h"
#include "declaration_window.h"
#include "dialogs.h"
#include "register_window.h"
#include "tej_generation_window.h"

namespace vk::monthly {

using data::FieldKind;

namespace {

class DeclarationListRules : public ui::RegisterRules {
public:
    void install(ui::RegisterWindow& window) override
    {
        window.addCommand(QStringLiteral("Génération Fichier XML"),
                          [&window] { openGeneration(window); },
                          QStringLiteral("Génération Fichier XML"), true);
        // The month and the act code name the file the platform receives: both are needed.
        window.dataset().addBeforePost([](data::Dataset& ds) -> Status {
            bool ok = false;
            const int month = ds.value(QStringLiteral("MOIS")).toInt(&ok);
            // The month must parse as an integer from 1 to 12. An empty value or 13 is refused
            // before the row is saved.
            if (!ok || month < 1 || month > 12)
                return Error::of(QStringLiteral("Choisissez le mois de la déclaration (1 à 12)."));
            const QVariant act = ds.value(QStringLiteral("CODEACTE"));
            const int code = act.toInt(&ok);
            // The null test is needed because a null integer value can still convert with ok set
            // and read as 0. Only 0 and 1 are accepted.
            if (act.isNull() || !ok || (code != 0 && code != 1))
                return Error::of(QStringLiteral("Choisissez le code acte de la déclaration "
                                                "(0:Dépôt initial, 1:Rectificatif)."));
            return {};
        });
    }

    void add(ui::RegisterWindow& window) override
    {
        // With no company chosen, no row is started and the user is sent to the company list.
        if (window.companyCode().isEmpty()) {
            ui::warn(&window, QStringLiteral("Choisissez d'abord la société dans la liste des "
                                             "sociétés."));
            return;
        }
        window.defaultAdd();
    }

    // The declaration goes with its lines, operations and cancellations.
    void remove(ui::RegisterWindow& window) override
    {
        data::Dataset& ds = window.dataset();
        // Nothing happens when there is no current row, an editor is open, or the user declines
        // the confirmation.
        if (ds.current() < 0 || window.editor() || !ui::confirmDelete(&window))
            return;
        const int number = ds.value(QStringLiteral("NUMERO")).toInt();
        // The deletion goes straight to the database. The list is then reopened to drop the
        // removed row.
        if (Status s = removeDeclaration(ds.database(), number); !s) {
            ui::showError(&window, s.error());
            return;
        }
        if (Status s = window.reopen(); !s)
            ui::showError(&window, s.error());
    }

    ui::EditWindow* createEditor(ui::RegisterWindow& window) override
    {
        return new DeclarationWindow(window.context(), window.dataset());
    }

private:
    static void openGeneration(ui::RegisterWindow& window)
    {
        data::Dataset& ds = window.dataset();
        // Generation opens on the current row, or on the row being edited when none is current.
        if (ds.current() < 0 && !ds.isEditing())
            return;
        // The generation window gets only the declaration number.
        auto* generation = new TejGenerationWindow(
            window.context(), ds.value(QStringLiteral("NUMERO")).toInt());
        window.context().showWindow(generation, false);
    }
};

// Every column of this list gets the same width, 14.
data::GridColumn column(const char* name, const char* title, FieldKind kind, bool searchable)
{
    data::GridColumn c;
    c.column = QString::fromLatin1(name);
    c.title = QString::fromUtf8(title);
    c.kind = kind;
    c.searchable = searchable;
    c.width = 14;
    return c;
}

} // namespace

data::TableDescriptor declarationListDescriptor()
{
    data::TableDescriptor d;
    d.objectName = QStringLiteral("TFrmsaisiemois");
    d.table = QStringLiteral("DECLARATIONMOIS");
    d.caption = QStringLiteral("Déclaration Mensuelle");
    d.banner = QStringLiteral("<<<  Déclarations Mensuelles des Retenues à la Source >>>");
    d.select = QStringLiteral("SELECT * FROM DECLARATIONMOIS");
    d.scope = QStringLiteral("CODESOCIETE = :code AND EXERCICE = :exercice");
    // Sorted by number first, so month and act code only order rows that share a number.
    d.defaultOrder = QStringLiteral("NUMERO, MOIS, CODEACTE");
    d.columns = {
        column("NUMERO", "Numéro", FieldKind::Integer, true),
        column("CODESOCIETE", "Code société", FieldKind::Text, false),
        column("EXERCICE", "Exercice", FieldKind::Integer, false),
        column("MOIS", "Mois", FieldKind::Integer, false),
        column("CODEACTE", "Code Acte", FieldKind::Integer, false),
    };
    // The number is the search column until another title is clicked; the typed digits are
    // a prefix of the number ("12" finds 12, 120 to 129, 1200...).
    d.searchColumn = QStringLiteral("NUMERO");
    return d;
}

QWidget* createDeclarationList(ui::AppContext& context)
{
    // The active company's own code and exercise: two companies of the same name stay apart.
    ui::RegisterWindow::Options options;
    // This register has no print command.
    options.printCommand = false;
    // The exercise text is trimmed before conversion, so surrounding spaces do not turn it into 0.
    options.params.insert(QStringLiteral("exercice"),
                          context.activeCompany().exercise.trimmed().toInt());
    return new ui::RegisterWindow(context, declarationListDescriptor(),
                                  std::make_unique<DeclarationListRules>(), options);
}

void registerMonthlyWindows()
{
    // Running the command TFrmsaisiemois calls createDeclarationList.
    ui::CommandHandlers::instance().registerWindow(QStringLiteral("TFrmsaisiemois"),
                                                   &createDeclarationList);
}

} // namespace vk::monthly
