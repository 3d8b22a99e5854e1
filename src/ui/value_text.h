#pragma once

#include "table_descriptor.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace vk::ui {

// A stored value as grids and edit fields show it ("# ##0.000" for amounts).
QString displayText(const QVariant& value, data::FieldKind kind);
// Text typed in a field turned into the value to store; empty optional when unreadable.
// Empty text gives a null value.
std::optional<QVariant> parseTyped(const QString& text, data::FieldKind kind);
bool isNumericKind(data::FieldKind kind);

} // namespace vk::ui
