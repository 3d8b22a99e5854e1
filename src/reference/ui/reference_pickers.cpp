/*
 * Opens modal pick-lists for the reference catalogues, records the choice in the context's
 * selection slots, and registers the named pickers that edit-window fields call. Every list goes
 * through choose(), which stretches the grid's last column and then runs an optional per-list
 * setup. withoutSearch hides the filter, and withFilterAndDelete relabels it, adds arrow-key moves
 * between filter and grid, and adds a hidden delete command. Each pick function builds its
 * descriptor fresh on every call, so pickWithholdingType's annex scope never leaks into later
 * calls.
 */
#include "reference_pickers.h"

#include "dialogs.h"
#include "edit_window.h"
#include "pickers.h"
#include "reference_descriptors.h"
#include "reference_rules.h"
#include "register_window.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace vk::reference {

namespace {

// The list opens without its search box (lists that offer no filter).
void withoutSearch(ui::RegisterWindow& list)
{
    list.searchBox()->hide();
    list.searchLabel()->hide();
}

// Down in the filter goes to the list; Up on the list's first row goes back to the filter.
class FilterNavigation : public QObject {
public:
    // Parented to the list, so it is deleted with the list window; it watches both the search box
    // and the grid.
    explicit FilterNavigation(ui::RegisterWindow& list) : QObject(&list), m_list(list)
    {
        list.searchBox()->installEventFilter(this);
        list.grid()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only key presses are handled; every other event passes through untouched.
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        QTableView* grid = m_list.grid();
        // Down from the filter moves only when the grid has rows, selecting row 0 if nothing is
        // current, and the key is consumed.
        if (watched == m_list.searchBox() && key == Qt::Key_Down && grid->model()->rowCount() > 0) {
            if (!grid->currentIndex().isValid())
                grid->setCurrentIndex(grid->model()->index(0, 0));
            grid->setFocus();
            return true;
        }
        // Up returns to the filter when the current row is 0, or -1 when none is current; on lower
        // rows the grid handles Up as usual.
        if (watched == grid && key == Qt::Key_Up && grid->currentIndex().row() <= 0) {
            m_list.searchBox()->setFocus();
            return true;
        }
        return false;
    }

private:
    ui::RegisterWindow& m_list;
};

// Countries and currencies filter on their name, move between the filter and the list
// with the arrows, and can also delete a line from their pop-up menu.
void withFilterAndDelete(ui::RegisterWindow& list)
{
    list.searchLabel()->setText(QStringLiteral("Filtre"));
    // Not stored anywhere: the list owns the object through its QObject parent.
    new FilterNavigation(list);
    // The command deletes the current line through removeCatalogueRow with line set; its button is
    // hidden right after it is created.
    QPushButton* button = list.addCommand(
        QStringLiteral("Supprimer"), [&list] { removeCatalogueRow(list, true); }, {}, true);
    button->hide();
}

std::optional<QVariantMap> choose(ui::AppContext& context, const data::TableDescriptor& list,
                                  QWidget* parent, const ui::ChooseSetup& setup,
                                  const QVariantMap& params = {})
{
    // setup is held by reference, which is valid because chooseRow runs the list before choose
    // returns; an empty setup is skipped.
    return ui::chooseRow(context, list, params, parent, [&setup](ui::RegisterWindow& window) {
        window.grid()->horizontalHeader()->setStretchLastSection(true);
        if (setup)
            setup(window);
    });
}

} // namespace

std::optional<QVariantMap> pickThirdParty(ui::AppContext& context, QWidget* parent)
{
    auto row = choose(context, thirdPartiesList(), parent, {});
    ui::SelectionSlots& chosen = context.selection();
    // 1000 marks a chosen third party and 0 a list closed without a choice; code and label are
    // written only on a choice.
    chosen.first = row ? 1000 : 0;
    if (row) {
        chosen.code = row->value("CODE").toString();
        chosen.label = row->value("NOMBENEFICIAIRE").toString();
    }
    return row;
}

std::optional<QVariantMap> pickEmployee(ui::AppContext& context, QWidget* parent)
{
    auto row = choose(context, personnelList(), parent, {});
    ui::SelectionSlots& chosen = context.selection();
    chosen.first = row ? 1000 : 0;
    if (row) {
        chosen.code = row->value("MATRICULE").toString();
        chosen.label = row->value("NOMPRENOM").toString();
    }
    return row;
}

