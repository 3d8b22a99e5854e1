/*
 * Writes column titles and rows into a one-sheet .xlsx workbook through libxlsxwriter. The
 * workbook is built under a temporary name beside the target and renamed over the target only
 * after the workbook closes successfully. The Writer class wraps the workbook: prepare creates one
 * number format per column, title writes the bold first row, and cell places each value as a
 * number, a date or a string according to the column kind. The main writeXlsx overload checks the
 * target, reserves the temporary name, drives Writer row by row from a RowSource while calling the
 * progress callback, and relies on TempGuard to delete the temporary file on every early return.
 * The two other overloads adapt a vector of rows or a Dataset to that RowSource.
 */
#include "xlsx_writer.h"

#include "dataset.h"
#include "formats.h"
#include "spreadsheet_internal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace vk::imports {

namespace {

using detail::shownName;

Error writeError(const QString& path, const QString& why)
{
    return Error::of(QStringLiteral("Impossible d'écrire le fichier « %1 » : %2.")
                         .arg(shownName(path), why));
}

QString sheetNameOf(const QString& wanted)
{
    QString name = wanted.trimmed();
    for (QChar& c : name)
        if (QStringLiteral("[]:*?/\\").contains(c))
            c = u'_';
    while (name.startsWith(u'\''))
        name.remove(0, 1);
    while (name.endsWith(u'\''))
        name.chop(1);
    name = name.left(31);
    return name.isEmpty() ? QStringLiteral("Feuil1") : name;
}

double defaultWidth(const ExportColumn& c)
{
    // An explicit width wins; otherwise the kind's width is used, widened to fit the title plus 2.
    // For example, an Amount column titled "Montant total TTC" (17 characters) gets max(16, 19) =
    // 19.
    if (c.width > 0)
        return c.width;
    double byKind = 20;
    switch (c.kind) {
    case ColumnKind::Text: byKind = 20; break;
    case ColumnKind::Integer: byKind = 10; break;
    case ColumnKind::Amount: byKind = 16; break;
    case ColumnKind::Rate: byKind = 8; break;
    case ColumnKind::Date: byKind = 12; break;
    }
    return std::max(byKind, double(c.title.size()) + 2);
}

// Text used whenever a value is written as a string: a date-time loses its time part, floating
// values go through shortestDouble, and anything else goes through QVariant::toString.
QString textOf(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
        return formatDate(v.toDate());
    case QMetaType::QDateTime:
        return formatDate(v.toDateTime().date());
    case QMetaType::Double:
    case QMetaType::Float:
        return shortestDouble(v.toDouble());
    default:
        return v.toString();
    }
}

std::optional<double> numberOf(const QVariant& v)
{
    // Strings are parsed by parseDecimal and booleans become 1 or 0. Dates give no number, so in a
    // number column they end up written as text. Other types count only when QVariant converts
    // them to double.
    switch (v.typeId()) {
    case QMetaType::QString:
        return parseDecimal(v.toString());
    case QMetaType::Bool:
        return v.toBool() ? 1.0 : 0.0;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return std::nullopt;
    default: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? std::optional<double>(d) : std::nullopt;
    }
    }
}

std::optional<QDate> dateOf(const QVariant& v)
{
    // A date-time keeps only its date and a string goes through parseDate. Any other type yields
    // nothing, and cell then writes the value as text.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    if (v.typeId() == QMetaType::QString)
        return parseDate(v.toString());
    return std::nullopt;
}

// Owns the libxlsxwriter workbook and its single worksheet. Calls go in this order: construct,
// check ok(), prepare(), then title() and cell(), then close(). The destructor frees the workbook
// only when close() was never reached.
class Writer {
public:
    Writer(const QString& file, const QString& sheetName)
    {
        lxw_workbook_options options{};
        m_book = workbook_new_opt(QFile::encodeName(file).constData(), &options);
        // A null workbook leaves m_sheet null, so ok() reports the failure before any other method
        // touches the sheet.
        if (m_book)
            m_sheet = workbook_add_worksheet(m_book, sheetNameOf(sheetName).toUtf8().constData());
    }
    ~Writer()
    {
        if (m_book)
            lxw_workbook_free(m_book);
    }
    bool ok() const { return m_book && m_sheet; }

