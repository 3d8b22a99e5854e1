/*
 * Moves a register's rows between the database and spreadsheet files. Export reads the shown rows
 * again on a worker thread and writes them to an .xlsx file. Import reads a file into the
 * register's table, or into another table, and checks each row against the fixed values. Both run
 * through runWithProgress. Each has a callback form (startExport, startRegisterImport) and a
 * blocking form that waits through waitForOutcome. The run…Command entry points ask for a path
 * through chooseFile, which a hook set by setFileChooserHook can answer instead of a Qt dialog.
 * They then report the outcome on the window, if it is still open.
 */
#include "register_transfer.h"

#include "dialogs.h"
#include "edit_window.h"
#include "register_window.h"
#include "task_dialog.h"
#include "table_import.h"
#include "xlsx_writer.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace vk::ui {

using data::FieldKind;

namespace {

// Function-local static, so the hook exists before its first use. Every chooseFile call after
// setFileChooserHook goes through it.
FileChooserHook& fileHook()
{
    static FileChooserHook hook;
    return hook;
}

// Kinds with no case here, such as Flag, are written as text.
imports::ColumnKind exportKind(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Integer: return imports::ColumnKind::Integer;
    case FieldKind::Amount: return imports::ColumnKind::Amount;
    case FieldKind::Rate: return imports::ColumnKind::Rate;
    case FieldKind::Date: return imports::ColumnKind::Date;
    default: return imports::ColumnKind::Text;
    }
}

// Rate cells are read as amounts. Flag has its own reading, unlike on export.
imports::ValueKind importKind(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Integer: return imports::ValueKind::Integer;
    case FieldKind::Amount:
    case FieldKind::Rate: return imports::ValueKind::Amount;
    case FieldKind::Date: return imports::ValueKind::Date;
    case FieldKind::Flag: return imports::ValueKind::Flag;
    default: return imports::ValueKind::Text;
    }
}

// Waits for a task started by runWithProgress and gives what its done saw.
template <class T>
T waitForOutcome(QPointer<BackgroundTask> task, const std::optional<T>& outcome)
{
    // When startExport or startRegisterImport refuses at once, it has already called done and
    // returns a null task, so outcome is set without a task. Otherwise the task is finished here.
    // If done has still not run after that, the result is an interruption error.
    if (task)
        task->finishNow();
    return outcome.value_or(T(Error::of(QStringLiteral("Tâche interrompue."))));
}

