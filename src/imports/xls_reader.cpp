// .xls (BIFF) reader through FreeXL. FreeXL does not return the cached result of a
// formula cell: such cells come back empty.

#include "spreadsheet_internal.h"

#include <QDateTime>
#include <QFile>

#include <freexl.h>

namespace vk::imports::detail {

namespace {

// Kind label passed to damaged() in every error this reader reports.
const QString kKind = QStringLiteral("Excel 97-2003 (.xls)");

// Turns a FreeXL return code into the reason shown to the user; unlisted codes keep their number
// in the text.
QString freexlReason(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("fichier inaccessible");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("mémoire insuffisante");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
        return QStringLiteral("en-tête de classeur invalide");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("aucun classeur dans le fichier");
    case FREEXL_UNSUPPORTED_CHARSET:
    case FREEXL_INVALID_CHARACTER:
        return QStringLiteral("jeu de caractères non pris en charge");
    case FREEXL_CRAFTED_FILE:
        return QStringLiteral("structure délibérément corrompue");
    default:
        return QStringLiteral("structure illisible (code FreeXL %1)").arg(code);
    }
}

// Owns the FreeXL handle, so every early return in readXls closes the file. h stays null when
// freexl_open fails, and then nothing is closed.
struct Handle {
    const void* h = nullptr;
    ~Handle()
    {
        if (h)
            freexl_close(h);
    }
};

// Converts one FreeXL cell into a QVariant. Integers become double, so every number has one type;
// empty text, unparsable dates and unknown types become a null QVariant.
QVariant cellValue(const FreeXL_CellValue& cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT:
        return double(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return cell.value.double_value;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT: {
        const QString text = QString::fromUtf8(cell.value.text_value);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case FREEXL_CELL_DATE: {
        const QDate d = QDate::fromString(QString::fromLatin1(cell.value.text_value),
                                          QStringLiteral("yyyy-MM-dd"));
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case FREEXL_CELL_DATETIME: {
        const QDateTime dt = QDateTime::fromString(QString::fromLatin1(cell.value.text_value),
                                                   QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid())
            return QVariant();
        // A datetime whose time is exactly 00:00:00 becomes a plain QDate; any other time keeps
        // the full QDateTime.
        return dt.time() == QTime(0, 0) ? QVariant(dt.date()) : QVariant(dt);
    }
    case FREEXL_CELL_TIME:
        // Time cells stay as FreeXL's text.
        return QString::fromLatin1(cell.value.text_value);
    default:
        return QVariant();
    }
}

} // namespace

Result<Workbook> readXls(const QString& path)
{
    Handle book;
    // encodeName gives the path in the local 8-bit encoding that the C API takes.
    const int opened = freexl_open(QFile::encodeName(path).constData(), &book.h);
    if (opened != FREEXL_OK)
        return damaged(path, kKind, freexlReason(opened));

    unsigned int info = 0;
    // If this query fails, that is not an error; only a positive answer rejects the file as
    // password protected.
    if (freexl_get_info(book.h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK
        && info == FREEXL_BIFF_OBFUSCATED)
        return passwordProtected(path);
    unsigned int sheetCount = 0;
    if (int rc = freexl_get_info(book.h, FREEXL_BIFF_SHEET_COUNT, &sheetCount); rc != FREEXL_OK)
        return damaged(path, kKind, freexlReason(rc));

    Workbook out;
    for (unsigned int s = 0; s < sheetCount; ++s) {
        Sheet sheet;
        const char* name = nullptr;
        if (freexl_get_worksheet_name(book.h, (unsigned short)s, &name) == FREEXL_OK && name)
            sheet.name = QString::fromUtf8(name);
        unsigned int rows = 0;
        unsigned short columns = 0;
        // A sheet must be made active before its dimensions and cells can be read.
        int rc = freexl_select_active_worksheet(book.h, (unsigned short)s);
        if (rc == FREEXL_OK)
            rc = freexl_worksheet_dimensions(book.h, &rows, &columns);
        if (rc != FREEXL_OK)
            return damaged(path, kKind,
                           QStringLiteral("feuille %1 : %2").arg(sheet.name, freexlReason(rc)));
        // The grid is sized to rows by columns and every cell is read; for example, 100 rows by 10
        // columns makes 1000 calls. One failing cell rejects the whole workbook, with a message
        // that gives the sheet, the column letters and the 1-based row.
        sheet.rows.resize(rows);
        for (unsigned int r = 0; r < rows; ++r) {
            auto& cells = sheet.rows[r];
            cells.resize(columns);
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue cell;
                rc = freexl_get_cell_value(book.h, r, c, &cell);
                if (rc != FREEXL_OK)
                    return damaged(path, kKind,
                                   QStringLiteral("feuille %1, cellule %2%3 : %4")
                                       .arg(sheet.name, columnLetters(c))
                                       .arg(r + 1)
                                       .arg(freexlReason(rc)));
                cells[c] = cellValue(cell);
            }
        }
        tidy(sheet);
        out.sheets.push_back(std::move(sheet));
    }
    // A file with zero sheets is reported as damaged instead of being returned empty.
    if (out.sheets.empty())
        return damaged(path, kKind, QStringLiteral("aucune feuille de calcul"));
    return out;
}

} // namespace vk::imports::detail
