#pragma once

#include "app_context.h"

class QWidget;

namespace vk::withholdings::ui {

// Registers the windows and commands of the daily journals with the command handlers.
void registerWithholdingWindows();

QWidget* createSalaryWithholdings(vk::ui::AppContext& context);   // TFrmretenuespersonnel
QWidget* createRebates(vk::ui::AppContext& context);              // Tfrmristourne
QWidget* createClientWithholdings(vk::ui::AppContext& context);   // TFrmsaisieclient

} // namespace vk::withholdings::ui
