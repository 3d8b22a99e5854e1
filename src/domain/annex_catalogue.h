#pragma once

// The seven annexes of the yearly declaration: each one's table, company column, numeral
// and name, and one list of its columns with everything the program shows, types, imports
// and files about each. The registers' grids and edit forms, the spreadsheet mapping of
// their templates, the filing records, the statements and the recap read them from here.

#include <QString>
#include <QStringList>

#include <vector>

namespace vk::domain {

inline constexpr int kAnnexCount = 7;

// What a column holds, as typed and shown.
enum class ColumnKind {
    Text,
    Integer,
    Amount,  // dinars
    Rate,    // percent, or a count shown with decimals (Annex I's days)
    Date,
    Choice,  // one of a list of codes (the list is the edit form's)
    Flag,    // "O"/"N"
};

// How a column is written into its fixed-width field of the annex file's L record.
enum class FileKind {
    None,         // not filed
    Text,         // left-aligned, right-filled with spaces
    TrimmedText,  // trimmed, then as Text
    Amount,       // millimes with leading zeros
    Rate,         // percentage x 100 with leading zeros
    Number,       // integer with leading zeros
    Date,         // ddmmyyyy
};

// The column's field in the L record of the latest filing format. Earlier formats leave
// out the fields filed from a later format and pack the others in the same order.
struct FileField {
    int position = 0;  // 1-based; 0: not filed
    int width = 0;
    FileKind kind = FileKind::None;
    int fromFormat = 0;  // first filing format (year) holding the field; 0: every format
};

struct AnnexColumn {
    QString name;
    ColumnKind kind = ColumnKind::Text;
    int width = 0;          // texts right-filled with blanks to this width; 0: as typed
    int gridPosition = 0;   // 1-based place in the register's grid; 0: not shown there
    QString gridTitle;
    bool searchable = false;  // the register's search box may filter on it
    QString formLabel;        // empty: not in the edit form (whose order is the list's)
    QString importLetter;     // column of the register's spreadsheet template; empty: none
    FileField file;

    // Fluent setters, so that each column reads as one line of the catalogue.
    AnnexColumn& fill(int w) { width = w; return *this; }
    AnnexColumn& grid(int position, const QString& title);
    AnnexColumn& search() { searchable = true; return *this; }
    AnnexColumn& form(const QString& label) { formLabel = label; return *this; }
    AnnexColumn& import(const QString& letter) { importLetter = letter; return *this; }
    AnnexColumn& filed(int position, int w, FileKind kind, int fromFormat = 0);
};

struct Annex {
    int number = 0;
    QString table;          // "ANNEXEIV"
    QString companyColumn;  // CODESOCIETE for Annex I, IDENTIFIANT for the others
    QString numeral;        // "IV"
    QString name;           // "Annexe IV"
    std::vector<AnnexColumn> columns;  // in the edit form's order

    const AnnexColumn* column(const QString& name) const;
    // The grid's columns by position, the template's by letter, the L record's by position
    // (those of `formatVersion`), the right-filled texts and the searchable columns.
    std::vector<const AnnexColumn*> gridColumns() const;
    std::vector<const AnnexColumn*> importColumns() const;
    std::vector<const AnnexColumn*> filedColumns(int formatVersion) const;
    std::vector<const AnnexColumn*> filledColumns() const;
    QStringList searchableColumns() const;
};

// Annex 1 to 7, or nullptr.
const Annex* annex(int number);
// The annex stored in `table` (case ignored), or nullptr.
const Annex* annexOfTable(const QString& table);

// Shorthands for the annex's table, company column and name ("Annexe IV"); empty outside
// 1 to 7.
QString annexTable(int number);
QString annexCompanyColumn(int number);
QString annexName(int number);
QString annexNumeral(int number);

} // namespace vk::domain
