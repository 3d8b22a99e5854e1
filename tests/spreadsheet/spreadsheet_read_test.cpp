/*
 * Checks readSpreadsheet on every input it accepts: .xlsx files from libxlsxwriter and
 * hand-written XML, the committed .xls fixture, delimited text in several encodings, and files
 * that must fail with a French message naming them. The pieces beneath it are tested directly too:
 * column letters, date format detection and date serials through the detail namespace. The last
 * test reads one sheet whole and through feedSheet, which hands rows over in parts, and requires
 * both to give identical rows. Files are written into a QTemporaryDir that is removed when each
 * test ends.
 */
#include "sheet_fixtures.h"
#include "spreadsheet.h"
#include "spreadsheet_internal.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

using namespace vk;
using namespace vk::imports;

namespace {

Workbook readOk(const QString& path)
{
    auto book = readSpreadsheet(path);
    // EXPECT rather than ASSERT lets the caller go on: a failure prints the reader's message and
    // returns an empty Workbook, whose zero sheets then fail the caller's size check.
    EXPECT_TRUE(book.ok()) << (book ? "" : book.error().message.toStdString());
    return book ? *book : Workbook();
}

// The cells both .xlsx and .xls samples hold (the xlwt script and writeSampleXlsx).
void expectSampleCells(const Sheet& s)
{
    // The .xls fixture and writeSampleXlsx must both hold these values, so a change to either
    // fixture needs the same change here.
    EXPECT_EQ(s.name, "Tiers");
    EXPECT_EQ(s.cell(0, 0), QVariant(QStringLiteral("Code")));
    // Numeric cells come back as double even when written as the integer 1.
    EXPECT_EQ(s.cell(1, 0), QVariant(1.0));
    EXPECT_EQ(s.cell(1, 1), QVariant(QStringLiteral("Société Générale à Tunis")));
    EXPECT_EQ(s.cell(1, 2), QVariant(1234.567));
    EXPECT_EQ(s.cell(1, 3), QVariant(QDate(2025, 3, 15)));
    EXPECT_TRUE(s.cell(1, 4).isNull());  // empty cell between filled ones
    EXPECT_EQ(s.cell(2, 2), QVariant(-0.5));
    EXPECT_EQ(s.cell(2, 3), QVariant(QDate(1999, 12, 31)));
    // Row 5 left empty, the lone cell of row 6 in column E, nothing further.
    EXPECT_TRUE(s.rows[4].empty());
    EXPECT_EQ(s.cell(5, 4), QVariant(QStringLiteral("fin")));
    EXPECT_EQ(s.rowCount(), 6);
    // Row 5 holds cells up to index 4 only: a row is as long as its last filled cell, not as wide
    // as the widest row (the 7 titles).
    EXPECT_EQ(s.rows[5].size(), 5u);
}

} // namespace

