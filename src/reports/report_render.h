#pragma once

#include "report.h"
#include "report_layout.h"

#include <QPagedPaintDevice>

namespace vk::reports {

// Flags given to QPainter::drawText and to the measurements of the layout.
int drawFlags(const Style& style);

// Paints laid-out documents one after the other on a paged device (a printer, a PDF
// writer); each document keeps its own orientation and page numbering. The device's
// page layout is set here: A4, no margins of its own.
Status paint(const std::vector<Document>& documents, QPagedPaintDevice& device);

// Lays out the prepared documents on the device, then paints them.
Status render(const std::vector<Prepared>& documents, QPagedPaintDevice& device);

// Writes the documents into one PDF file (no window needed, but a QGuiApplication
// must exist for the fonts). The file is replaced only when everything was written.
Status writePdf(const std::vector<Prepared>& documents, const QString& path);

} // namespace vk::reports
