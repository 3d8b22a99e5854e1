/*
 * Lets rows of a register's grid be inserted and edited in place. A private delegate limits text
 * editors to the column's declared length and routes Enter, Up and Escape from an open cell editor
 * to GridEditing. GridEditing then moves to the next visible column, saves the row through
 * finish(), or cancels it through abandon(). The grid stays read-only until add() or modify()
 * starts a dataset insert or edit and setEditable(true) turns on the model's editable cells and
 * the view's edit triggers; saving on the last column or abandoning turns them off again.
 * rowLeft() is consulted when the current row moves, so the row is saved before the dataset
 * follows.
 */
#include "grid_editing.h"

#include "dialogs.h"
#include "edit_window.h"
#include "register_model.h"
#include "register_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableView>

namespace vk::ui {

namespace {

// Cell editor keys go to the controller before the delegate's own handling, so that
// Enter, Up and Escape behave as in the rest of the grid.
class GridEditDelegate : public QStyledItemDelegate {
public:
    GridEditDelegate(GridEditing& editing, RegisterModel& model, QObject* parent)
        : QStyledItemDelegate(parent), m_editing(editing), m_model(model)
    {
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        // Only line edits get a limit; a length of 0 (non-text column, or a grid column the
        // dataset lacks) leaves the editor unlimited.
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            if (const int length = m_model.textLength(index.column()); length > 0)
                edit->setMaxLength(length);
        }
        // Remembered for eventFilter, which only receives the editor widget; mutable because
        // createEditor is const.
        m_column = index.column();
        return editor;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // These four keys are consumed here, so the editor never handles them itself.
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Up
                || key == Qt::Key_Escape) {
                // Except on Escape the text is committed first, so the model's setData has stored
                // it before the controller acts; Escape closes with RevertModelCache and stores
                // nothing.
                if (key != Qt::Key_Escape)
                    emit commitData(editor);
                emit closeEditor(editor, key == Qt::Key_Escape ? RevertModelCache : NoHint);
                // The controller is told after the commit and close, so it sees the stored value.
                m_editing.editorKeyPressed(key, m_column);
                return true;
            }
        }
        // Every other event, and keys other than the four, go to the base class handling.
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    GridEditing& m_editing;
    RegisterModel& m_model;
    mutable int m_column = 0;
};

} // namespace

GridEditing::GridEditing(RegisterWindow& window)
    : QObject(&window), m_window(window), m_grid(window.grid())
{
    // Inline editing makes the model show the row being inserted and the typed values of the row
    // in edit; the delegate is parented to the grid view.
    window.model()->setInlineEditing(true);
    m_grid->setItemDelegate(new GridEditDelegate(*this, *window.model(), m_grid));
    // Values the model could not store (unreadable number or date, dataset refusal) are shown as a
    // warning on the window.
    connect(window.model(), &RegisterModel::editRefused, &window,
            [&window](const QString& message) { warn(&window, message); });
}

int GridEditing::firstColumn() const { return nextColumn(-1); }

// Returns the first visible column after column, or -1 past the last; with columns [shown, hidden,
// shown], nextColumn(0) is 2 and nextColumn(2) is -1, and firstColumn starts from -1 to include
// column 0.
int GridEditing::nextColumn(int column) const
{
    const auto& columns = m_window.model()->gridColumns();
    for (int c = column + 1; c < int(columns.size()); ++c)
        if (!columns[size_t(c)].hidden)
            return c;
    return -1;
}

bool GridEditing::firstColumnBlank() const
{
    const auto& columns = m_window.model()->gridColumns();
    const int first = firstColumn();
    // Reads the dataset's current value, not the cell text; whitespace alone counts as blank, and
    // a grid with no visible column counts as blank.
    return first < 0 || m_window.dataset().value(columns[size_t(first)].column)
                            .toString().trimmed().isEmpty();
}

void GridEditing::setEditable(bool editable)
{
    m_editable = editable;
    m_window.model()->setCellsEditable(editable);
    m_grid->setEditTriggers(editable ? QAbstractItemView::AllEditTriggers
                                     : QAbstractItemView::NoEditTriggers);
}

void GridEditing::editCell(int row, int column)
{
    // A negative row or column (no row in edit, no visible column) does nothing.
    if (row < 0 || column < 0)
        return;
    const QModelIndex index = m_window.model()->index(row, column);
    m_grid->setFocus();
    // Setting the same index again would not change the current cell, so the editor is then opened
    // explicitly.
    if (m_grid->currentIndex() != index)
        m_grid->setCurrentIndex(index);  // opens the editor (current-changed trigger)
    else
        m_grid->edit(index);
}

