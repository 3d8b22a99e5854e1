// Any file a user may pick as a spreadsheet (.xlsx, .xls or .csv after VK_FUZZ_EXTENSION):
// readSpreadsheet returns sheets or a French refusal naming the file, and never crashes.
//
// For .xlsx an input starting with "PARTS\n" is not the file itself but the texts of the
// workbook's parts separated by "\n--\n" (workbook, its relationships, a sheet, shared
// strings, styles), packed here into a well-formed archive: the XML readers see mutated XML
// rather than archives that fail their checksums.

#include "spreadsheet.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <pthread.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>
#include <zip.h>

#include <csignal>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const QString& inputPath()
{
    static const QString path = QDir::temp().filePath(
        QStringLiteral("vk-fuzz-%1.%2").arg(::getpid()).arg(QStringLiteral(VK_FUZZ_EXTENSION)));
    return path;
}

bool writeFile(const QString& path, const char* data, size_t size)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && f.write(data, qint64(size)) == qint64(size);
}

// The archive of an .xlsx whose parts are the given texts.
bool writeParts(const QString& path, const std::string& body)
{
    static const char* const kNames[] = {"xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                         "xl/worksheets/sheet1.xml", "xl/sharedStrings.xml",
                                         "xl/styles.xml", "_rels/.rels"};
    std::vector<std::string> parts;
    size_t from = 0;
    while (parts.size() < std::size(kNames)) {
        const size_t at = body.find("\n--\n", from);
        parts.push_back(body.substr(from, at == std::string::npos ? at : at - from));
        if (at == std::string::npos)
            break;
        from = at + 4;
    }
    QFile::remove(path);
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return false;
    for (size_t i = 0; i < parts.size(); ++i) {
        zip_source_t* source = zip_source_buffer(zip, parts[i].data(), parts[i].size(), 0);
        if (!source || zip_file_add(zip, kNames[i], source, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            zip_discard(zip);
            return false;
        }
    }
    return zip_close(zip) == 0;
}

// .xls files are read in a forked child, where FreeXL may die on a damaged file: the reader
// then refuses the file, which is what is checked here. The child must die silently instead
// of reporting as the fuzzer would (a crash file and its statistics for an input handled well).
void silenceChild()
{
    __sanitizer_set_death_callback(nullptr);
    __sanitizer_set_report_fd(reinterpret_cast<void*>(intptr_t(::open("/dev/null", O_WRONLY))));
    for (int signal : {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE})
        std::signal(signal, SIG_DFL);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ::pthread_atfork(nullptr, nullptr, silenceChild);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString& path = inputPath();
    const std::string input(reinterpret_cast<const char*>(data), size);
    static const std::string kParts = "PARTS\n";
    const bool written = QStringLiteral(VK_FUZZ_EXTENSION) == u"xlsx"
                                 && input.compare(0, kParts.size(), kParts) == 0
                             ? writeParts(path, input.substr(kParts.size()))
                             : writeFile(path, input.data(), input.size());
    if (!written)
        std::abort();  // the fuzzer's own disk, not the reader

    auto book = vk::imports::readSpreadsheet(path);
    if (book) {
        for (const vk::imports::Sheet& sheet : book->sheets)
            for (const auto& row : sheet.rows)
                if (!row.empty() && row.back().isNull())
                    std::abort();  // rows end with their last value
    } else if (!book.error().message.contains(QDir::toNativeSeparators(path))) {
        std::abort();  // a refusal names the file
    }
    return 0;
}
