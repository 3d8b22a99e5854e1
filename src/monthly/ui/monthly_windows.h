#pragma once

#include "app_context.h"
#include "table_descriptor.h"

class QWidget;

namespace vk::monthly {

// Registers the windows of the monthly declaration with the command map ("TFrmsaisiemois").
void registerMonthlyWindows();

// TFrmsaisiemois: the monthly declarations of the active company and exercise.
data::TableDescriptor declarationListDescriptor();
QWidget* createDeclarationList(ui::AppContext& context);

} // namespace vk::monthly