QVariant fixedValue(const QVariantMap& fixed, const QString& column)
{
    // Key lookup ignores case: for fixed {"CODE": 12}, column "code" yields 12. With no match it
    // returns an invalid QVariant, which importFile takes to mean the column is not fixed.
    for (auto it = fixed.begin(); it != fixed.end(); ++it)
        if (it.key().compare(column, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

bool isBlankCell(const QVariant& cell)
{
    // A cell that cannot be converted to text does not count as blank, so checkFixedRow goes on to
    // compare it.
    auto text = imports::convertCell(cell, imports::ValueKind::Text);
    return text && (text->isNull() || text->toString().trimmed().isEmpty());
}

// Mapped columns that are also fixed: in a row to import, their cells may be empty or repeat
// the fixed value.
Status checkFixedRow(const imports::Sheet& sheet, int r, const imports::TableImport& job,
                     const std::vector<data::ImportColumn>& checked, const QString& file)
{
    // Only columns that have a fixed value reach here. The first cell that is neither blank nor
    // equal, as trimmed text, to the trimmed fixed value fails the whole row. For example, a cell
    // " 12 " passes against a fixed 12.
    for (const data::ImportColumn& c : checked) {
        const QVariant cell = sheet.cell(r, imports::columnIndex(c.letter));
        if (isBlankCell(cell))
            continue;
        const QString wanted = fixedValue(job.fixedValues, c.column).toString().trimmed();
        auto text = imports::convertCell(cell, importKind(c.kind));
        if (text && text->toString().trimmed() == wanted)
            continue;
        imports::ImportError e;
        e.file = file;
        // Reports the row as r + 1, with the column letters normalised through columnIndex and
        // columnLetters.
        e.row = r + 1;
        e.letter = imports::columnLetters(imports::columnIndex(c.letter));
        e.column = c.column;
        e.value = imports::cellText(cell);
        e.reason = QStringLiteral("la ligne n'appartient pas au registre ouvert (« %1 » "
                                  "attendu)")
                       .arg(wanted);
        return Error::of(e.message() + QStringLiteral(" Aucune ligne n'a été importée."));
    }
    return {};
}

} // namespace

// Pass an empty function to go back to the real dialogs.
void setFileChooserHook(FileChooserHook hook) { fileHook() = std::move(hook); }

QString chooseFile(QWidget* parent, FileMode mode, const QString& title, const QString& suggested,
                   const QString& filter)
{
    // Once a hook is set, no dialog opens and the parent is ignored. An empty answer means the
    // user gave up.
    if (fileHook())
        return fileHook()(mode, title, suggested, filter);
    return mode == FileMode::Open
               ? QFileDialog::getOpenFileName(parent, title, suggested, filter)
               : QFileDialog::getSaveFileName(parent, title, suggested, filter);
}

QString spreadsheetFilter()
{
    return QStringLiteral("Classeurs (*.xlsx *.xls *.csv);;Tous les fichiers (*)");
}

QPointer<BackgroundTask> startExport(RegisterWindow& window, const QString& path,
                                     std::function<void(const Status&)> done)
{
    const data::TableDescriptor& d = window.descriptor();
    data::Dataset& ds = window.dataset();
    // An empty SQL means the dataset was never opened, for example when there was no connection.
    // done is called at once and no task is started.
    if (ds.sql().isEmpty()) {
        done(Error::of(QStringLiteral("Le registre n'est pas ouvert.")));
        return nullptr;
    }
    // The rows the register shows, read again as a whole (the grid fetches lazily).
    const bool ownLayout = !d.exportSelect.isEmpty();
    std::vector<data::GridColumn> shown;
    for (const data::GridColumn& c : ownLayout ? d.exportColumns : d.columns)
        if (!c.hidden)
            shown.push_back(c);
    // Everything the worker needs is captured by value, so the task does not read the window or
    // the dataset while it runs.
    auto work = [path, shown, sql = ownLayout ? d.exportSelect : ds.sql(),
                 params = ds.params()](const db::Database& db,
                                       const TaskControl& control) -> Status {
        auto rows = db.query(sql, params);
        if (!rows)
            return rows.error();
        std::vector<imports::ExportColumn> columns;
        std::vector<int> source;
        for (const data::GridColumn& c : shown) {
            // A visible column missing from the query's result is skipped. source maps each output
            // column to its index in the result.
            const int index = rows->indexOf(c.column);
            if (index < 0)
                continue;
            columns.push_back({c.title, exportKind(c.kind)});
            source.push_back(index);
        }
        imports::ExportOptions options;
        options.progress = imports::progressOf(control);
        return imports::writeXlsx(
            path, columns, int(rows->rows.size()),
            [&](int r) {
                QVariantList out;
                // Copies the cells of row r in column order, taking only the mapped columns.
                for (int i : source)
                    out << rows->rows[size_t(r)][size_t(i)];
                return out;
            },
            options);
    };
    return runWithProgress(&window, window.context().db(),
                           QStringLiteral("Export Excel en cours..."), std::move(work),
                           std::move(done));
}

Status exportShownRows(RegisterWindow& window, const QString& path)
{
    std::optional<Status> outcome;
    // The lambda writes into the local outcome, which waitForOutcome reads before this frame ends.
    auto task = startExport(window, path, [&outcome](const Status& s) { outcome = s; });
    return waitForOutcome(task, outcome);
}

void runExportCommand(RegisterWindow& window, const QString& suggestedPath)
{
    QString path = chooseFile(&window, FileMode::Save, QStringLiteral("Export Excel"),
                              suggestedPath, QStringLiteral("Classeur Excel (*.xlsx)"));
    if (path.isEmpty())
        return;
    // A path without an .xlsx suffix gets one. "bilan" becomes "bilan.xlsx" and "bilan.csv"
    // becomes "bilan.csv.xlsx".
    if (QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) != 0)
        path += QStringLiteral(".xlsx");
    // The window may close while the export runs. The QPointer makes the callback skip the error
    // dialog then, and a cancelled export stays silent.
    QPointer<RegisterWindow> shown(&window);
    startExport(window, path, [shown, path](const Status& s) {
        if (shown && !s && !imports::isCancelled(s.error()))
            showError(shown, s.error().withContext(QStringLiteral("L'export Excel vers « %1 » a "
                                                                  "échoué")
                                                       .arg(QDir::toNativeSeparators(path))));
    });
}

namespace {

// The import itself, on the worker's attachment.
Result<int> importFile(const db::Database& db, const data::TableDescriptor& d,
                       const QString& path, const RegisterImport& import,
                       const TaskControl& control)
{
    // A non-empty import.table switches both the target table and the columns to the
    // RegisterImport's. The first data row always comes from the descriptor.
    const bool otherTable = !import.table.isEmpty();
    const std::vector<data::ImportColumn>& columns = otherTable ? import.columns
                                                                : d.importColumns;
    const QString file = QFileInfo(path).fileName();
    imports::TableImport job;
    job.table = otherTable ? import.table : d.table;
    job.firstRow = d.importFirstRow;
    job.fixedValues = import.fixedValues;
    job.beforePost = import.beforePost;
    std::vector<data::ImportColumn> checked;
    // A column with a fixed value is not read from the file. Its cells are only checked per row by
    // checkFixedRow, and the value itself comes from job.fixedValues.
    for (const data::ImportColumn& c : columns) {
        if (fixedValue(import.fixedValues, c.column).isValid())
            checked.push_back(c);
        else
            job.columns.push_back(
                imports::ImportColumn::at(c.letter, c.column, importKind(c.kind)));
    }
    job.progress = imports::progressOf(control);
    // The lambda refers to the locals job, checked and file, so it is valid only during
    // importFileWhileReading below.
    job.checkSheetRow = [&](const imports::Sheet& sheet, int row) {
        return checkFixedRow(sheet, row, job, checked, file);
    };
    return imports::importFileWhileReading(db, path, job);
}

} // namespace

QPointer<BackgroundTask> startRegisterImport(RegisterWindow& window, const QString& path,
                                             const RegisterImport& import,
                                             std::function<void(const Result<int>&)> done)
{
    const data::TableDescriptor& d = window.descriptor();
    // Uses the same choice of columns as importFile, so the check for an empty template matches
    // what the import would read.
    const std::vector<data::ImportColumn>& columns = import.table.isEmpty() ? d.importColumns
                                                                            : import.columns;
    if (columns.empty()) {
        done(Error::of(QStringLiteral("Ce registre n'a pas de modèle d'importation.")));
        return nullptr;
    }
    // Shared between the worker lambda, which stores the imported count, and the done lambda,
    // which reads it after the task ends.
    auto imported = std::make_shared<int>(0);
    return runWithProgress(
        &window, window.context().db(),
        QStringLiteral("Importation de « %1 » en cours...").arg(QFileInfo(path).fileName()),
        [imported, d, path, import](const db::Database& db, const TaskControl& control)
            -> Status {
            auto rows = importFile(db, d, path, import, control);
            if (!rows)
                return rows.error();
            *imported = *rows;
            return {};
        },
        [imported, done = std::move(done)](const Status& status) {
            // On success done gets the count. On failure it gets the task's error, including a
            // cancellation.
            done(status ? Result<int>(*imported) : Result<int>(status.error()));
        });
}

Result<int> importIntoRegister(RegisterWindow& window, const QString& path,
                               const RegisterImport& import)
{
    std::optional<Result<int>> outcome;
    auto task = startRegisterImport(window, path, import,
                                    [&outcome](const Result<int>& r) { outcome = r; });
    return waitForOutcome(task, outcome);
}

QString defaultImportPath(RegisterWindow& window)
{
    const QDir dir(window.context().modelesExcel());
    const QString base = window.descriptor().importFileName;
    // A name that already has a suffix is returned as is, whether or not the file exists.
    if (!QFileInfo(base).suffix().isEmpty())
        return dir.filePath(base);
    // For base "ventes" it tries ventes.xlsx, then ventes.xls, then ventes.csv, and falls back to
    // ventes.xls when none exists.
    for (const char* extension : {".xlsx", ".xls", ".csv"}) {
        const QString candidate = dir.filePath(base + QLatin1String(extension));
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return dir.filePath(base + QStringLiteral(".xls"));
}

void runImportCommand(RegisterWindow& window, const RegisterImport& import,
                      std::function<void()> afterwards)
{
    // An open edit window works on the same dataset that the import reloads, so the import is
    // refused until that window is closed.
    if (window.editor()) {
        warn(&window, QStringLiteral("Fermez la fenêtre de mise à jour avant d'importer."));
        return;
    }
    const QString path =
        chooseFile(&window, FileMode::Open,
                   QStringLiteral("Importation des Données à partir d'Excel et Autres"),
                   defaultImportPath(window), spreadsheetFilter());
    if (path.isEmpty())
        return;
    QPointer<RegisterWindow> shown(&window);
    startRegisterImport(window, path, import, [shown, afterwards](const Result<int>& imported) {
        if (!shown)
            return;
        RegisterWindow& window = *shown;
        // The register is reloaded and afterwards runs even when the import failed or was
        // cancelled, before the outcome is told.
        if (Status s = window.reopen(); !s)
            showError(&window, s.error());
        if (afterwards)
            afterwards();
        if (!imported) {
            // A cancellation is told as information rather than as an error.
            if (imports::isCancelled(imported.error()))
                inform(&window, imported.error().message);
            else
                showError(&window, imported.error());
            return;
        }
        inform(&window, *imported == 1
                            ? QStringLiteral("Importation terminée : 1 ligne importée.")
                            : QStringLiteral("Importation terminée : %1 lignes importées.")
                                  .arg(*imported));
    });
}

} // namespace vk::ui
