/*
 * Ties a QTableView over a RegisterModel to a shared dataset. Moves in the view become setCurrent
 * calls on the dataset through rowReached, and the dataset's own moves bring the view back through
 * syncToDataset. In-place editing goes through delegates that call beginEditInPlace before any
 * cell editor opens; that call puts the dataset row in edit and sets m_editingInPlace. Leaving the
 * row, pressing Enter or calling saveEditedRow saves it, and Escape cancels it. The event filter
 * on the view turns its focus and key events into the widget's signals.
 */
#include "detail_grid.h"

#include "dialogs.h"
#include "register_model.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <functional>

namespace vk::ui {

namespace {

// A cell typed in place: its row is put in edit before the cell editor opens, and stays
// as it is when that is refused.
class InPlaceDelegate : public QStyledItemDelegate {
public:
    InPlaceDelegate(std::function<bool(int)> beginRow, QObject* parent)
        : QStyledItemDelegate(parent), m_beginRow(std::move(beginRow))
    {
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        // Returning null makes the view open no editor, so a refused row keeps its shown value.
        return m_beginRow(index.row()) ? QStyledItemDelegate::createEditor(parent, option, index)
                                       : nullptr;
    }

protected:
    std::function<bool(int)> m_beginRow;  // model row; false: no editing
};

// A cell typed by choosing one of a list; the stored value is the choice's value.
class ChoiceDelegate : public InPlaceDelegate {
public:
    ChoiceDelegate(std::vector<data::Choice> choices, std::function<bool(int)> beginRow,
                   QObject* parent)
        : InPlaceDelegate(std::move(beginRow), parent), m_choices(std::move(choices))
    {
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override
    {
        // The same gate as the base class: the row must enter edit before the combo opens.
        if (!m_beginRow(index.row()))
            return nullptr;
        auto* combo = new QComboBox(parent);
        for (const data::Choice& c : m_choices)
            combo->addItem(c.label, c.value);
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* combo = static_cast<QComboBox*>(editor);
        // The stored value is trimmed before lookup because stored values may carry trailing
        // spaces. A value not in the list gives index -1, and the combo then shows no choice.
        combo->setCurrentIndex(combo->findData(index.data(Qt::EditRole).toString().trimmed()));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override
    {
        auto* combo = static_cast<QComboBox*>(editor);
        // With no choice selected, the model's value is left unchanged.
        if (combo->currentIndex() >= 0)
            model->setData(index, combo->currentData(), Qt::EditRole);
    }

private:
    std::vector<data::Choice> m_choices;
};

} // namespace

DetailGrid::DetailGrid(data::Dataset& dataset, std::vector<data::GridColumn> columns,
                       const QString& title, QWidget* parent)
    : QWidget(parent), m_dataset(dataset)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel(title, this);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_title->setStyleSheet(QStringLiteral("color: #000080;"));
    // An empty title hides the label, so the grid takes the whole height.
    m_title->setVisible(!title.isEmpty());
    layout->addWidget(m_title);

    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("grid"));
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells start read-only; setEditableInPlace turns on the key triggers.
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->setVisible(false);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_model = new RegisterModel(m_dataset, columns, this);
    m_view->setModel(m_model);
    // Wide enough for the title (headers are bold) and for the width asked in characters.
    QFont headerFont = m_view->horizontalHeader()->font();
    headerFont.setBold(true);
    const QFontMetrics header(headerFont);
    for (size_t i = 0; i < columns.size(); ++i) {
        m_view->setColumnHidden(int(i), columns[i].hidden);
        // Widths are given in characters and default to 8. For example, 12 characters at an
        // average width of 7 px gives 84 px, unless the bold title plus 16 px is wider.
        const int chars = columns[i].width > 0 ? columns[i].width : 8;
        m_view->setColumnWidth(int(i),
                               std::max(header.horizontalAdvance(columns[i].title) + 16,
                                        m_view->fontMetrics().averageCharWidth() * chars));
    }
    // The filter sees the view's focus and key events; see eventFilter.
    m_view->installEventFilter(this);
    layout->addWidget(m_view, 1);

    // No edit trigger includes double click, so a double click always opens the row, even in an
    // editable grid.
    connect(m_view, &QTableView::doubleClicked, this, [this] { emit activated(); });
    connect(m_view, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (const data::GridColumn* c = m_model->gridColumn(index.column()))
            emit columnFocused(c->column);
    });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                if (!current.isValid())
                    return;
                // columnFocused fires only when the column changes. rowReached runs only when the
                // row changes, and it decides whether the dataset follows.
                if (current.column() != previous.column())
                    if (const data::GridColumn* c = m_model->gridColumn(current.column()))
                        emit columnFocused(c->column);
                if (current.row() != previous.row())
                    rowReached(current.row());
            });
    // The dataset's own moves bring the view along and are passed on as currentRowChanged.
    connect(&m_dataset, &data::Dataset::currentChanged, this, [this](int row) {
        syncToDataset();
        emit currentRowChanged(row);
    });
    // Any state other than Edit clears the in-place flag, so a row saved or cancelled by other
    // code is no longer treated as typed here.
    connect(&m_dataset, &data::Dataset::stateChanged, this, [this](data::Dataset::State s) {
        if (s != data::Dataset::State::Edit)
            m_editingInPlace = false;
    });
}

