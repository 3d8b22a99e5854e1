#pragma once

#include "app_context.h"
#include "table_descriptor.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace vk::app {

data::TableDescriptor companyListDescriptor();
data::TableDescriptor companyPickDescriptor();

// The company list (shown at start-up): "Fermer" or a double click makes the current
// company the active one.
QWidget* createCompanyList(ui::AppContext& context);

// The company pick-list of the annex edit windows: the chosen company's 12-character
// code (also kept in the context's societeChoisie), or nothing.
std::optional<QString> pickCompany(ui::AppContext& context, QWidget* parent);

// The password dialog guarding deletions: the typed text, or nothing on "Annuler".
std::optional<QString> askPassword(QWidget* parent);
using PasswordHook = std::function<std::optional<QString>()>;
void setPasswordHook(PasswordHook hook);

inline constexpr const char* kAdminPassword = "tolbrin42";

} // namespace vk::app
