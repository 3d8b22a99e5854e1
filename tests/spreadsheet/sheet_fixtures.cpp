/*
 * Builds the spreadsheet files the import tests read: plain byte files, zip archives assembled
 * part by part with libzip, two .xlsx packages whose XML is written by hand, and one .xlsx
 * produced through libxlsxwriter. Both hand-made writers go through writeZip, so every part name
 * and byte content is stored exactly as given, and zipPart reads one part back out of an archive.
 * Each writer checks its library calls with gtest fatal assertions, which end only the helper
 * itself, so a failure is reported on the calling test while the caller's own checks then meet an
 * absent or partial file.
 */
#include "sheet_fixtures.h"

#include <QFile>

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <zip.h>

namespace vk::test {

QString fixturePath(const QString& name)
{
    // Joins the name to the directory held by the VK_IMPORT_FIXTURES macro with a forward slash,
    // which QFile accepts on every platform.
    return QStringLiteral(VK_IMPORT_FIXTURES) + u'/' + name;
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // Truncate empties an existing file, so one path can be reused for several cases, as the CSV
    // test does with données.csv.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

void writeZip(const QString& path, const std::vector<std::pair<QString, QByteArray>>& parts)
{
    int error = 0;
    // ZIP_CREATE with ZIP_TRUNCATE starts an empty archive whether or not the path exists; nothing
    // reaches the disk before zip_close.
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, content] : parts) {
        // The source keeps its own copy: libzip reads it only at zip_close.
        void* copy = malloc(size_t(content.size()));
        memcpy(copy, content.constData(), size_t(content.size()));
        // The last argument 1 hands the malloc'd copy to libzip, which frees it, so the loop does
        // not free it itself.
        zip_source_t* src = zip_source_buffer(z, copy, zip_uint64_t(content.size()), 1);
        ASSERT_NE(src, nullptr);
        // ZIP_FL_ENC_UTF_8 marks the name as UTF-8; a negative return means the part was not
        // added, for instance when the same name is given twice.
        ASSERT_GE(zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8), 0);
    }
    // zip_close is where the buffers are read and the archive written, so write errors surface
    // here.
    ASSERT_EQ(zip_close(z), 0);
}

QByteArray zipPart(const QString& path, const QString& name)
{
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    // An archive that cannot be opened yields an empty array, the same result as an absent part.
    if (!z)
        return {};
    QByteArray out;
    zip_stat_t st;
    // zip_stat supplies the uncompressed size, used to size the buffer before one zip_fread reads
    // the whole part.
    if (zip_stat(z, name.toUtf8().constData(), 0, &st) == 0) {
        zip_file_t* f = zip_fopen(z, name.toUtf8().constData(), 0);
        out.resize(qsizetype(st.size));
        zip_fread(f, out.data(), st.size);
        zip_fclose(f);
    }
    // zip_discard closes the read-only archive without writing anything back.
    zip_discard(z);
    return out;
}

// The workbook names its sheet rId7 and the styles rId8 rather than rId1, and the sheet target is
// an absolute path beginning with a slash while the styles target is relative to xl/, so a reader
// has to resolve the relationships instead of assuming default part names.
void writeHandMadeXlsx(const QString& path)
{
    const QByteArray rels =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1"
 Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument"
 Target="xl/workbook.xml"/>
</Relationships>)";
    const QByteArray workbook =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"
 xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<workbookPr/><sheets><sheet name="Saisie" sheetId="1" r:id="rId7"/></sheets></workbook>)";
    const QByteArray workbookRels =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId7"
 Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet"
 Target="/xl/worksheets/feuille1.xml"/>
<Relationship Id="rId8"
 Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles"
 Target="styles.xml"/>
</Relationships>)";
    // cellXfs: 0 general, 1 custom "d/m/yyyy", 2 built-in 14, 3 custom "#,##0.000".
    const QByteArray styles =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="2"><numFmt numFmtId="164" formatCode="d/m/yyyy"/>
<numFmt numFmtId="165" formatCode="#,##0.000"/></numFmts>
<cellStyleXfs count="1"><xf numFmtId="164"/></cellStyleXfs>
<cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="164" applyNumberFormat="1"/><xf numFmtId="14"/>
<xf numFmtId="165"/></cellXfs>
</styleSheet>)";
    // Row 2 is absent, so the reader leaves an empty row at index 1. The last row and its cells
    // carry no r attribute and take the next positions: row 4, columns A, B and C, the third
    // having style 1 but no value. Only xf 1 sets applyNumberFormat, yet the read test expects
    // 36525 under style 2 as 1999-12-31, and 45731 under style 1 comes out as 2025-03-15. Every
    // element uses the x: prefix.
    const QByteArray sheet =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData>
