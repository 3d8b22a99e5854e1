#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace vk::test {

// A committed fixture of tests/spreadsheet/fixtures.
QString fixturePath(const QString& name);

// Writes a zip archive holding the given parts (name, content), as an .xlsx is.
void writeZip(const QString& path, const std::vector<std::pair<QString, QByteArray>>& parts);
// One part of a zip archive; empty when absent.
QByteArray zipPart(const QString& path, const QString& name);

// An .xlsx written the way other producers write them: inline strings (one in rich-text
// runs), a custom and a built-in date style, an error cell, a stored formula result,
// cells without references and a prefixed namespace. Contents in sheet_fixtures.cpp.
void writeHandMadeXlsx(const QString& path);

// The smallest .xlsx: one sheet "N" whose <sheetData> holds `rows` (<row> elements).
void writeOneSheetXlsx(const QString& path, const QByteArray& rows);

// A two-sheet .xlsx written with libxlsxwriter: the same cells as fixtures/sample.xls
// plus a boolean, a date-time and a formula with its stored result.
void writeSampleXlsx(const QString& path);

void writeBytes(const QString& path, const QByteArray& bytes);

} // namespace vk::test