TEST(ColumnLetters, ConvertBothWays)
{
    // Letters count in bijective base 26: 26 is AA, 701 is ZZ (26 + 26×26 − 1), 702 starts three
    // letters, and 16383 is XFD.
    const std::pair<int, const char*> cases[] = {
        {0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"},
        {16383, "XFD"}};
    for (const auto& [index, letters] : cases) {
        EXPECT_EQ(columnLetters(index), letters);
        EXPECT_EQ(columnIndex(letters), index);
    }
    // Letters are trimmed and read case-insensitively.
    EXPECT_EQ(columnIndex(" c "), 2);
    // ABCD would stand for 19009, past the 16383 of XFD; an empty string, a cell reference, digits
    // and an accented letter give -1 as well.
    for (const char* bad : {"", "A1", "1", "É", "ABCD"})
        EXPECT_EQ(columnIndex(bad), -1) << bad;
}

TEST(DateFormats, BuiltInAndCustomCodes)
{
    // Built-in ids are judged by id with an empty code; from 164 on the code is read: day, month
    // or year letters make a date even after a bracketed locale prefix or before a second section,
    // while m beside h counts as minutes and the d of [Red] does not count.
    const std::tuple<int, const char*, bool> cases[] = {
        {14, "", true},           {22, "", true},         {0, "", false},
        {4, "", false},           {20, "", false},  // h:mm is a time, not a date
        {164, "dd/mm/yyyy", true}, {164, "d/m/yy;@", true}, {164, "[$-40C]mmmm yyyy", true},
        {164, "#,##0.000", false}, {164, "0.00E+00", false}, {164, "\"jour\" 0", false},
        {164, "h:mm:ss", false},  {164, "[Red]#,##0", false}, {164, "General", false}};
    for (const auto& [id, code, isDate] : cases)
        EXPECT_EQ(detail::isDateFormat(id, code), isDate) << id << " " << code;
}

TEST(DateFormats, SerialsInBothSystems)
{
    // Serial 45731 in the 1900 system is 2025-03-15, and serial 1 is 1900-01-01.
    EXPECT_EQ(detail::dateFromSerial(45731, false), QVariant(QDate(2025, 3, 15)));
    EXPECT_EQ(detail::dateFromSerial(1, false), QVariant(QDate(1900, 1, 1)));
    // Serial 60 is the nonexistent 1900-02-29 of the 1900 system, so 61 lands on 1 March rather
    // than 2 March.
    EXPECT_EQ(detail::dateFromSerial(61, false), QVariant(QDate(1900, 3, 1)));
    // In the 1904 system serial 0 is the epoch itself, 1904-01-01.
    EXPECT_EQ(detail::dateFromSerial(0, true), QVariant(QDate(1904, 1, 1)));
    // A fractional part turns the result into a QDateTime: half a day is 12:00.
    EXPECT_EQ(detail::dateFromSerial(45731.5, false),
              QVariant(QDateTime(QDate(2025, 3, 15), QTime(12, 0))));
    // A negative serial gives an empty optional rather than a date before the epoch.
    EXPECT_FALSE(detail::dateFromSerial(-1, false).has_value());
}

TEST(ReadXlsx, WrittenByLibxlsxwriter)
{
    QTemporaryDir dir;
    // The accented file name checks that the path reaches the reader in the file system's
    // encoding.
    const QString path = dir.filePath("échantillon.xlsx");
    test::writeSampleXlsx(path);
    const Workbook book = readOk(path);
    ASSERT_EQ(book.sheets.size(), 2u);
    expectSampleCells(book.sheets[0]);
    const Sheet& s = book.sheets[0];
    EXPECT_EQ(s.cell(1, 5), QVariant(2469.134));  // the formula's stored result
    EXPECT_EQ(s.cell(1, 6), QVariant(true));
    EXPECT_EQ(s.cell(2, 6), QVariant(false));
    EXPECT_EQ(s.cell(3, 3), QVariant(QDateTime(QDate(2025, 3, 15), QTime(14, 30))));
    // The lower-case lookup finds Résumé, so sheet() ignores case, accented letters included.
    ASSERT_NE(book.sheet("résumé"), nullptr);
    EXPECT_EQ(book.sheet("Résumé")->cell(0, 1), QVariant(42.0));
}

TEST(ReadXlsx, HandMadeWithInlineStringsAndDateStyles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("autre.xlsx");
    test::writeHandMadeXlsx(path);
    const Workbook book = readOk(path);
    ASSERT_EQ(book.sheets.size(), 1u);
    const Sheet& s = book.sheets[0];
    EXPECT_EQ(s.name, "Saisie");
    EXPECT_EQ(s.cell(0, 0), QVariant(QStringLiteral("Nom")));
    // C1's inline string is split over two runs, Mon and a bold tant, joined in order.
    EXPECT_EQ(s.cell(0, 2), QVariant(QStringLiteral("Montant")));  // two rich-text runs
    // Row r=2 is absent from the XML and becomes an empty row.
    EXPECT_TRUE(s.rows[1].empty());
    // xml:space="preserve" keeps the spaces around the name.
    EXPECT_EQ(s.cell(2, 0), QVariant(QStringLiteral(" Éléonore ")));
    EXPECT_EQ(s.cell(2, 1), QVariant(QDate(2025, 3, 15)));  // custom d/m/yyyy
    EXPECT_EQ(s.cell(2, 2), QVariant(1500.125));             // number format, not a date
    EXPECT_TRUE(s.cell(2, 3).isNull());                      // #N/A
    // E3's formula is not evaluated; its stored text result is returned.
    EXPECT_EQ(s.cell(2, 4), QVariant(QStringLiteral("calculé")));
    EXPECT_EQ(s.cell(2, 5), QVariant(true));
    // Row and cells without references follow the previous ones.
    EXPECT_EQ(s.cell(3, 0), QVariant(QStringLiteral("sans référence")));
    EXPECT_EQ(s.cell(3, 1), QVariant(QDate(1999, 12, 31)));  // built-in format 14
    EXPECT_EQ(s.rows[3].size(), 2u);  // the styled empty cell adds nothing
}

// Number cells are read without Qt's locale code when their text is plain: every form a
// producer may write must come out as QString::toDouble reads it (the sign of a zero too).
TEST(ReadXlsx, NumberCellsComeOutAsQtReadsThem)
{
    // Each text becomes the <v> of an untyped cell in column A of its own row, read as a number;
    // the list covers exponents, a plus sign, padding, leading zeros, bare decimal points,
    // negative zero, a subnormal value and integers beyond double precision.
    const char* texts[] = {"1500.125", "-0.5",  "1E-3",   "2.5e+3",   "+7",
                           " 12 ",     "007",   "1.",     ".5",       "0.1",
                           "-0",       "1e-320", "123456789012345678", "9.999999999999999e22"};
    QByteArray rows;
    for (int i = 0; i < int(std::size(texts)); ++i)
        rows += QByteArray("<row r=\"") + QByteArray::number(i + 1) + "\"><c r=\"A"
                + QByteArray::number(i + 1) + "\"><v>" + texts[i] + "</v></c></row>";
    QTemporaryDir dir;
    const QString path = dir.filePath("nombres.xlsx");
    test::writeOneSheetXlsx(path, rows);
    const Workbook book = readOk(path);
    ASSERT_EQ(book.sheets.size(), 1u);
    for (int i = 0; i < int(std::size(texts)); ++i) {
        bool ok = false;
        const double expected = QString::fromLatin1(texts[i]).toDouble(&ok);
        ASSERT_TRUE(ok) << texts[i];
        const QVariant got = book.sheets[0].cell(i, 0);
        EXPECT_EQ(got.typeId(), QMetaType::Double) << texts[i];
        EXPECT_EQ(got.toDouble(), expected) << texts[i];
        // EXPECT_EQ treats -0 and 0 as equal, so the sign is compared separately.
        EXPECT_EQ(std::signbit(got.toDouble()), std::signbit(expected)) << texts[i];
    }
}

TEST(ReadXls, Biff8Fixture)
{
    const Workbook book = readOk(test::fixturePath("sample.xls"));
    ASSERT_EQ(book.sheets.size(), 2u);
    expectSampleCells(book.sheets[0]);
    // FreeXL gives no formula results.
    EXPECT_TRUE(book.sheets[0].cell(1, 5).isNull());
    EXPECT_EQ(book.sheets[1].name, "Résumé");
    EXPECT_EQ(book.sheets[1].cell(0, 1), QVariant(42.0));
}

TEST(ReadCsv, SeparatorsEncodingsAndQuotes)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        std::vector<std::vector<QVariant>> rows;
    };
    const QString e = QStringLiteral("Société");
    const QVariant null;
    // Expected cells are as read: fields stay text (1 234,500 is not converted), an empty field is
    // null and an empty line is an empty row.
    const Case cases[] = {
        {"utf8 bom, semicolons, quoted separator, doubled quotes, line break",
         "\xEF\xBB\xBF" "Nom;Adresse;Montant\r\n"
         "\"Société\";\"rue \"\"A\"\"; n°2\nTunis\";1 234,500\r\n",
         {{"Nom", "Adresse", "Montant"},
          {e, QStringLiteral("rue \"A\"; n°2\nTunis"), "1 234,500"}}},
        {"windows-1252 with commas",
         "Nom,Ville\nSoci\xE9t\xE9,B\xE9ja\n", {{"Nom", "Ville"}, {e, QStringLiteral("Béja")}}},
        {"tabs, empty fields are null",
         "A\tB\tC\n1\t\t3\n", {{"A", "B", "C"}, {"1", null, "3"}}},
        {"decimal commas do not fool the detection",
         "1,5;2,25\n3,5;4,75\n", {{"1,5", "2,25"}, {"3,5", "4,75"}}},
        {"one column", "Nom\nAli\n", {{"Nom"}, {"Ali"}}},
        {"blank line kept in place, trailing ones dropped",
         "a;b\n\nc;d\n\n\n", {{"a", "b"}, {}, {"c", "d"}}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case overwrites the same path, and the sheet takes its name from the file's base
        // name, données.
        const QString path = dir.filePath("données.csv");
        test::writeBytes(path, c.bytes);
        const Workbook book = readOk(path);
        ASSERT_EQ(book.sheets.size(), 1u);
        EXPECT_EQ(book.sheets[0].name, "données");
        EXPECT_EQ(book.sheets[0].rows, c.rows);
    }

    // Excel's "Unicode text": UTF-16 with its byte-order mark, tab-separated.
    const QString text = QStringLiteral("Nom\tMontant\r\nÉlé\t12,5\r\n");
    // The two mark bytes come first, then the code units of text copied as they lie in memory, two
    // bytes each.
    QByteArray utf16("\xFF\xFE", 2);
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const QString path = dir.filePath("unicode.txt");
    test::writeBytes(path, utf16);
    const Workbook book = readOk(path);
    // The CRLF endings split exactly two rows, and 12,5 stays text as in the CSV cases.
    ASSERT_EQ(book.sheets[0].rowCount(), 2);
    EXPECT_EQ(book.sheets[0].cell(1, 0), QVariant(QStringLiteral("Élé")));
    EXPECT_EQ(book.sheets[0].cell(1, 1), QVariant(QStringLiteral("12,5")));
}

