/*
 * Presents a dataset as a table for Qt views, counting only rows already announced to the view
 * and, with inline editing on, adding one model row for the row being inserted. Dataset signals
 * drive the row count: reopened resets the model, rowsAppended, rowInserted and rowRemoved insert
 * or remove rows, and stateChanged adds, keeps or drops the inserted row. toModelRow and
 * toDatasetRow convert between the two numberings around that row, so dataset indexes pass through
 * them. Cells of the row in edit read the dataset's current values, and setData parses display
 * text back to typed values before storing it.
 */
#include "register_model.h"

#include "value_text.h"

#include <QBrush>
#include <QColor>
#include <QFont>

#include <algorithm>

namespace vk::ui {

namespace {
// Background of the sorted column; kPaleCyan paints every other column once a sort is set.
const QColor kSilver(192, 192, 192);
const QColor kPaleCyan(244, 255, 255);
} // namespace

RegisterModel::RegisterModel(data::Dataset& dataset, std::vector<data::GridColumn> columns,
                             QObject* parent)
    : QAbstractTableModel(parent), m_dataset(dataset), m_columns(std::move(columns))
{
    mapColumns();
    m_state = m_dataset.state();
    m_rows = m_dataset.rowCount();
    // The view learns of rows only through these signals: rowCount() answers with the rows
    // announced so far, so the view never meets a row before it is told of it (opening
    // fetches its first rows before it says it reopened).
    connect(&m_dataset, &data::Dataset::reopened, this, [this] {
        beginResetModel();
        m_insertRow = -1;
        m_swallowInserted = false;
        mapColumns();
        m_rows = m_dataset.rowCount();
        endResetModel();
    });
    connect(&m_dataset, &data::Dataset::rowsAppended, this, [this](int, int) {
        // The signal's arguments are ignored; the range runs from the rows announced to the
        // dataset's count, e.g. m_rows 256 and count 512 insert model rows toModelRow(256) to
        // toModelRow(511). Nothing happens if the count did not grow.
        const int count = m_dataset.rowCount();
        if (count <= m_rows)
            return;
        beginInsertRows({}, toModelRow(m_rows), toModelRow(count - 1));
        m_rows = count;
        endInsertRows();
    });
    connect(&m_dataset, &data::Dataset::rowInserted, this, [this](int row) {
        // Set by stateChanged when a saved insert was already counted, so that row is not inserted
        // twice.
        if (m_swallowInserted) {
            m_swallowInserted = false;  // counted when the typed row became the stored one
            return;
        }
        beginInsertRows({}, toModelRow(row), toModelRow(row));
        ++m_rows;
        endInsertRows();
    });
    connect(&m_dataset, &data::Dataset::rowRemoved, this, [this](int row) {
        beginRemoveRows({}, toModelRow(row), toModelRow(row));
        --m_rows;
        endRemoveRows();
    });
    connect(&m_dataset, &data::Dataset::rowChanged, this,
            [this](int row) { rowChangedAt(toModelRow(row)); });
    connect(&m_dataset, &data::Dataset::stateChanged, this, &RegisterModel::stateChanged);
    // Each typed value repaints the row in edit; with inline editing off nothing is repainted
    // here.
    connect(&m_dataset, &data::Dataset::valueChanged, this, [this] {
        if (m_inline)
            rowChangedAt(editingRow());
    });
}

// A negative entry marks a grid column the dataset lacks: it shows empty and is never editable.
void RegisterModel::mapColumns()
{
    m_datasetColumn.clear();
    for (const data::GridColumn& c : m_columns)
        m_datasetColumn.push_back(m_dataset.columnIndex(c.column));
}

const data::GridColumn* RegisterModel::gridColumn(int column) const
{
    return column >= 0 && column < columnCount() ? &m_columns[size_t(column)] : nullptr;
}

void RegisterModel::setColumnReadOnly(const QString& column, bool readOnly)
{
    // Names are stored upper case so they compare without case; removing first keeps one entry per
    // name.
    m_readOnlyColumns.removeAll(column.toUpper());
    if (readOnly)
        m_readOnlyColumns << column.toUpper();
}

void RegisterModel::rowChangedAt(int modelRow)
{
    // Out-of-range rows, including -1 from editingRow, are ignored.
    if (modelRow >= 0 && modelRow < rowCount())
        emit dataChanged(index(modelRow, 0), index(modelRow, columnCount() - 1));
}

void RegisterModel::stateChanged(data::Dataset::State state)
{
    using State = data::Dataset::State;
    const State before = m_state;
    m_state = state;
    // Closing the dataset resets the model whether or not inline editing is on.
    if (state == State::Inactive) {
        if (m_rows > 0 || m_insertRow >= 0) {
            beginResetModel();  // closed: its rows are gone
            m_rows = 0;
            m_insertRow = -1;
            m_swallowInserted = false;
            endResetModel();
        }
        return;
    }
    if (!m_inline)
        return;
    if (state == State::Insert) {
        // Where the dataset will place the row once it is saved.
        const int at = m_dataset.current() < 0 ? 0 : m_dataset.current() + 1;
        beginInsertRows({}, at, at);
        m_insertRow = at;
        m_countAtInsert = m_dataset.rowCount();
        endInsertRows();
        return;
    }
    if (before == State::Insert && m_insertRow >= 0) {
        const int at = m_insertRow;
        // More rows than at the start means the row was stored: the inserted row becomes the
        // stored one by counting it and repainting, and the next rowInserted is swallowed.
        // Otherwise the inserted row is removed.
        if (m_dataset.rowCount() > m_countAtInsert) {
            // Saved: the stored row now sits where the new one was shown.
            m_insertRow = -1;
            ++m_rows;
            m_swallowInserted = true;
            rowChangedAt(at);
        } else {
            beginRemoveRows({}, at, at);
            m_insertRow = -1;
            endRemoveRows();
        }
        return;
    }
    // Entering or leaving edit repaints the current row, switching it between typed and stored
    // values.
    if (before == State::Edit || state == State::Edit)
        rowChangedAt(toModelRow(m_dataset.current()));
}

int RegisterModel::editingRow() const
{
    if (!m_inline)
        return -1;
    if (m_insertRow >= 0)
        return m_insertRow;
    // With no inserted row the numberings agree, so the dataset's current index is the model row.
    return m_dataset.state() == data::Dataset::State::Edit ? m_dataset.current() : -1;
}

int RegisterModel::toModelRow(int datasetRow) const
{
    // With the inserted row at 5: dataset row 4 stays 4 and dataset row 5 becomes 6; toDatasetRow
    // maps 6 back to 5 and 5 to -1.
    return m_insertRow >= 0 && datasetRow >= m_insertRow ? datasetRow + 1 : datasetRow;
}

int RegisterModel::toDatasetRow(int modelRow) const
{
    if (m_insertRow < 0 || modelRow < m_insertRow)
        return modelRow;
    return modelRow == m_insertRow ? -1 : modelRow - 1;
}

int RegisterModel::textLength(int column) const
{
    // Zero for out-of-range columns, columns the dataset lacks and non-text kinds; the delegate
    // treats zero as no limit.
    if (column < 0 || column >= columnCount())
        return 0;
    const int source = m_datasetColumn[size_t(column)];
    if (source < 0 || size_t(source) >= m_dataset.columns().size())
        return 0;
    const db::ColumnInfo& info = m_dataset.columns()[size_t(source)];
    return info.isText() ? info.charLength() : 0;
}

void RegisterModel::setSortedColumn(int column)
{
    m_sorted = column;
    // Only the background role changes when the sorted column moves.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::BackgroundRole});
}

int RegisterModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // The smaller count keeps rows out of the view until announced and never beyond what the
    // dataset holds; one is added for the inserted row.
    return std::min(m_rows, m_dataset.rowCount()) + (m_insertRow >= 0 ? 1 : 0);
}

int RegisterModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant RegisterModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const data::GridColumn& column = m_columns[size_t(index.column())];
    const int source = m_datasetColumn[size_t(index.column())];
    auto value = [&]() -> QVariant {
        if (source < 0)
            return {};
        // The row in edit shows the dataset's current values; other rows read fetched data, and
        // the inserted row converts to -1 and shows empty.
        if (index.row() == editingRow())
            return m_dataset.value(column.column);  // what is being typed
        const int row = toDatasetRow(index.row());
        return row < 0 ? QVariant() : m_dataset.rowAt(row)[size_t(source)];
    };
    switch (role) {
    case Qt::DisplayRole:
        return displayText(value(), column.kind);
    case Qt::EditRole:
        // Typed cells are edited as they are shown ("1 234.500", "15/03/2025").
        return m_cellsEditable ? QVariant(displayText(value(), column.kind)) : value();
    case Qt::TextAlignmentRole:
        return isNumericKind(column.kind) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                          : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        if (m_sorted < 0)
            return {};
        return QBrush(index.column() == m_sorted ? kSilver : kPaleCyan);
    default:
        return {};
    }
}

QVariant RegisterModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const data::GridColumn& column = m_columns[size_t(section)];
    switch (role) {
    case Qt::DisplayRole:
        return column.title;
    case Qt::ForegroundRole:
        // An empty titleColor leaves the default colour.
        return column.titleColor.isEmpty() ? QVariant() : QBrush(QColor(column.titleColor));
    case Qt::FontRole: {
        if (!column.bold)
            return {};
        QFont f;
        f.setBold(true);
        return f;
    }
    default:
        return {};
    }
}

bool RegisterModel::canFetchMore(const QModelIndex& parent) const
{
    // Rows fetched during an insertion would land below the row being typed.
    return !parent.isValid() && m_insertRow < 0 && m_dataset.canFetchMore();
}

void RegisterModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid() && m_insertRow < 0)
        (void)m_dataset.fetchMore(256);
}

Qt::ItemFlags RegisterModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Editable only with inline editing and cells editable, on a column the dataset has and not
    // marked read-only.
    if (m_inline && m_cellsEditable && index.isValid()
        && m_datasetColumn[size_t(index.column())] >= 0
        && !m_readOnlyColumns.contains(m_columns[size_t(index.column())].column.toUpper()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool RegisterModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only the row in edit takes values; a cell of another row returns false even when editable.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)
        || index.row() != editingRow())
        return false;
    const data::GridColumn& column = m_columns[size_t(index.column())];
    QVariant stored = value;
    // Non-text values skip parsing and are stored as given.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        // A number or date left as shown keeps its stored value: the display rounds.
        if (column.kind != data::FieldKind::Text && column.kind != data::FieldKind::Memo
            && text == displayText(m_dataset.value(column.column), column.kind))
            return true;
        // Unreadable text is refused with a message worded for dates on Date columns and for
        // numbers otherwise, and the dataset keeps its value.
        std::optional<QVariant> typed = parseTyped(text, column.kind);
        if (!typed) {
            emit editRefused(
                column.kind == data::FieldKind::Date
                    ? QStringLiteral("« %1 » n'est pas une date valide (JJ/MM/AAAA).").arg(text)
                    : QStringLiteral("« %1 » n'est pas un nombre valide.").arg(text));
            return false;
        }
        stored = *typed;
    }
    if (Status s = m_dataset.setValue(column.column, stored); !s) {
        // The dataset's own refusal message is passed on, and false keeps the editor's value
        // unstored.
        emit editRefused(s.error().message);
        return false;
    }
    return true;
}

} // namespace vk::ui
