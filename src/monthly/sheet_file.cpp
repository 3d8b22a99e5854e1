/*
 * Feeds the first worksheet of a spreadsheet file to the certificate sheet import. WorksheetSource
 * hands out the sheet's rows one at a time, numbered from 1. importCertificateFile reads the
 * workbook, wraps its first sheet in a WorksheetSource and runs importCertificateSheet, adding the
 * file name to any import error.
 */
#include "sheet_file.h"

#include <QDir>
#include <QFileInfo>

namespace vk::monthly {

Result<std::optional<SheetRow>> WorksheetSource::nextRow()
{
    if (m_next >= m_sheet.rowCount())
        return std::optional<SheetRow>();
    const std::vector<QVariant>& cells = m_sheet.rows[size_t(m_next)];
    SheetRow row;
    // Pre-increment makes the numbers 1-based: rows[0], the heading, is returned as row 1, and an
    // exhausted source returns an empty optional.
    row.number = ++m_next;
    row.cells = QVariantList(cells.begin(), cells.end());
    return std::optional<SheetRow>(std::move(row));
}

Result<ImportSummary> importCertificateFile(const db::Database& db, int declaration,
                                            const QString& path)
{
    auto workbook = imports::readSpreadsheet(path);
    if (!workbook)
        return workbook.error();
    if (workbook->sheets.empty())
        return Error::of(QStringLiteral("Le fichier « %1 » ne contient aucune feuille.")
                             .arg(QDir::toNativeSeparators(path)));
    // Only the first sheet is read; any further sheets are ignored.
    WorksheetSource source(std::move(workbook->sheets.front()));
    auto summary = importCertificateSheet(db, declaration, source);
    if (!summary)
        return summary.error().withContext(
            QStringLiteral("Fichier « %1 »").arg(QFileInfo(path).fileName()));
    return summary;
}

} // namespace vk::monthly
