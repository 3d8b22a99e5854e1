/*
 * Shared behavior for catalogue registers: CatalogueRules stretches the grid's last column and
 * gives edit windows a minimum width. removeCatalogueRow deletes the current row after a
 * confirmation that reports how often its key is used elsewhere.
 */
#include "reference_rules.h"

#include "dialogs.h"
#include "edit_window.h"
#include "grid_editing.h"
#include "key_uses.h"

#include <QHeaderView>
#include <QTableView>

namespace vk::reference {

void CatalogueRules::install(ui::RegisterWindow& window)
{
    window.grid()->horizontalHeader()->setStretchLastSection(true);
}

void CatalogueRules::editorReady(ui::EditWindow& editor)
{
    editor.setMinimumWidth(m_editorWidth);
}

void removeCatalogueRow(ui::RegisterWindow& window, bool line)
{
    data::Dataset& ds = window.dataset();
    // Nothing happens without a current row, unless an unsaved insert is pending.
    if (ds.current() < 0 && ds.state() != data::Dataset::State::Insert)
        return;
    if (window.editor())
        return;  // the row is open in its edit window
    // An unsaved new row is simply dropped, without asking.
    if (ds.state() == data::Dataset::State::Insert) {
        if (ui::GridEditing* grid = window.gridEditing())
            grid->abandon();
        else
            ds.cancel();
        return;
    }
    const QStringList& key = ds.rules().key;
    int uses = 0;
    // Uses are counted only for a single-column key; other keys ask with a count of zero.
    if (key.size() == 1) {
        auto counted = countUses(ds.database(), ds.table(), ds.valueAt(ds.current(), key.front()));
        if (!counted) {
            ui::showError(&window, counted.error());
            return;
        }
        uses = *counted;
    }
    if (!ui::ask(&window, deleteQuestion(uses, line)))
        return;
    // Abandoning the grid edit first makes the delete act on the stored row.
    if (ui::GridEditing* grid = window.gridEditing())
        grid->abandon();  // a row in edit is deleted as it is stored
    if (Status s = ds.remove(); !s)
        ui::showError(&window, s.error());
}

} // namespace vk::reference
