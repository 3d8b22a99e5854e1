// .xls (BIFF) reader through FreeXL. FreeXL does not return the cached result of a
// formula cell: such cells come back empty.
//
// FreeXL reads past its buffers on some damaged files (found by fuzzing): on POSIX systems it
// runs in a child process, so that such a file is refused instead of corrupting or stopping
// the program.

#include "spreadsheet_internal.h"

#include <QDataStream>
#include <QDateTime>
#include <QFile>

#include <freexl.h>

#ifdef Q_OS_UNIX
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace vk::imports::detail {

namespace {

const QString kKind = QStringLiteral("Excel 97-2003 (.xls)");

// Turns a FreeXL error code into the reason text of the damaged-file error. Codes with no case of
// their own keep their number in the message, so an unexpected failure can still be told apart.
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

// Owns the FreeXL handle, so each early return in readHere closes the workbook. A handle left null
// by a failed open is not closed.
struct Handle {
    const void* h = nullptr;
    ~Handle()
    {
        if (h)
            freexl_close(h);
    }
};

// Maps one FreeXL cell to a QVariant. Integers come back as double, like FREEXL_CELL_DOUBLE cells.
// Empty text and unparsable dates become a null QVariant. Times stay as FreeXL's text. Any other
// type gives null, including the formula cells that FreeXL returns empty.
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
        // A date-time whose time is exactly midnight becomes a plain QDate, so date-only values
        // read the same whether FreeXL typed them as DATE or DATETIME.
        return dt.time() == QTime(0, 0) ? QVariant(dt.date()) : QVariant(dt);
    }
    case FREEXL_CELL_TIME:
        return QString::fromLatin1(cell.value.text_value);
    default:
        return QVariant();
    }
}

Result<Workbook> readHere(const QString& path)
{
    Handle book;
    const int opened = freexl_open(QFile::encodeName(path).constData(), &book.h);
    if (opened != FREEXL_OK)
        return damaged(path, kKind, freexlReason(opened));

    unsigned int info = 0;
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
        // A sheet whose name cannot be read is still read, with an empty name.
        if (freexl_get_worksheet_name(book.h, (unsigned short)s, &name) == FREEXL_OK && name)
            sheet.name = QString::fromUtf8(name);
        unsigned int rows = 0;
        unsigned short columns = 0;
        // The sheet must be made active first, because the dimension and cell calls below apply to
        // the active worksheet.
        int rc = freexl_select_active_worksheet(book.h, (unsigned short)s);
        if (rc == FREEXL_OK)
            rc = freexl_worksheet_dimensions(book.h, &rows, &columns);
        if (rc != FREEXL_OK)
            return damaged(path, kKind,
                           QStringLiteral("feuille %1 : %2").arg(sheet.name, freexlReason(rc)));
        // Every row gets the full column count of the sheet, even where most cells are empty; tidy
        // is then applied to the whole sheet.
        sheet.rows.resize(rows);
        for (unsigned int r = 0; r < rows; ++r) {
            auto& cells = sheet.rows[r];
            cells.resize(columns);
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue cell;
                rc = freexl_get_cell_value(book.h, r, c, &cell);
                // The message gives the cell as column letters followed by r + 1, because row
                // numbers in the message are one-based while r is zero-based.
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
    // A file whose sheet count is zero is refused rather than returned as an empty workbook.
    if (out.sheets.empty())
        return damaged(path, kKind, QStringLiteral("aucune feuille de calcul"));
    return out;
}

#ifdef Q_OS_UNIX

constexpr quint32 kStreamTag = 0x564b584c;  // what the child writes starts with this
// How long readAll waits for more output. The child writes only after readHere has finished, so
// this bounds the time spent reading the file.
constexpr int kChildSeconds = 120;

// Layout: the tag, the ok flag, and then either the error message or the sheet count. After the
// sheet count, each sheet gives its name and row count, then each row as a QVariantList. decode
// reads the same fields in the same order, so both must change together.
QByteArray encode(const Result<Workbook>& book)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kStreamTag << book.ok();
    // Only the message of a failed Result crosses the pipe; decode rebuilds the error from it with
    // Error::of.
    if (!book) {
        out << book.error().message;
        return bytes;
    }
    out << quint32(book->sheets.size());
    for (const Sheet& sheet : book->sheets) {
        out << sheet.name << quint32(sheet.rows.size());
        for (const auto& row : sheet.rows)
            out << QVariantList(row.begin(), row.end());
    }
    return bytes;
}