<x:row r="1"><x:c r="A1" t="inlineStr"><x:is><x:t>Nom</x:t></x:is></x:c><x:c r="C1" t="inlineStr">
<x:is><x:r><x:t>Mon</x:t></x:r><x:r><x:rPr><x:b/></x:rPr><x:t>tant</x:t></x:r></x:is></x:c></x:row>
<x:row r="3">
<x:c r="A3" t="inlineStr"><x:is><x:t xml:space="preserve"> Éléonore </x:t></x:is></x:c>
<x:c r="B3" s="1"><x:v>45731</x:v></x:c><x:c r="C3" s="3"><x:v>1500.125</x:v></x:c>
<x:c r="D3" t="e"><x:v>#N/A</x:v></x:c><x:c r="E3" t="str"><x:f>A3&amp;"!"</x:f><x:v>calculé</x:v>
</x:c><x:c r="F3" t="b"><x:v>1</x:v></x:c></x:row>
<x:row><x:c t="inlineStr"><x:is><x:t>sans référence</x:t></x:is></x:c><x:c s="2"><x:v>36525</x:v>
</x:c><x:c s="1"/></x:row>
</x:sheetData></x:worksheet>)";
    // The part names must match what the relationships resolve to: the absolute target gives
    // xl/worksheets/feuille1.xml and the relative one xl/styles.xml.
    writeZip(path, {{"_rels/.rels", rels},
                    {"xl/workbook.xml", workbook},
                    {"xl/_rels/workbook.xml.rels", workbookRels},
                    {"xl/styles.xml", styles},
                    {"xl/worksheets/feuille1.xml", sheet}});
}

void writeOneSheetXlsx(const QString& path, const QByteArray& rows)
{
    // The template holds one relationship with Id rId1; %1 and %2 are replaced by the target and
    // the last segment of the type URI, so each .rels part built from it has exactly one entry.
    const QByteArray relationships =
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Target="%1" Type="http://schemas.openxmlformats.org/)"
        R"(officeDocument/2006/relationships/%2"/></Relationships>)";
    const auto relationship = [&](const char* target, const char* type) {
        return QByteArray(relationships).replace("%1", target).replace("%2", type);
    };
    // The workbook's sheet points at rId1, which its relationships resolve to
    // xl/worksheets/sheet1.xml; there is no styles part, so cells have no number formats to look
    // up. `rows` is pasted in unchanged, so the caller must supply well-formed <row> elements.
    writeZip(path,
             {{"_rels/.rels", relationship("xl/workbook.xml", "officeDocument")},
              {"xl/workbook.xml",
               R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
               R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
               R"(<sheets><sheet name="N" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
              {"xl/_rels/workbook.xml.rels", relationship("worksheets/sheet1.xml", "worksheet")},
              {"xl/worksheets/sheet1.xml",
               R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
               R"(<sheetData>)" + rows + R"(</sheetData></worksheet>)"}});
}

void writeSampleXlsx(const QString& path)
{
    // workbook_new only records the path; the file is written by workbook_close at the end.
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    ASSERT_NE(book, nullptr);
    lxw_worksheet* ws = workbook_add_worksheet(book, "Tiers");
    lxw_format* amount = workbook_add_format(book);
    format_set_num_format(amount, "#,##0.000");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format* builtinDate = workbook_add_format(book);
    // Index 14 selects a built-in date format, stored without a custom format code, unlike the
    // other three formats.
    format_set_num_format_index(builtinDate, 14);
    lxw_format* dateTime = workbook_add_format(book);
    format_set_num_format(dateTime, "dd/mm/yyyy hh:mm");

    const char* titles[] = {"Code", "Nom", "Montant", "Date", "Vide", "Formule", "Actif"};
    // Row 0 holds the seven titles; column 4 (Vide) gets no value in row 1, leaving an empty cell
    // between filled ones.
    for (int c = 0; c < 7; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), titles[c], nullptr);
    lxw_datetime d1{2025, 3, 15, 0, 0, 0};
    lxw_datetime d2{1999, 12, 31, 0, 0, 0};
    lxw_datetime d3{2025, 3, 15, 14, 30, 0};
    worksheet_write_number(ws, 1, 0, 1, nullptr);
    worksheet_write_string(ws, 1, 1, "Société Générale à Tunis", nullptr);
    worksheet_write_number(ws, 1, 2, 1234.567, amount);
    worksheet_write_datetime(ws, 1, 3, &d1, date);
    // The cached result 2469.134 is C2 (1234.567) times 2, the number a reader returning stored
    // results gives.
    worksheet_write_formula_num(ws, 1, 5, "=C2*2", nullptr, 2469.134);
    worksheet_write_boolean(ws, 1, 6, 1, nullptr);
    worksheet_write_number(ws, 2, 0, 2, nullptr);
    worksheet_write_string(ws, 2, 1, "Ben Salah", nullptr);
    worksheet_write_number(ws, 2, 2, -0.5, amount);
    worksheet_write_datetime(ws, 2, 3, &d2, builtinDate);
    worksheet_write_boolean(ws, 2, 6, 0, nullptr);
    // Row 3 holds only a date-time, row 4 stays blank and row 5 has its lone cell in column E
    // (index 4), so the sheet spans 6 rows and its last row has 5 cells.
    worksheet_write_datetime(ws, 3, 3, &d3, dateTime);
    worksheet_write_string(ws, 5, 4, "fin", nullptr);

    lxw_worksheet* other = workbook_add_worksheet(book, "Résumé");
    worksheet_write_string(other, 0, 0, "Total", nullptr);
    worksheet_write_number(other, 0, 1, 42, nullptr);
    // workbook_close writes the file and frees every object made from book, including the formats
    // and both worksheets.
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
}

} // namespace vk::test
