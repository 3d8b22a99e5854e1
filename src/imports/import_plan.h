#pragma once

#include "database.h"
#include "import_targets.h"
#include "spreadsheet.h"
#include "table_import.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace vk::imports {

// Where one column of the table takes its values: a source column, by its letter or by
// its title in the header row, or a value given once for every row.
struct ColumnMapping {
    QString column;
    QString letter;
    QString header;
    QString fixedValue;

    bool hasSource() const { return !letter.isEmpty() || !header.isEmpty(); }
    bool isUsed() const { return hasSource() || !fixedValue.isEmpty(); }
};

// How a source is loaded into a table: what the mapping screen shows and what an import
// template keeps.
struct ImportPlan {
    QString table;
    QString sheet;        // spreadsheet sheet; empty: the first one
    QString sourceTable;  // table of another database, for database sources
    int headerRow = 1;    // row of the titles; 0: the source has none
    int firstRow = 2;     // first data row
    ValueOptions options;
    std::vector<ColumnMapping> columns;  // the used ones only

    const ColumnMapping* mapping(const QString& column) const;
};

QByteArray planToJson(const ImportPlan& plan);
Result<ImportPlan> planFromJson(const QByteArray& json);

// Import templates live in the database (table MODELEIMPORT), so that every workstation of
// an office shares them; a name is unique per target table.
Result<QStringList> templateNames(const db::Database& db, const QString& table);
Result<ImportPlan> loadTemplate(const db::Database& db, const QString& table,
                                const QString& name);
// Replaces a template of the same name.
Status saveTemplate(const db::Database& db, const QString& name, const ImportPlan& plan);
Status deleteTemplate(const db::Database& db, const QString& table, const QString& name);

// Sources: a spreadsheet (.xlsx, .xls, .csv) or a table of another Firebird database
// (a .gdb/.fdb file or host:/path).
bool isDatabaseSource(const QString& path);
// The user tables of another database, by name.
Result<QStringList> sourceTables(const QString& databasePath);
// A table of another database as a sheet: its column names in row 1, its rows below.
Result<Sheet> readSourceTable(const QString& databasePath, const QString& table);
// The sheet the plan reads from the source (its sheet, or its table for a database).
Result<Sheet> readSource(const QString& path, const ImportPlan& plan);

// The target's columns whose name is a title of the header row (case and surrounding
// spaces ignored), each mapped by that title. Titles matching no column are listed
// in unmatched when given.
ImportPlan planByHeaders(const Sheet& sheet, const ImportTarget& target,
                         const std::vector<TargetColumn>& columns, int headerRow = 1,
                         QStringList* unmatched = nullptr);

// True when one of the row's values is that text (letter case ignored).
bool rowHasText(const RowValues& values, const QString& text);

struct PlanRun {
    Progress progress;
    QString errorLogPath;  // "error.log" of the import, appended to on failure
    std::function<bool(const RowValues&)> skipRow;
    std::function<Status(int sheetRow, const RowValues& values)> preview;
};

// Imports the sheet into the plan's table as one unit (see importSheet); the kinds of the
// cells come from the table's columns. sourceName is the file named in messages.
Result<int> runPlan(const db::Database& db, const Sheet& sheet, const QString& sourceName,
                    const ImportPlan& plan, const PlanRun& run = {});

} // namespace vk::imports