TEST(ReadErrors, FrenchMessagesNamingTheFile)
{
    QTemporaryDir dir;
    // The same `ole` bytes appear under .xls and .xlsx with different expected messages, damaged
    // as .xls and password-protected as .xlsx, so the extension decides how these bytes are
    // explained.
    const QByteArray ole = QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(600, '\x01');
    const QString notWorkbook = dir.filePath("archive.xlsx");
    // A valid zip without workbook parts; its message need only name the file.
    test::writeZip(notWorkbook, {{"lisez-moi.txt", "bonjour"}});
    // Each case pairs a file name with its bytes and a word its message must hold: a broken or
    // non-workbook .xlsx and a short or empty .xls are damaged, an .ods is not a recognised type
    // and an unclosed CSV quote is named.
    const std::tuple<const char*, QByteArray, const char*> cases[] = {
        {"tronqué.xlsx", QByteArray("PK\x03\x04 tronqué", 14), "endommagé"},
        {"texte.xlsx", "ceci n'est pas un classeur", "endommagé"},
        {"abîmé.xls", ole, "endommagé"},
        {"vide.xls", "", "endommagé"},
        {"protégé.xlsx", ole, "mot de passe"},
        {"classeur.ods", "PK", "type reconnu"},
        {"guillemet.csv", "a;\"b\nc;d\n", "guillemet"},
    };
    for (const auto& [name, bytes, expected] : cases) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QString::fromUtf8(name));
        test::writeBytes(path, bytes);
        auto book = readSpreadsheet(path);
        ASSERT_FALSE(book.ok());
        EXPECT_TRUE(book.error().message.contains(QString::fromUtf8(name)))
            << book.error().message.toStdString();
        EXPECT_TRUE(book.error().message.contains(QString::fromUtf8(expected)))
            << book.error().message.toStdString();
    }
    // A path that does not exist gives the introuvable message rather than a damaged one.
    auto missing = readSpreadsheet(dir.filePath("absent.xlsx"));
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().message.contains("absent.xlsx"));
    EXPECT_TRUE(missing.error().message.contains("introuvable"));
    auto zip = readSpreadsheet(notWorkbook);
    ASSERT_FALSE(zip.ok());
    EXPECT_TRUE(zip.error().message.contains("archive.xlsx"));
}

