/*
 * Builds the register windows of the smaller reference catalogues and registers every reference
 * window under its form name. Each factory pairs a table descriptor with a rules object and a set
 * of options, and none of them offers the print command. Countries and currencies share one
 * factory that turns on editing in the grid and uses GridCodeRules, whose delete question speaks
 * of a grid line. registerReferenceWindows also takes the withholding-type and third-party
 * factories from their own files, then registers the pickers.
 */
#include "reference_windows.h"

#include "commands.h"
#include "edit_window.h"
#include "reference_descriptors.h"
#include "reference_pickers.h"
#include "reference_rules.h"

#include <QPushButton>

namespace vk::reference {

namespace {

// Default options with the print command turned off; every factory in this file starts from these.
ui::RegisterWindow::Options withoutPrint()
{
    ui::RegisterWindow::Options options;
    options.printCommand = false;
    return options;
}

// Countries and currencies: rows are typed in the grid itself.
class GridCodeRules : public CatalogueRules {
public:
    // Passing true words the delete question for a grid line, since these rows are typed in the
    // grid itself.
    GridCodeRules() : CatalogueRules(true) {}
    void install(ui::RegisterWindow& window) override
    {
        CatalogueRules::install(window);
        // The button is looked up by its caption; when the window has no such button, only the
        // tooltip step is skipped.
        if (QPushButton* remove = window.commandButton(QStringLiteral("Supprimer")))
            remove->setToolTip(QStringLiteral("Suprimer"));
    }
};

// Operation codes: the grid sits on a tab of its own.
class OperationCodeRules : public CatalogueRules {
public:
    void install(ui::RegisterWindow& window) override
    {
        CatalogueRules::install(window);
        // Only the title of the grid's tab is given here; nothing is added to the returned tab
        // widget.
        window.tabs(QStringLiteral("Type Retenues RS"));
    }
};

ui::RegisterWindow* gridCodeWindow(ui::AppContext& context, data::TableDescriptor descriptor)
{
    ui::RegisterWindow::Options options = withoutPrint();
    options.editInGrid = true;
    return new ui::RegisterWindow(context, std::move(descriptor),
                                  std::make_unique<GridCodeRules>(), options);
}

} // namespace

// Personnel keeps the question worded for a row but gets edit windows 640 wide instead of the
// default 460.
ui::RegisterWindow* createPersonnelWindow(ui::AppContext& context)
{
    return new ui::RegisterWindow(context, personnelRegister(),
                                  std::make_unique<CatalogueRules>(false, 640), withoutPrint());
}

ui::RegisterWindow* createCountriesWindow(ui::AppContext& context)
{
    return gridCodeWindow(context, countriesRegister());
}

ui::RegisterWindow* createCurrenciesWindow(ui::AppContext& context)
{
    return gridCodeWindow(context, currenciesRegister());
}

ui::RegisterWindow* createOperationCodesWindow(ui::AppContext& context)
{
    return new ui::RegisterWindow(context, operationCodesRegister(),
                                  std::make_unique<OperationCodeRules>(), withoutPrint());
}

ui::RegisterWindow* createAdditionalTaxesWindow(ui::AppContext& context)
{
    return new ui::RegisterWindow(context, additionalTaxesRegister(),
                                  std::make_unique<CatalogueRules>(), withoutPrint());
}

void registerReferenceWindows()
{
    using Factory = ui::RegisterWindow* (*)(ui::AppContext&);
    // Each form name is the key under which the command map opens the window; the header repeats
    // the same names beside the declarations.
    const std::pair<const char*, Factory> windows[] = {
        {"TFrmtyperetenue", createWithholdingTypesWindow},
        {"TFrmtiersgrille", createThirdPartiesWindow},
        {"TFrmpersonnel", createPersonnelWindow},
        {"Tfrmpays", createCountriesWindow},
        {"TFrmdevise", createCurrenciesWindow},
        {"TFrmtyperetenuers", createOperationCodesWindow},
        {"Tfrmautrestaxes", createAdditionalTaxesWindow},
    };
    // The factory is captured by value, and the RegisterWindow it returns is handed back as a
    // QWidget for the command map.
    for (const auto& [name, factory] : windows)
        ui::CommandHandlers::instance().registerWindow(
            QString::fromLatin1(name),
            [factory](ui::AppContext& context) -> QWidget* { return factory(context); });
    registerReferencePickers();
}

} // namespace vk::reference
