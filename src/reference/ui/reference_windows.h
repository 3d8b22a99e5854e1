#pragma once

#include "app_context.h"

namespace vk::ui {
class RegisterWindow;
}

namespace vk::reference {

// Registers the reference windows with the command map and the catalogue pickers of the
// edit windows.
void registerReferenceWindows();

ui::RegisterWindow* createWithholdingTypesWindow(ui::AppContext& context);  // TFrmtyperetenue
ui::RegisterWindow* createThirdPartiesWindow(ui::AppContext& context);      // TFrmtiersgrille
ui::RegisterWindow* createPersonnelWindow(ui::AppContext& context);         // TFrmpersonnel
ui::RegisterWindow* createCountriesWindow(ui::AppContext& context);         // Tfrmpays
ui::RegisterWindow* createCurrenciesWindow(ui::AppContext& context);        // TFrmdevise
ui::RegisterWindow* createOperationCodesWindow(ui::AppContext& context);    // TFrmtyperetenuers
ui::RegisterWindow* createAdditionalTaxesWindow(ui::AppContext& context);   // Tfrmautrestaxes

} // namespace vk::reference
