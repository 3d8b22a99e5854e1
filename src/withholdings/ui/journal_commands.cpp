/*
 * Holds the commands and lookups the journal registers share: the export and import commands added
 * to a RegisterWindow, the company guard, and the code-box lookups of an EditWindow. All three
 * public lookups go through the private lookUp, which first tries the typed code with a finder,
 * falls back to a pick-list, and hands the chosen row to a copy function that writes it into the
 * editor's dataset. requireCompany guards the import command and is also the new-row check of the
 * registers.
 */
#include "journal_commands.h"

#include "dialogs.h"
#include "edit_window.h"
#include "reference_pickers.h"
#include "register_window.h"
#include "row_copies.h"

#include <QDir>

namespace vk::withholdings::ui {

using vk::ui::EditWindow;
using vk::ui::RegisterWindow;

namespace {

// An empty row means nothing was found or chosen, so the dataset stays untouched; a copy that
// fails is shown as an error on the editor rather than returned.
void applyChoice(EditWindow& editor, const std::optional<QVariantMap>& row,
                 Status (*copy)(data::Dataset&, const QVariantMap&))
{
    if (!row)
        return;
    if (Status s = copy(editor.dataset(), *row); !s)
        vk::ui::showError(&editor, s.error());
}

using Finder = Result<std::optional<QVariantMap>> (*)(const db::Database&, const QString&);
using Picker = std::function<std::optional<QVariantMap>()>;

// Does nothing while the dataset is not editing. For example, with pick false and "12" typed, the
// finder runs: a finder error is shown and stops everything, while no row found opens the
// pick-list through choose.
void lookUp(EditWindow& editor, const QString& column, bool pick, Finder find,
            const Picker& choose, Status (*copy)(data::Dataset&, const QVariantMap&))
{
    if (!editor.dataset().isEditing())
        return;
    const QString typed = editor.value(column).toString().trimmed();
    std::optional<QVariantMap> row;
    // With pick set, or an empty box, the finder is skipped and the pick-list opens directly.
    if (!pick && !typed.isEmpty()) {
        auto found = find(editor.context().db(), typed);
        if (!found) {
            vk::ui::showError(&editor, found.error());
            return;
        }
        // A finder that ran without error but found no row leaves row empty, so the pick-list
        // opens next.
        row = *found;
    }
    if (!row)
        row = choose();
    applyChoice(editor, row, copy);
}

} // namespace

void addExportCommand(RegisterWindow& window)
{
    window.addCommand(
        QStringLiteral("Export Excel"),
        [&window] {
            // The file goes into the context's Excel folder, or the home folder when none is set,
            // named after the window's object name without its first four characters.
            const QString dir = window.context().modelesExcel();
            const QDir folder(dir.isEmpty() ? QDir::homePath() : dir);
            vk::ui::runExportCommand(
                window, folder.filePath(window.objectName().mid(4) + QStringLiteral(".xlsx")));
        },
        QStringLiteral("Export Excel"));
}

void addImportCommand(RegisterWindow& window, const QString& caption, const QString& hint,
                      vk::ui::RegisterImport import, std::function<void()> afterwards)
{
    window.addCommand(
        caption,
        [&window, import, afterwards] {
            if (Status s = requireCompany(window); !s) {
                vk::ui::showError(&window, s.error());
                return;
            }
            // A fresh copy on each run takes the register's current company and exercise; any
            // fixedValues set in import are replaced, not merged.
            vk::ui::RegisterImport forRegister = import;
            forRegister.fixedValues = {{QStringLiteral("CODESOCIETE"), window.companyCode()},
                                       {QStringLiteral("EXERCICE"), window.exercise()}};
            vk::ui::runImportCommand(window, forRegister, afterwards);
        },
        hint);
}

void lookUpThirdParty(EditWindow& editor, bool pick)
{
    lookUp(editor, QStringLiteral("CODE"), pick, findThirdParty,
           [&editor] { return reference::pickThirdParty(editor.context(), &editor); },
           copyThirdParty);
}

void lookUpEmployee(EditWindow& editor, bool pick)
{
    lookUp(editor, QStringLiteral("MATRICULE"), pick, findEmployee,
           [&editor] { return reference::pickEmployee(editor.context(), &editor); },
           copyEmployee);
}

void lookUpClientWithholdingType(EditWindow& editor, bool pick)
{
    lookUp(editor, QStringLiteral("TYPERETENUE"), pick, findWithholdingType,
           [&editor] { return reference::pickWithholdingType(editor.context(), &editor, 0); },
           copyTypeToClientWithholding);
}

Status requireCompany(RegisterWindow& window)
{
    // Either value empty refuses, so a company without an exercise is refused too.
    if (window.companyCode().isEmpty() || window.exercise().isEmpty())
        return Error::of(QStringLiteral("Choisissez d'abord une société dans la liste des "
                                        "sociétés."));
    return {};
}

} // namespace vk::withholdings::ui
