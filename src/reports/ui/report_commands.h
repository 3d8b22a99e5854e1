#pragma once

#include "documents.h"

#include <QString>

class QWidget;

namespace vk::reports::ui {

// Prepares a named document of the catalogue (as the print command lists them) and shows
// it in the print preview; several documents open one after the other. Errors go to a
// message box.
void printDocument(const db::Database& db, const QString& kind, const PrintOptions& options,
                   QWidget* parent);

} // namespace vk::reports::ui