std::optional<QVariantMap> pickWithholdingType(ui::AppContext& context, QWidget* parent,
                                               int annex)
{
    data::TableDescriptor list = withholdingTypesList();
    QVariantMap params;
    // Only annexes 1 to 6 add the ANNEXE filter; 0, 7 and any other value list every type.
    if (annex >= 1 && annex <= 6) {
        list.scope = QStringLiteral("ANNEXE = :annexe");
        params.insert(QStringLiteral("annexe"), annex);
    }
    auto row = choose(context, list, parent, withoutSearch, params);
    ui::SelectionSlots& chosen = context.selection();
    // This picker marks second instead of first, and overwrites first with the type number only
    // when a row is chosen.
    chosen.second = row ? 1000 : 0;
    if (row) {
        chosen.first = row->value("NUMEROTYPE").toInt();
        chosen.code = row->value("NUMEROTYPE").toString();
        chosen.rate = row->value("TAUX").toDouble();
        chosen.label = row->value("LIBELLERETENUE").toString();
    }
    return row;
}

std::optional<QVariantMap> pickOperationCode(ui::AppContext& context, QWidget* parent)
{
    auto row = choose(context, operationCodesList(), parent, withoutSearch);
    ui::SelectionSlots& chosen = context.selection();
    // Operation codes and additional taxes mark a choice with 1, not 1000.
    chosen.first = row ? 1 : 0;
    if (row) {
        chosen.code = row->value("CODETYPE").toString();
        chosen.label = row->value("LIBELLE").toString();
        chosen.rate = row->value("TAUX").toDouble();
    }
    return row;
}

std::optional<QVariantMap> pickAdditionalTax(ui::AppContext& context, QWidget* parent)
{
    auto row = choose(context, additionalTaxesList(), parent, withoutSearch);
    ui::SelectionSlots& chosen = context.selection();
    chosen.first = row ? 1 : 0;
    if (row) {
        chosen.code = row->value("CODETYPE").toString();
        chosen.label = row->value("LIBELLE").toString();
        chosen.rate = row->value("TAUX").toDouble();
    }
    return row;
}

std::optional<QVariantMap> pickCountry(ui::AppContext& context, QWidget* parent)
{
    // No marker slot is written for countries or currencies; only code and label change, and only
    // on a choice.
    auto row = choose(context, countriesList(), parent, withFilterAndDelete);
    if (row) {
        context.selection().code = row->value("CODE").toString();
        context.selection().label = row->value("PAYS").toString();
    }
    return row;
}

std::optional<QVariantMap> pickCurrency(ui::AppContext& context, QWidget* parent)
{
    auto row = choose(context, currenciesList(), parent, withFilterAndDelete);
    if (row) {
        context.selection().code = row->value("DEVISE").toString();
        context.selection().label = row->value("LIBELLE").toString();
    }
    return row;
}

void registerReferencePickers()
{
    // Each picker writes the chosen key into the field it serves.
    auto simple = [](auto pick, const char* keyColumn) {
        return [pick, keyColumn](ui::EditWindow& editor, const QString& column, const QString&) {
            if (auto row = pick(editor.context(), &editor))
                if (Status s = editor.setValue(column, row->value(keyColumn)); !s)
                    ui::showError(&editor, s.error());
        };
    };
    ui::registerPicker(QStringLiteral("tiers"), simple(pickThirdParty, "CODE"));
    ui::registerPicker(QStringLiteral("personnel"), simple(pickEmployee, "MATRICULE"));
    ui::registerPicker(QStringLiteral("typers"), simple(pickOperationCode, "CODETYPE"));
    ui::registerPicker(QStringLiteral("autrestaxes"), simple(pickAdditionalTax, "CODETYPE"));
    ui::registerPicker(QStringLiteral("devise"), simple(pickCurrency, "DEVISE"));
    ui::registerPicker(QStringLiteral("typeretenue"),
                       [](ui::EditWindow& editor, const QString& column, const QString& annex) {
                           // An empty or non-numeric annex text converts to 0, which lists every
                           // type.
                           auto row = pickWithholdingType(editor.context(), &editor, annex.toInt());
                           if (row)
                               if (Status s = editor.setValue(column, row->value("NUMEROTYPE"));
                                   !s)
                                   ui::showError(&editor, s.error());
                       });
    ui::registerPicker(QStringLiteral("pays"),
                       [](ui::EditWindow& editor, const QString& column, const QString&) {
                           auto row = pickCountry(editor.context(), &editor);
                           if (!row)
                               return;
                           Status s = editor.setValue(column, row->value("CODE"));
                           // The name is written only when the code write succeeded and the edited
                           // dataset has a NOMPAYS column; a failure in either write is shown
                           // once.
                           if (s && editor.dataset().columnIndex("NOMPAYS") >= 0)
                               s = editor.setValue("NOMPAYS", row->value("PAYS"));
                           if (!s)
                               ui::showError(&editor, s.error());
                       });
}

} // namespace vk::reference
