#pragma once

#include "report.h"

#include <QWidget>

#include <vector>

namespace vk::reports::ui {

// Shows a document in a print preview (modal), from which the user prints it or saves it
// as a PDF file.
void preview(const Prepared& document, QWidget* parent = nullptr);

// Shows the documents one after the other: each preview opens when the previous one has
// been closed.
void previewInTurn(const std::vector<Prepared>& documents, QWidget* parent = nullptr);

} // namespace vk::reports::ui