void GridEditing::add()
{
    data::Dataset& ds = m_window.dataset();
    // A row already in edit must be saved first; if it is refused, no new row is started.
    if (ds.isEditing() && !finish())
        return;
    if (Status s = ds.insert(); !s) {
        showError(&m_window, s.error());
        return;
    }
    if (Status s = m_window.rules().prepareNewRow(m_window); !s) {
        // If the window's rules refuse the new row, the insert is cancelled so the dataset does
        // not stay in insert state.
        ds.cancel();
        showError(&m_window, s.error());
        return;
    }
    setEditable(true);
    editCell(m_window.model()->editingRow(), firstColumn());
}

void GridEditing::modify()
{
    data::Dataset& ds = m_window.dataset();
    // Without a current row there is nothing to edit.
    if (ds.current() < 0)
        return;
    if (Status s = ds.edit(); !s) {
        showError(&m_window, s.error());
        return;
    }
    setEditable(true);
    editCell(m_window.model()->editingRow(), firstColumn());
}

bool GridEditing::finish()
{
    data::Dataset& ds = m_window.dataset();
    if (!ds.isEditing())
        return true;
    // A cell still open keeps what was typed in it.
    QWidget* focused = QApplication::focusWidget();
    // Only a widget whose parent is the grid's viewport is taken as an open cell editor.
    if (focused && focused->parentWidget() == m_grid->viewport())
        emit m_grid->itemDelegate()->commitData(focused);
    if (ds.state() == data::Dataset::State::Insert && firstColumnBlank()) {
        ds.cancel();  // a new row left without its code is dropped, not refused
        return true;
    }
    // False when the save is refused; the row then stays in edit.
    return saveRow(&m_window, ds);
}

void GridEditing::abandon()
{
    // Cancels whatever state the dataset is in, and focus returns to the grid so later keys reach
    // it.
    m_window.dataset().cancel();
    setEditable(false);
    m_grid->setFocus();
}

// False leaves the key to the grid's own handling.
bool GridEditing::keyPressed(int key, int column)
{
    data::Dataset& ds = m_window.dataset();
    switch (key) {
    case Qt::Key_Escape:
        // Escape acts only when a row is in edit or the grid is editable.
        if (!ds.isEditing() && !m_editable)
            return false;
        abandon();
        return true;
    case Qt::Key_Up:
        // Up abandons only a row in edit whose first visible column is blank; otherwise the grid
        // moves up as usual.
        if (ds.isEditing() && firstColumnBlank()) {
            abandon();
            return true;
        }
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        if (!m_editable)
            return false;
        const int row = m_grid->currentIndex().row();
        const int next = nextColumn(column);
        // A later visible column exists: open it in the same row.
        if (next >= 0) {
            editCell(row, next);
            return true;
        }
        // On the last column, a row not yet in edit is put in edit first so finish() has a row to
        // save.
        if (!ds.isEditing()) {
            if (Status s = ds.edit(); !s) {
                showError(&m_window, s.error());
                return true;
            }
        }
        if (!finish())
            return true;  // refused: the row stays in edit, the grid editable
        setEditable(false);
        // After the save, the first visible column of the dataset's current row, converted to its
        // model row, becomes current.
        m_grid->setCurrentIndex(
            m_window.model()->index(m_window.model()->toModelRow(ds.current()), firstColumn()));
        m_grid->setFocus();
        return true;
    }
    default:
        return false;
    }
}

void GridEditing::editorKeyPressed(int key, int column)
{
    // Handled keys stop here; only an unhandled Up goes on, since the editor consumed the key the
    // grid would have used to move. Row 0 stays put.
    if (keyPressed(key, column) || key != Qt::Key_Up)
        return;
    // The Up arrow leaves the cell for the row above, as it does in the grid.
    const QModelIndex current = m_grid->currentIndex();
    if (current.row() > 0)
        m_grid->setCurrentIndex(m_window.model()->index(current.row() - 1, current.column()));
}

bool GridEditing::rowLeft(int modelRow)
{
    RegisterModel* model = m_window.model();
    // Moving within the row in edit accepts the move without saving.
    if (modelRow == model->editingRow())
        return true;
    data::Dataset& ds = m_window.dataset();
    // A saved new row stays where it was shown, so the row reached keeps its number.
    if (!finish())
        return false;
    // Converted only after finish(), because saving or dropping the inserted row changes the
    // model's row numbering.
    ds.setCurrent(model->toDatasetRow(modelRow));
    // While the grid is editable the row reached goes straight into edit; if that is refused the
    // error is shown but the move still stands.
    if (m_editable) {
        if (Status s = ds.edit(); !s)
            showError(&m_window, s.error());
    }
    return true;
}

} // namespace vk::ui