    void prepare(const std::vector<ExportColumn>& columns)
    {
        // The bold title format is created first, because title() passes m_title to every title
        // cell.
        m_title = workbook_add_format(m_book);
        format_set_bold(m_title);
        for (size_t c = 0; c < columns.size(); ++c) {
            lxw_format* f = nullptr;
            switch (columns[c].kind) {
            case ColumnKind::Text: break;
            case ColumnKind::Integer: f = numberFormat("0"); break;
            case ColumnKind::Amount: f = numberFormat("#,##0.000"); break;
            case ColumnKind::Rate: f = numberFormat("0.00"); break;
            case ColumnKind::Date: f = numberFormat("dd/mm/yyyy"); break;
            }
            // A format is pushed for every column, a null one for Text columns, so that
            // m_formats[c] lines up with column c in cell().
            m_formats.push_back(f);
            // Widths are in characters; the null format leaves the column's cells with their own
            // formats.
            worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), defaultWidth(columns[c]),
                                 nullptr);
        }
        // Freezes the pane below row 0 so the title row stays visible while scrolling; no columns
        // are frozen.
        worksheet_freeze_panes(m_sheet, 1, 0);
    }

    lxw_error title(int column, const QString& text)
    {
        return worksheet_write_string(m_sheet, 0, lxw_col_t(column), text.toUtf8().constData(),
                                      m_title);
    }

    lxw_error cell(int row, int column, ColumnKind kind, const QVariant& v)
    {
        // The row is 0-based on the sheet, so callers pass r + 1 to stay below the titles. A null
        // or invalid value leaves the cell empty and counts as success.
        if (v.isNull() || !v.isValid())
            return LXW_NO_ERROR;
        lxw_format* f = m_formats[size_t(column)];
        const auto r = lxw_row_t(row);
        const auto c = lxw_col_t(column);
        if (kind == ColumnKind::Date) {
            if (auto d = dateOf(v)) {
                // A date that is present but invalid leaves the cell empty rather than being
                // written as text.
                if (!d->isValid())
                    return LXW_NO_ERROR;
                // The time fields are zero, so the cell holds the date at midnight and shows it
                // through the column's dd/mm/yyyy format.
                lxw_datetime dt{d->year(), d->month(), d->day(), 0, 0, 0};
                return worksheet_write_datetime(m_sheet, r, c, &dt, f);
            }
        } else if (kind != ColumnKind::Text) {
            // When numberOf gives nothing, execution falls through to the string write below with
            // no number format.
            if (auto n = numberOf(v))
                return worksheet_write_number(m_sheet, r, c, *n, f);
        }
        // Text columns, and values a number or date column cannot show as such.
        return worksheet_write_string(m_sheet, r, c, textOf(v).toUtf8().constData(), nullptr);
    }

    // Writes the file and frees the workbook.
    lxw_error close()
    {
        // m_book is cleared before closing, so the destructor never frees the workbook a second
        // time, whatever workbook_close returns.
        lxw_workbook* book = m_book;
        m_book = nullptr;
        return workbook_close(book);
    }

private:
    lxw_format* numberFormat(const char* code)
    {
        // Each call adds a new format object to the workbook, even when two columns use the same
        // code.
        lxw_format* f = workbook_add_format(m_book);
        format_set_num_format(f, code);
        return f;
    }

    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_title = nullptr;
    std::vector<lxw_format*> m_formats;
};

// Removes the temporary file unless it became the target.
struct TempGuard {
    QString name;
    // Set only after the rename succeeds. At that point the temporary name no longer exists, and
    // the guard must not remove anything.
    bool kept = false;
    ~TempGuard()
    {
        if (!kept)
            QFile::remove(name);
    }
};

// Replaces the target by the finished file in one step.
bool replaceFile(const QString& from, const QString& to)
{
#ifdef Q_OS_WIN
    // MOVEFILE_REPLACE_EXISTING lets the move overwrite an existing target, and
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move has reached the disk.
    return MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(from).utf16()),
                       reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(to).utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
#else
    // std::rename returns 0 on success and sets errno on failure, which the caller turns into the
    // message.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData())
           == 0;
#endif
}

} // namespace

