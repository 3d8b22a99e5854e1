#pragma once

#include "database.h"
#include "documents.h"

#include <functional>
#include <vector>

class QWidget;

namespace vk::filing::ui {

// One named document of the print catalogue (documentKinds()) with its options.
struct DocumentRequest {
    QString kind;
    reports::PrintOptions options;
};

// Prepares every requested document first, then shows them in the print preview one after
// the other, each when the previous one is closed. When one cannot be prepared, its error
// is shown and nothing is previewed. Returns the number of documents prepared.
int printInTurn(const db::Database& db, const std::vector<DocumentRequest>& requests,
                QWidget* parent);

// Tests see the prepared documents instead of the previews.
using PreviewHook = std::function<void(const std::vector<reports::Prepared>&)>;
void setPreviewHook(PreviewHook hook);  // empty: the print previews

} // namespace vk::filing::ui
