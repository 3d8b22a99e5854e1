/*
 * Implements DetailGrid, a QTableView over a RegisterModel whose current row follows the dataset
 * in both directions: the dataset's currentChanged moves the view through syncToDataset while
 * m_syncing is set, and the view's currentChanged moves the dataset unless a row is in edit.
 * In-place typing goes through the model's setData, which puts the dataset in edit and emits
 * editStarted, setting m_editingInPlace. The flag is cleared when the dataset leaves the Edit
 * state or a post succeeds. Enter saves such a row or else emits rowActivated, and Escape cancels
 * it.
 */
#include "detail_grid.h"

#include "dialogs.h"
#include "register_model.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace vk::ui {

namespace {

// A cell typed by choosing one of a list; the stored value is the choice's value.
class ChoiceDelegate : public QStyledItemDelegate {
public:
    // The choices are kept by value, so the caller's list may go away after setColumnChoices.
    ChoiceDelegate(std::vector<data::Choice> choices, QObject* parent)
        : QStyledItemDelegate(parent), m_choices(std::move(choices))
    {
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override
    {
        auto* combo = new QComboBox(parent);
        // Each item shows its label and carries its value as item data, which is what gets stored.
        for (const data::Choice& c : m_choices)
            combo->addItem(c.label, c.value);
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* combo = static_cast<QComboBox*>(editor);
        // Selects the item whose value equals the cell's trimmed edit text; a value not in the
        // list gives index -1, leaving no item selected.
        combo->setCurrentIndex(combo->findData(index.data(Qt::EditRole).toString().trimmed()));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override
    {
        auto* combo = static_cast<QComboBox*>(editor);
        // With no item selected the cell is left unchanged.
        if (combo->currentIndex() >= 0)
            model->setData(index, combo->currentData(), Qt::EditRole);
    }

private:
    std::vector<data::Choice> m_choices;
};

} // namespace

DetailGrid::DetailGrid(data::Dataset& dataset, std::vector<data::GridColumn> columns,
                       QWidget* parent)
    : QTableView(parent), m_dataset(dataset)
{
    // The model is parented to the grid and lives as long as it.
    m_model = new RegisterModel(dataset, std::move(columns), this);
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells stay read-only until setEditableInPlace(true).
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setVisible(false);
    // Row height is the font height plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QFont titleFont = horizontalHeader()->font();
    titleFont.setBold(true);
    const QFontMetrics titles(titleFont);
    for (int i = 0; i < m_model->columnCount(); ++i) {
        const data::GridColumn* c = m_model->gridColumn(i);
        setColumnHidden(i, c->hidden);
        // Wide enough for its content and for its title.
        const int title = titles.horizontalAdvance(c->title) + 16;
        // The width is the larger of title and content: a title 60 pixels wide gives 76, and a
        // column of 8 characters with an average width of 7 gives 56, so the column gets 76.
        setColumnWidth(i, std::max(title, fontMetrics().averageCharWidth() * c->width));
    }
    connect(this, &QTableView::doubleClicked, this, [this] { emit rowActivated(); });
    connect(this, &QTableView::clicked, this,
            [this](const QModelIndex& index) {
                if (const data::GridColumn* c = m_model->gridColumn(index.column()))
                    emit columnFocused(c->column);
            });
    connect(&m_dataset, &data::Dataset::currentChanged, this, [this] { syncToDataset(); });
    // Any state other than Edit, after a post, a cancel or a close, ends in-place editing, so the
    // flag never outlives the dataset's edit.
    connect(&m_dataset, &data::Dataset::stateChanged, this, [this](data::Dataset::State s) {
        if (s != data::Dataset::State::Edit)
            m_editingInPlace = false;
    });
    // A typed value the model refuses is shown as a warning; the cell keeps its old value.
    connect(m_model, &RegisterModel::editRefused, this,
            [this](const QString& message) { warn(this, message); });
}

void DetailGrid::setEditableInPlace(bool editable)
{
    m_model->setEditable(editable);
    // Editing opens on a double click, the edit key or any typed key, so typing on a cell replaces
    // its content.
    setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                   | QAbstractItemView::AnyKeyPressed
                             : QAbstractItemView::NoEditTriggers);
    // The editStarted connection is made once however often editing is switched on; when editing
    // is off the model starts no edits, so it stays silent.
    if (editable && !m_trackingEdits) {
        m_trackingEdits = true;
        connect(m_model, &RegisterModel::editStarted, this, [this] { m_editingInPlace = true; });
    }
}

void DetailGrid::setColumnChoices(const QString& column, const std::vector<data::Choice>& choices)
{
    // Columns match without regard to case; each matching column gets a new delegate parented to
    // the grid.
    for (int i = 0; i < m_model->columnCount(); ++i)
        if (m_model->gridColumn(i)->column.compare(column, Qt::CaseInsensitive) == 0)
            setItemDelegateForColumn(i, new ChoiceDelegate(choices, this));
}

void DetailGrid::setColumnReadOnly(const QString& column)
{
    m_model->setColumnReadOnly(column, true);
}

QString DetailGrid::currentColumnName() const
{
    // With no current index the column is -1, gridColumn returns null and the name is empty.
    const data::GridColumn* c = m_model->gridColumn(currentIndex().column());
    return c ? c->column : QString();
}

bool DetailGrid::saveEditedRow()
{
    // Nothing typed here counts as saved, including a row put in edit by an edit window, which
    // this grid leaves alone.
    if (!m_editingInPlace || m_dataset.state() != data::Dataset::State::Edit)
        return true;
    // A refused post is shown and the flag stays set, so the row remains in edit for correction.
    if (Status s = m_dataset.post(); !s) {
        showError(this, s.error());
        return false;
    }
    m_editingInPlace = false;
    return true;
}

void DetailGrid::keyPressEvent(QKeyEvent* event)
{
    // Every key reports the current column, so listeners follow the user even without a column
    // change.
    if (!currentColumnName().isEmpty())
        emit columnFocused(currentColumnName());
    // Enter is handled here only when no cell editor is open; inside an open editor it is left to
    // the editor.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && state() != QAbstractItemView::EditingState) {
        if (m_editingInPlace)
            saveEditedRow();
        else
            emit rowActivated();
        return;
    }
    // Escape cancels only a row typed in place; otherwise it goes to the view as usual.
    if (event->key() == Qt::Key_Escape && m_editingInPlace) {
        m_dataset.cancel();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DetailGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // Moves made by syncToDataset are ignored, so following the dataset never sets it again.
    if (m_syncing || !current.isValid())
        return;
    // The column is reported only when it changed, so moving within a column stays quiet.
    if (const data::GridColumn* c = m_model->gridColumn(current.column());
        c && current.column() != previous.column())
        emit columnFocused(c->column);
    if (current.row() == m_dataset.current())
        return;
    // Leaving a row typed in place saves it; a refused save keeps the grid on it.
    if (m_editingInPlace && !saveEditedRow()) {
        // The view is put back on the row still being edited.
        syncToDataset();
        return;
    }
    if (m_dataset.isEditing()) {
        // Rows edited elsewhere keep the dataset where it is; the view returns to the dataset's
        // row.
        syncToDataset();  // a row in an edit window stays current
        return;
    }
    m_dataset.setCurrent(current.row());
}

void DetailGrid::syncToDataset()
{
    // A row out of range, such as -1 with no current row, or a view already on the row, is left
    // alone; the column is kept, or 0 when the view has no current index.
    const int row = m_dataset.current();
    if (row < 0 || row >= m_model->rowCount() || currentIndex().row() == row)
        return;
    m_syncing = true;
    setCurrentIndex(m_model->index(row, std::max(0, currentIndex().column())));
    m_syncing = false;
}

} // namespace vk::ui