Status writeXlsx(const QString& path, const std::vector<ExportColumn>& columns, int rowCount,
                 const RowSource& row, const ExportOptions& options)
{
    const QFileInfo target(path);
    if (target.isDir())
        return writeError(path, QStringLiteral("c'est un répertoire"));
    if (!target.absoluteDir().exists())
        return writeError(path, QStringLiteral("le répertoire n'existe pas"));
    // The + 1 counts the title row, so at most LXW_ROW_MAX - 1 data rows fit, which is the number
    // the message reports.
    if (rowCount + 1 > LXW_ROW_MAX)
        return writeError(path, QStringLiteral("plus de %1 lignes").arg(LXW_ROW_MAX - 1));
    if (columns.size() > LXW_COL_MAX)
        return writeError(path, QStringLiteral("trop de colonnes"));

    // A unique name beside the target (same file system, so the rename is atomic); the
    // reserved file is given back so the workbook is created with the usual permissions.
    QString tempName;
    {
        // QTemporaryFile replaces the XXXXXX with unique characters, giving a hidden name such as
        // ".report.xlsx.<unique>.tmp" in the target's directory.
        QTemporaryFile temp(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.tmp")
                                                              .arg(target.fileName())));
        if (!temp.open())
            return writeError(path, temp.errorString());
        // Only the name outlives the block. The workbook is created later at that path by
        // libxlsxwriter.
        tempName = temp.fileName();
    }
    // From here on, every return, including errors and cancellation, deletes the temporary file
    // unless guard.kept is set.
    TempGuard guard{tempName};

    Writer writer(tempName, options.sheetName);
    if (!writer.ok())
        return writeError(path, QStringLiteral("classeur impossible à créer"));
    writer.prepare(columns);
    for (size_t c = 0; c < columns.size(); ++c)
        if (lxw_error e = writer.title(int(c), columns[c].title))
            return writeError(path, QString::fromUtf8(lxw_strerror(e)));

    // The cancellation error is built once and returned from both progress checks.
    const Error cancelled = cancelledError(
        QStringLiteral("Exportation interrompue : le fichier « %1 » n'a pas été écrit.")
            .arg(shownName(path)));
    // Progress is called with (0, rowCount) before any row and with (r + 1, rowCount) after each
    // row. A false answer returns before close(), so the workbook is never written and the guard
    // removes the temporary file.
    if (options.progress && !options.progress(0, rowCount))
        return cancelled;
    for (int r = 0; r < rowCount; ++r) {
        const QVariantList values = row(r);
        // Columns beyond the values given stay empty, and values beyond the columns are ignored.
        for (size_t c = 0; c < columns.size() && c < size_t(values.size()); ++c)
            if (lxw_error e = writer.cell(r + 1, int(c), columns[c].kind, values[qsizetype(c)]))
                return writeError(path, QStringLiteral("ligne %1, colonne %2 : %3")
                                            .arg(r + 2)
                                            .arg(columnLetters(int(c)),
                                                 QString::fromUtf8(lxw_strerror(e))));
        if (options.progress && !options.progress(r + 1, rowCount))
            return cancelled;
    }
    if (lxw_error e = writer.close())
        return writeError(path, QString::fromUtf8(lxw_strerror(e)));
    // Checked after a successful close, before the rename that would otherwise fail with a less
    // precise reason.
    if (!QFileInfo::exists(tempName))
        return writeError(path, QStringLiteral("le classeur n'a pas été créé"));
    if (!replaceFile(tempName, path))
        return writeError(path, QString::fromLocal8Bit(std::strerror(errno)));
    // Set only after the rename, so any failure before this point still leaves the temporary file
    // to be deleted.
    guard.kept = true;
    return {};
}

Status writeXlsx(const QString& path, const std::vector<ExportColumn>& columns,
                 const std::vector<QVariantList>& rows, const ExportOptions& options)
{
    // The lambda refers to rows by reference, which holds because the call runs to completion
    // before returning. Each requested row is returned by value.
    return writeXlsx(path, columns, int(rows.size()),
                     [&rows](int r) { return rows[size_t(r)]; }, options);
}

Status writeXlsx(const QString& path, const std::vector<ExportColumn>& columns,
                 data::Dataset& dataset, const ExportOptions& options)
{
    // fetchAll loads every remaining row first, so rowCount() covers the whole dataset. A failure
    // gains context naming the target.
    if (Status s = dataset.fetchAll(); !s)
        return s.error().withContext(
            QStringLiteral("Exportation vers « %1 »").arg(shownName(path)));
    std::vector<int> indexes;
    // Field names are resolved to indexes once, not for every row.
    for (const ExportColumn& c : columns)
        indexes.push_back(dataset.columnIndex(c.field));
    return writeXlsx(
        path, columns, dataset.rowCount(),
        [&](int r) {
            QVariantList values;
            for (int i : indexes)
                values << (i >= 0 ? dataset.rowAt(r)[size_t(i)] : QVariant());
            return values;
        },
        options);
}

} // namespace vk::imports
