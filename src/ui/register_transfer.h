#pragma once

#include "background_task.h"
#include "result.h"
#include "table_descriptor.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <vector>

class QWidget;

namespace vk::data {
class Dataset;
}

namespace vk::ui {

class RegisterWindow;

// ---- File choosers (tests answer them through a hook) ----

enum class FileMode { Open, Save };
// Returns the chosen path, or an empty text when the user gave up.
using FileChooserHook = std::function<QString(FileMode mode, const QString& title,
                                              const QString& suggested, const QString& filter)>;
void setFileChooserHook(FileChooserHook hook);
QString chooseFile(QWidget* parent, FileMode mode, const QString& title, const QString& suggested,
                   const QString& filter);

// The spreadsheet files the imports read.
QString spreadsheetFilter();

// ---- Excel export of a register ----

// Writes the rows the register shows (its scope, search and order; every row, not only
// those fetched so far) to an .xlsx file: one column per visible grid column under its
// title, amounts as numbers with three decimals. A descriptor with an export layout of its
// own (exportSelect, exportColumns) writes that instead, on a worker thread. A progress
// dialog lets the user stop; nothing is left on disk then (the error satisfies
// imports::isCancelled()). done runs on the GUI thread at the end.
QPointer<BackgroundTask> startExport(RegisterWindow& window, const QString& path,
                                     std::function<void(const Status&)> done);
// The same, waiting for the end.
Status exportShownRows(RegisterWindow& window, const QString& path);

// "Export Excel": asks where to write (suggested path), exports, and tells a failure in
// French naming the file. The register stays usable whatever happens.
void runExportCommand(RegisterWindow& window, const QString& suggestedPath);

// ---- Spreadsheet import into a register's table ----

struct RegisterImport {
    // Columns forced on every row (company, exercise). When the descriptor also maps such
    // a column, the file's cell may be empty or hold the same value; any other value
    // stops the import on that row, so rows never land outside the register.
    QVariantMap fixedValues;
    // Per-row rule run before each row is saved.
    std::function<Status(data::Dataset& row)> beforePost;
    // Rows of another table than the register's (the lines of its rows) read through these
    // columns; empty: the register's table and the descriptor's import columns.
    QString table;
    std::vector<data::ImportColumn> columns;
};

// Imports every data row of the file's first sheet into the register's table through
// the descriptor's import columns (letters), from the descriptor's first data row, as one
// unit: the first bad row stops everything and is named with its row, column and value.
// It runs on a worker thread; a progress dialog lets the user stop (nothing kept). done gets
// the rows imported, on the GUI thread.
QPointer<BackgroundTask> startRegisterImport(RegisterWindow& window, const QString& path,
                                             const RegisterImport& import,
                                             std::function<void(const Result<int>&)> done);
// The same, waiting for the end.
Result<int> importIntoRegister(RegisterWindow& window, const QString& path,
                               const RegisterImport& import = {});

// The template a register imports by default: the descriptor's importFileName in the
// templates directory, with the first of .xlsx, .xls, .csv that exists (.xls otherwise).
QString defaultImportPath(RegisterWindow& window);

// "Importation": asks for the file (default above), imports on a worker thread, then reloads
// the register, runs afterwards and tells the result or the error. Refused while an edit
// window of the register is open.
void runImportCommand(RegisterWindow& window, const RegisterImport& import = {},
                      std::function<void()> afterwards = {});

} // namespace vk::ui
