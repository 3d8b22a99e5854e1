#include "journal_commands.h"

#include "dialogs.h"
#include "edit_window.h"
#include "reference_pickers.h"
#include "register_window.h"
#include "row_copies.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>

namespace vk::withholdings::ui {

using vk::ui::EditWindow;
using vk::ui::RegisterWindow;

namespace {

FileChooser& fileHook()
{
    static FileChooser hook;
    return hook;
}

StatementPrinter& printer()
{
    static StatementPrinter p;
    return p;
}

// Runs an action on a double click on a field.
class DoubleClick : public QObject {
public:
    DoubleClick(EditWindow& editor, std::function<void()> action)
        : QObject(&editor), m_editor(editor), m_action(std::move(action))
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick) {
            m_editor.commitFocusedField();
            m_action();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    EditWindow& m_editor;
    std::function<void()> m_action;
};

void applyChoice(EditWindow& editor, const std::optional<QVariantMap>& row,
                 Status (*copy)(data::Dataset&, const QVariantMap&))
{
    if (!row)
        return;
    if (Status s = copy(editor.dataset(), *row); !s)
        vk::ui::showError(&editor, s.error());
}

using Finder = Result<std::optional<QVariantMap>> (*)(const db::Database&, const QString&);
using Picker = std::function<std::optional<QVariantMap>()>;

void lookUp(EditWindow& editor, const QString& column, bool pick, Finder find,
            const Picker& choose, Status (*copy)(data::Dataset&, const QVariantMap&))
{
    if (!editor.dataset().isEditing())
        return;
    const QString typed = editor.value(column).toString().trimmed();
    std::optional<QVariantMap> row;
    if (!pick && !typed.isEmpty()) {
        auto found = find(editor.context().db(), typed);
        if (!found) {
            vk::ui::showError(&editor, found.error());
            return;
        }
        row = *found;
    }
    if (!row)
        row = choose();
    applyChoice(editor, row, copy);
}

} // namespace

void setFileChooserHook(FileChooser hook) { fileHook() = std::move(hook); }

QString chooseFile(QWidget* parent, bool save, const QString& suggested)
{
    if (fileHook())
        return fileHook()(save, suggested);
    const QString filter = QStringLiteral("Classeurs Excel (*.xlsx *.xls);;Tous les fichiers (*)");
    return save ? QFileDialog::getSaveFileName(parent, QStringLiteral("Export Excel"), suggested,
                                               filter)
                : QFileDialog::getOpenFileName(parent, QStringLiteral("Importation"), suggested,
                                               filter);
}

void addExportCommand(RegisterWindow& window, const ExportListing& listing)
{
    auto* gauge = new QProgressBar;
    gauge->setObjectName(QStringLiteral("gauge"));
    gauge->setRange(0, 100);
    gauge->setVisible(false);
    window.addPanel(gauge);
    QPushButton* button = window.addCommand(
        QStringLiteral("Export Excel"),
        [&window, listing, gauge] {
            const QString suggested =
                QDir::home().filePath(window.objectName().mid(4) + QStringLiteral(".xlsx"));
            const QString path = chooseFile(&window, true, suggested);
            if (path.isEmpty())
                return;
            window.grid()->setVisible(false);
            window.setEnabled(false);
            gauge->setValue(0);
            gauge->setVisible(true);
            auto written = exportListing(window.context().db(), listing, window.dataset().params(),
                                         path, [gauge](int percent) {
                                             gauge->setValue(percent);
                                             QApplication::processEvents();
                                         });
            gauge->setVisible(false);
            window.setEnabled(true);
            window.grid()->setVisible(true);
            if (!written)
                vk::ui::showError(&window, written.error());
            else
                vk::ui::inform(&window, QStringLiteral("%1 ligne(s) exportée(s) vers « %2 ».")
                                            .arg(*written)
                                            .arg(path));
        },
        QStringLiteral("Export Excel"));
    button->setEnabled(canWriteSpreadsheets());
}

void addImportCommand(RegisterWindow& window, const QString& caption, const QString& hint,
                      std::function<data::Dataset&()> target,
                      std::vector<data::ImportColumn> columns,
                      std::function<Status(const db::Row&)> beforeInsert)
{
    QPushButton* button = window.addCommand(
        caption,
        [&window, target, columns, beforeInsert] {
            if (Status s = requireCompany(window); !s) {
                vk::ui::showError(&window, s.error());
                return;
            }
            const QString file = window.descriptor().importFileName;
            const QString suggested =
                file.isEmpty() ? window.context().modelesExcel()
                               : window.context().modelesExcel() + QLatin1Char('/') + file;
            const QString path = chooseFile(&window, false, suggested);
            if (path.isEmpty())
                return;
            const int firstRow = window.descriptor().importFirstRow;
            auto rows = readSpreadsheet(path, firstRow);
            if (!rows) {
                vk::ui::showError(&window, rows.error());
                return;
            }
            data::Dataset& ds = target();
            auto imported = importRows(ds, columns, *rows, firstRow, beforeInsert);
            if (Status s = window.reopen(); !s)
                vk::ui::showError(&window, s.error());
            if (!imported)
                vk::ui::showError(&window, imported.error());
            else
                vk::ui::inform(&window,
                               QStringLiteral("%1 ligne(s) importée(s).").arg(*imported));
        },
        hint);
    button->setEnabled(canReadSpreadsheets());
}

void setStatementPrinter(StatementPrinter p) { printer() = std::move(p); }

std::function<void()> printMenuAction(RegisterWindow& window, const QStringList& entries)
{
    if (!printer())
        return {};
    return [&window, entries] {
        QMenu menu(&window);
        for (const QString& entry : entries)
            QObject::connect(menu.addAction(entry), &QAction::triggered, &window,
                             [&window, entry] { printer()(window, entry); });
        menu.exec(QCursor::pos());
    };
}

void lookUpThirdParty(EditWindow& editor, bool pick)
{
    lookUp(editor, QStringLiteral("CODE"), pick, findThirdParty,
           [&editor] { return reference::pickThirdParty(editor.context(), &editor); },
           copyThirdParty);
}

void lookUpEmployee(EditWindow& editor, bool pick)
{
    lookUp(editor, QStringLiteral("MATRICULE"), pick, findEmployee,
           [&editor] { return reference::pickEmployee(editor.context(), &editor); },
           copyEmployee);
}

void lookUpClientWithholdingType(EditWindow& editor, bool pick)
{
    lookUp(editor, QStringLiteral("TYPERETENUE"), pick, findWithholdingType,
           [&editor] { return reference::pickWithholdingType(editor.context(), &editor, 0); },
           copyTypeToClientWithholding);
}

void onDoubleClick(EditWindow& editor, const QString& column, std::function<void()> action)
{
    if (QWidget* w = editor.field(column))
        w->installEventFilter(new DoubleClick(editor, std::move(action)));
}

void pickOnDoubleClick(EditWindow& editor, vk::ui::RegisterRules& rules, const QString& column)
{
    onDoubleClick(editor, column, [&editor, &rules, column] { rules.pick(editor, column); });
}

Status requireCompany(RegisterWindow& window)
{
    if (window.companyCode().isEmpty() || window.exercise().isEmpty())
        return Error::of(QStringLiteral("Choisissez d'abord une société dans la liste des "
                                        "sociétés."));
    return {};
}

} // namespace vk::withholdings::ui