// An .xlsx sheet fed to an import while it is read: the rows of the whole reading, handed
// over in several parts, across blank rows and a part read again by Qt from where the fast
// scanner gave up (a comment); a row that comes back after its part was handed over asks
// for the whole reading instead.
TEST(FeedSheet, HandsOverTheRowsOfTheWholeReading)
{
    // Each row has an inline string in A, its number in C and a styled empty D, so rows are sparse
    // and the D cell adds nothing.
    auto rowXml = [](int r) {
        const QByteArray n = QByteArray::number(r);
        return "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>t" + n
               + "</t></is></c><c r=\"C" + n + "\"><v>" + n + "</v></c><c r=\"D" + n
               + "\" s=\"0\"/></row>";
    };
    QTemporaryDir dir;
    QByteArray rows;
    // Rows 700 and 1400 are left out as blank rows and a comment sits before row 1300, where the
    // fast scanner stops and Qt continues: 1998 row elements for a sheet of 2000 rows.
    for (int r = 1; r <= 2000; ++r) {
        if (r == 1300)
            rows += "<!-- left to Qt -->";
        if (r % 700 != 0)
            rows += rowXml(r);
    }
    const QString path = dir.filePath("lignes.xlsx");
    test::writeOneSheetXlsx(path, rows);
    const Workbook whole = readOk(path);

    auto feed = feedSheet(path);
    ASSERT_TRUE(feed);
    Sheet fed;
    int parts = 0;
    // more() returns true after adding a part to fed and false at the end; an error stops the
    // test.
    for (;;) {
        auto more = feed->more(fed);
        ASSERT_TRUE(more.ok()) << more.error().message.toStdString();
        if (!*more)
            break;
        ++parts;
    }
    // More than two parts shows the rows arrive in pieces rather than in one final handover.
    EXPECT_GT(parts, 2);
    EXPECT_FALSE(feed->mustReadWhole());
    EXPECT_EQ(fed.name, "N");
    ASSERT_EQ(fed.rowCount(), whole.sheets[0].rowCount());
    // The fed sheet must match the whole reading row for row, blank rows included.
    EXPECT_TRUE(fed.rows == whole.sheets[0].rows);

    // The disordered sheet is tried with and without the comment, so both the fast scanner and the
    // Qt reading meet row 3 again after row 2000.
    for (const QByteArray& read : {rows, QByteArray(rows).replace("<!-- left to Qt -->", "")}) {
        const QString disordered = dir.filePath("desordre.xlsx");
        test::writeOneSheetXlsx(disordered, read + rowXml(3));
        feed = feedSheet(disordered);
        ASSERT_TRUE(feed);
        Sheet partial;
        Result<bool> more = true;
        // The loop ends at the end or at the first error; the error is expected, with
        // mustReadWhole set so the sheet is read whole instead.
        while (more && *more)
            more = feed->more(partial);
        EXPECT_FALSE(more.ok());
        EXPECT_TRUE(feed->mustReadWhole());
    }

    // An .xls file cannot be fed: feedSheet returns null for it.
    EXPECT_EQ(feedSheet(test::fixturePath("sample.xls")), nullptr);
}