void DetailGrid::setEditableInPlace(bool editable)
{
    // The row-gating delegate is set while cells are not yet editable; the model's refused edits
    // are then shown as warnings.
    if (editable && !m_model->cellsEditable()) {
        m_view->setItemDelegate(new InPlaceDelegate(
            [this](int modelRow) { return beginEditInPlace(modelRow); }, m_view));
        connect(m_model, &RegisterModel::editRefused, this,
                [this](const QString& message) { warn(this, message); });
    }
    m_model->setInlineEditing(editable);
    m_model->setCellsEditable(editable);
    // A double click opens the row (activated()); typing starts editing the cell.
    m_view->setEditTriggers(editable ? QAbstractItemView::EditKeyPressed
                                           | QAbstractItemView::AnyKeyPressed
                                     : QAbstractItemView::NoEditTriggers);
}

void DetailGrid::setColumnChoices(const QString& column, const std::vector<data::Choice>& choices)
{
    // Columns match the dataset column name without regard to case. Each match gets its own
    // ChoiceDelegate, owned by the view, which gates rows the same way.
    for (int i = 0; i < m_model->columnCount(); ++i)
        if (m_model->gridColumn(i)->column.compare(column, Qt::CaseInsensitive) == 0)
            m_view->setItemDelegateForColumn(
                i, new ChoiceDelegate(
                       choices, [this](int modelRow) { return beginEditInPlace(modelRow); },
                       m_view));
}

void DetailGrid::setColumnReadOnly(const QString& column)
{
    m_model->setColumnReadOnly(column, true);
}

QString DetailGrid::currentColumnName() const
{
    // When the current column has no grid column, the name is empty.
    const data::GridColumn* c = m_model->gridColumn(m_view->currentIndex().column());
    return c ? c->column : QString();
}

bool DetailGrid::saveEditedRow()
{
    // When no row is typed in place, or the dataset has already left Edit, there is nothing to
    // save and the call counts as a success.
    if (!m_editingInPlace || m_dataset.state() != data::Dataset::State::Edit)
        return true;
    // A refused save leaves the row in edit and the flag set, so the grid stays on that row.
    if (!saveRow(this, m_dataset))
        return false;
    m_editingInPlace = false;
    return true;
}

bool DetailGrid::beginEditInPlace(int modelRow)
{
    if (modelRow == m_model->editingRow())
        return true;  // the row in edit, here or in an edit window
    // Another row typed in place is saved first; one in an edit window stays alone in edit.
    if (m_dataset.isEditing() && (!m_editingInPlace || !saveEditedRow()))
        return false;
    // A model row with no dataset row (negative) cannot be edited.
    const int row = m_model->toDatasetRow(modelRow);
    if (row < 0)
        return false;
    // The row is made current first, so edit() applies to that row.
    m_dataset.setCurrent(row);
    // A failed edit is shown, no editor opens, and the flag stays false.
    if (Status s = m_dataset.edit(); !s) {
        showError(this, s.error());
        return false;
    }
    m_editingInPlace = true;
    return true;
}

void DetailGrid::rowReached(int modelRow)
{
    const int row = m_model->toDatasetRow(modelRow);
    // The row in edit, an unmapped row and the row already current are all skipped; this also
    // stops syncToDataset's own setCurrentIndex from looping back here.
    if (modelRow == m_model->editingRow() || row < 0 || row == m_dataset.current())
        return;
    // Leaving a row typed in place saves it; a refused save keeps the grid on it.
    if (m_editingInPlace && !saveEditedRow()) {
        syncToDataset();
        return;
    }
    if (m_dataset.isEditing()) {
        syncToDataset();  // the row being edited (in a window) stays current
        return;
    }
    m_dataset.setCurrent(row);
}

void DetailGrid::syncToDataset()
{
    // A row in edit takes precedence over the dataset's current row, so the view stays on it.
    int row = m_model->editingRow();
    if (row < 0)
        row = m_model->toModelRow(m_dataset.current());
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex current = m_view->currentIndex();
    // Returning here avoids a currentChanged signal that would re-enter rowReached.
    if (current.isValid() && current.row() == row)
        return;
    // The column is kept; with no current index (column -1) it starts at column 0.
    m_view->setCurrentIndex(m_model->index(row, std::max(0, current.column())));
}

bool DetailGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view) {
        // Focus given back when a message box or a window closes is not the user entering.
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                emit entered();
        }
        // Keys an open cell editor passes on are its own (Enter commits the cell).
        QWidget* focused = QApplication::focusWidget();
        const bool fromEditor = focused && m_view->viewport()->isAncestorOf(focused);
        if (event->type() == QEvent::KeyPress && !fromEditor) {
            if (const QString column = currentColumnName(); !column.isEmpty())
                emit columnFocused(column);
            auto* key = static_cast<QKeyEvent*>(event);
            // Enter is always consumed. It saves the row typed in place, where a refusal keeps it
            // in edit; otherwise it opens the row as activated().
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                if (m_editingInPlace)
                    saveEditedRow();
                else
                    emit activated();
                return true;
            }
            if (key->key() == Qt::Key_Escape && m_editingInPlace) {
                // cancel() takes the dataset out of Edit, and the stateChanged connection then
                // clears m_editingInPlace.
                m_dataset.cancel();
                return true;
            }
        }
    }
    // Every other event reaches the view as usual.
    return QWidget::eventFilter(watched, event);
}

} // namespace vk::ui
