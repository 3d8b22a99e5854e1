#pragma once

#include "app_context.h"

class QWidget;

namespace vk::ui {
class RegisterWindow;
}

namespace vk::annexes::ui {

// The register of annex n (1 to 7) on the active company and exercise: the grid, its
// totals and search, the edit window, and the commands Vérifier, Imprimer, Copy of the
// previous exercise, spreadsheet import, Excel export and Clear. Opening it turns the
// verification message on (ShowVerificationMessage = 1).
vk::ui::RegisterWindow* createAnnexRegister(vk::ui::AppContext& context, int annex);

// Registers the seven registers with the command handlers under their window names
// ("TFrmAnnexeI" ... "TFrmAnnexeVII").
void registerAnnexWindows();

} // namespace vk::annexes::ui
