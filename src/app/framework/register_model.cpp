/*
 * Implements RegisterModel, a flat table model over the rows of a data::Dataset that turns each
 * dataset signal into the matching model signal, so views follow reopened, appended, inserted,
 * removed and changed rows. m_datasetColumn maps each grid column to its dataset column index, or
 * -1 when the dataset lacks it, and is rebuilt on reopen. Cells are shown through displayText;
 * when editable, typed text is parsed with parseTyped and written into the dataset's edit buffer,
 * setData itself putting the dataset into Edit and emitting editStarted, or editRefused with a
 * French message. A sorted column, if set, is painted silver and the others pale cyan.
 */
#include "register_model.h"

#include "value_text.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace vk::ui {

namespace {
// Background of the sorted column; every other column gets kPaleCyan while a sort is set.
const QColor kSilver(192, 192, 192);
const QColor kPaleCyan(244, 255, 255);
} // namespace

RegisterModel::RegisterModel(data::Dataset& dataset, std::vector<data::GridColumn> columns,
                             QObject* parent)
    : QAbstractTableModel(parent), m_dataset(dataset), m_columns(std::move(columns))
{
    // Must run before any cell is read, since cellValue and flags index m_datasetColumn by grid
    // column.
    mapColumns();
    // A reopen may change the dataset's columns, so the mapping is rebuilt inside a model reset.
    connect(&m_dataset, &data::Dataset::reopened, this, [this] {
        beginResetModel();
        mapColumns();
        endResetModel();
    });
    connect(&m_dataset, &data::Dataset::rowsAppended, this, [this](int first, int last) {
        beginInsertRows({}, first, last);
        endInsertRows();
    });
    connect(&m_dataset, &data::Dataset::rowInserted, this, [this](int row) {
        beginInsertRows({}, row, row);
        endInsertRows();
    });
    connect(&m_dataset, &data::Dataset::rowRemoved, this, [this](int row) {
        beginRemoveRows({}, row, row);
        endRemoveRows();
    });
    connect(&m_dataset, &data::Dataset::rowChanged, this, [this](int row) {
        // A changed row repaints all its columns.
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    // The row in edit shows the values being typed (here or in an edit window).
    auto refreshCurrent = [this] {
        // Refreshes the current row only when it is within the rows shown.
        const int row = m_dataset.current();
        if (row >= 0 && row < rowCount())
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    };
    connect(&m_dataset, &data::Dataset::valueChanged, this, refreshCurrent);
    connect(&m_dataset, &data::Dataset::stateChanged, this,
            [this, refreshCurrent](data::Dataset::State state) {
                // Any active state change repaints the current row, which may now show or stop
                // showing an edit buffer.
                if (state != data::Dataset::State::Inactive) {
                    refreshCurrent();
                    return;
                }
                // Closed (or about to be reopened): its rows are gone.
                beginResetModel();
                endResetModel();
            });
}

const data::GridColumn* RegisterModel::gridColumn(int column) const
{
    // Out-of-range columns, including -1 from an invalid index, give null, which callers test.
    return column >= 0 && column < columnCount() ? &m_columns[size_t(column)] : nullptr;
}

void RegisterModel::setColumnReadOnly(const QString& column, bool readOnly)
{
    // Kept upper-case so matching ignores case; removing first keeps one entry per column, so
    // marking "Qte" twice leaves a single "QTE".
    m_readOnly.removeAll(column.toUpper());
    if (readOnly)
        m_readOnly << column.toUpper();
}

QVariant RegisterModel::cellValue(int row, int column) const
{
    // A grid column the dataset lacks has -1 here; such cells are empty and never editable.
    const int source = m_datasetColumn[size_t(column)];
    if (source < 0)
        return {};
    // A row being inserted is not in the list yet: only an edited row shows its buffer.
    if (m_dataset.state() == data::Dataset::State::Edit && row == m_dataset.current())
        return m_dataset.value(m_columns[size_t(column)].column);
    // Other rows, and every row during an insert, show the values as stored in the dataset at the
    // mapped index.
    return m_dataset.rowAt(row)[size_t(source)];
}

Qt::ItemFlags RegisterModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Editable only when editing is on, the column exists in the dataset and it isn't marked
    // read-only.
    if (m_editable && index.isValid() && m_datasetColumn[size_t(index.column())] >= 0
        && !m_readOnly.contains(m_columns[size_t(index.column())].column.toUpper()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool RegisterModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!m_editable || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // Rows are never typed in place while a new row is being inserted.
    if (m_dataset.state() == data::Dataset::State::Insert)
        return false;
    // A second row can't be typed until the first one is saved.
    if (m_dataset.isEditing() && m_dataset.current() != index.row())
        return false;  // the other row is saved first (by the view)
    const data::GridColumn& column = m_columns[size_t(index.column())];
    QVariant stored = value;
    // Only text is parsed by the column's kind; values of other types, such as a choice delegate's
    // item data, are stored as they come.
    if (value.typeId() == QMetaType::QString) {
        std::optional<QVariant> typed = parseTyped(value.toString(), column.kind);
        if (!typed) {
            emit editRefused(QStringLiteral("« %1 » n'est pas une valeur valide pour « %2 ».")
                                 .arg(value.toString(), column.title));
            return false;
        }
        stored = *typed;
    }
    // The first typed cell makes its row current and puts it in edit; editStarted tells the grid
    // the edit is its own.
    if (!m_dataset.isEditing()) {
        m_dataset.setCurrent(index.row());
        if (Status s = m_dataset.edit(); !s) {
            emit editRefused(s.error().message);
            return false;
        }
        emit editStarted();
    }
    // A value the dataset refuses is reported; the row stays in edit.
    if (Status s = m_dataset.setValue(column.column, stored); !s) {
        emit editRefused(s.error().message);
        return false;
    }
    return true;
}

void RegisterModel::mapColumns()
{
    // Built in grid column order, one entry per grid column.
    m_datasetColumn.clear();
    for (const data::GridColumn& c : m_columns)
        m_datasetColumn.push_back(m_dataset.columnIndex(c.column));
}

void RegisterModel::setSortedColumn(int column)
{
    // Only backgrounds change, so views repaint without refetching other roles; -1 removes the
    // colouring.
    m_sorted = column;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::BackgroundRole});
}

int RegisterModel::rowCount(const QModelIndex& parent) const
{
    // Flat table: no row has children.
    return parent.isValid() ? 0 : m_dataset.rowCount();
}

int RegisterModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant RegisterModel::data(const QModelIndex& index, int role) const
{
    // Rows past the dataset's count return nothing.
    if (!index.isValid() || index.row() >= m_dataset.rowCount())
        return {};
    const data::GridColumn& column = m_columns[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return displayText(cellValue(index.row(), index.column()), column.kind);
    case Qt::EditRole:
        // Numbers and dates are edited as they are shown.
        return m_editable ? QVariant(displayText(cellValue(index.row(), index.column()),
                                                 column.kind))
                          : cellValue(index.row(), index.column());
    case Qt::TextAlignmentRole:
        // Numeric kinds are right-aligned, all others left-aligned.
        return isNumericKind(column.kind) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                          : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // With no sorted column the view's own background is kept.
        if (m_sorted < 0)
            return {};
        return QBrush(index.column() == m_sorted ? kSilver : kPaleCyan);
    default:
        return {};
    }
}

QVariant RegisterModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and out-of-range sections fall back to the default header data.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const data::GridColumn& column = m_columns[size_t(section)];
    switch (role) {
    case Qt::DisplayRole:
        return column.title;
    case Qt::ForegroundRole:
        // titleColor is a colour name or code read by QColor; empty means the default colour.
        return column.titleColor.isEmpty() ? QVariant() : QBrush(QColor(column.titleColor));
    case Qt::FontRole: {
        // Only bold titles get a font; others keep the header's font.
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
    return !parent.isValid() && m_dataset.canFetchMore();
}

void RegisterModel::fetchMore(const QModelIndex& parent)
{
    // Asks the dataset for up to 256 more rows and discards the status; this method emits no
    // signal itself, so new rows reach views only through the dataset's own signals.
    if (!parent.isValid())
        (void)m_dataset.fetchMore(256);
}

} // namespace vk::ui
