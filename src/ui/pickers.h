#pragma once

#include "app_context.h"
#include "table_descriptor.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class QWidget;

namespace vk::ui {

class EditWindow;
class RegisterWindow;

// A modal list to choose one row from: returns the row's columns, or nothing when the
// user closes it without a choice.
std::optional<QVariantMap> chooseRow(AppContext& context, const data::TableDescriptor& list,
                                     const QVariantMap& params, QWidget* parent);
// The same, with the list window adjusted before it is shown (a pop-up command, no
// search box).
using ChooseSetup = std::function<void(RegisterWindow& list)>;
std::optional<QVariantMap> chooseRow(AppContext& context, const data::TableDescriptor& list,
                                     const QVariantMap& params, QWidget* parent,
                                     const ChooseSetup& setup);

// Tests answer pick-lists through this hook instead of a modal window.
using ChooseHook = std::function<std::optional<QVariantMap>(const data::TableDescriptor& list,
                                                            const QVariantMap& params)>;
void setChooseHook(ChooseHook hook);

// Picker buttons of edit windows, by name with an optional argument after a colon
// ("personnel", "tiers", "typeretenue:1"). A picker opens its list, writes the selection
// slots and copies what it returns into the edited row.
using Picker =
    std::function<void(EditWindow& editor, const QString& column, const QString& argument)>;
void registerPicker(const QString& name, Picker picker);
bool runPicker(const QString& nameAndArgument, EditWindow& editor, const QString& column);

} // namespace vk::ui