Result<Workbook> decode(const QByteArray& bytes, const QString& path)
{
    QDataStream in(bytes);
    quint32 tag = 0;
    bool ok = false;
    in >> tag >> ok;
    // An empty buffer leaves tag at 0, which differs from kStreamTag, so a child that wrote
    // nothing ends here too.
    if (tag != kStreamTag)
        return damaged(path, kKind, QStringLiteral("la lecture s'est arrêtée sur ce fichier"));
    if (!ok) {
        QString message;
        in >> message;
        return Error::of(message);
    }
    Workbook book;
    quint32 sheets = 0;
    in >> sheets;
    // Each loop also stops at the first stream error, so a truncated stream that claims a large
    // count does not go on producing empty sheets or rows.
    for (quint32 s = 0; s < sheets && in.status() == QDataStream::Ok; ++s) {
        Sheet sheet;
        quint32 rows = 0;
        in >> sheet.name >> rows;
        for (quint32 r = 0; r < rows && in.status() == QDataStream::Ok; ++r) {
            QVariantList cells;
            in >> cells;
            sheet.rows.emplace_back(cells.begin(), cells.end());
        }
        book.sheets.push_back(std::move(sheet));
    }
    // Any read error in the stream discards the partly rebuilt workbook.
    if (in.status() != QDataStream::Ok)
        return damaged(path, kKind, QStringLiteral("la lecture s'est arrêtée sur ce fichier"));
    return book;
}

// A single write may take only part of the buffer, so it loops until all bytes are out.
// Interrupted writes are retried, and any other failure or zero-byte write returns false.
bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Reads what the child writes until it closes the pipe; false when it takes too long.
bool readAll(int fd, QByteArray& bytes)
{
    char chunk[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // Each wait is bounded separately. A timeout (0) or a poll error other than EINTR ends the
        // read as incomplete.
        const int ready = ::poll(&p, 1, kChildSeconds * 1000);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // End of file means the child has closed its end of the pipe, normally by exiting after
        // writeAll.
        if (n == 0)
            return true;
        bytes.append(chunk, n);
    }
}

#endif

} // namespace

Result<Workbook> readXls(const QString& path)
{
#ifdef Q_OS_UNIX
    int fds[2];
    // Without a pipe or child process the file is read in this process, unprotected.
    if (::pipe(fds) != 0)
        return readHere(path);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return readHere(path);
    }
    if (child == 0) {
        ::close(fds[0]);
        // The child reads the file and writes the whole encoded Result. Its exit status then tells
        // the parent whether every byte was written.
        const bool written = writeAll(fds[1], encode(readHere(path)));
        ::_exit(written ? 0 : 1);  // no exit handlers of the parent's libraries
    }
    ::close(fds[1]);
    QByteArray bytes;
    // The parent has already closed its copy of the write end. Without that, the read would never
    // see end of file and would wait for the timeout.
    const bool complete = readAll(fds[0], bytes);
    ::close(fds[0]);
    // A child that overran the wait or failed the read is killed, so the waitpid below cannot
    // block on it.
    if (!complete)
        ::kill(child, SIGKILL);
    int status = 0;
    // The child is always reaped, retrying when a signal interrupts the wait.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!complete)
        return damaged(path, kKind, QStringLiteral("lecture interrompue au bout de %1 secondes")
                                        .arg(kChildSeconds));
    // A child killed by a signal, such as one raised while FreeXL read out of bounds, or one that
    // exited with 1 after a failed write, is reported as stopped on this file.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return damaged(path, kKind, QStringLiteral("la lecture s'est arrêtée sur ce fichier"));
    return decode(bytes, path);
#else
    return readHere(path);
#endif
}

} // namespace vk::imports::detail
