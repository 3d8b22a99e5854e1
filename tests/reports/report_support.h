#pragma once

// Helpers of the report tests: a GUI application for the fonts, PDF text through pdftotext.

#include "report.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace vk::test {

// Text of the PDF written from the documents ("pdftotext -layout"), pages separated by
// form feeds; empty with a failure message when the PDF or the tool failed.
QString pdfText(const std::vector<reports::Prepared>& documents, QString* error = nullptr);
// Text of a PDF file.
QString pdfFileText(const QString& path, QString* error = nullptr);
bool havePdfTools();

// The first line holding every one of the pieces, or an empty string.
QString lineWith(const QString& text, const QStringList& pieces);

} // namespace vk::test
