#include "register_model.h"

#include "value_text.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace vk::ui {

namespace {
const QColor kSilver(192, 192, 192);
const QColor kPaleCyan(244, 255, 255);
} // namespace

RegisterModel::RegisterModel(data::Dataset& dataset, std::vector<data::GridColumn> columns,
                             QObject* parent)
    : QAbstractTableModel(parent), m_dataset(dataset), m_columns(std::move(columns))
{
    mapColumns();
    m_rowCount = m_dataset.rowCount();
    // The dataset signals a change once it is made; the model counts its rows itself so that
    // views see the count change between begin and end, as they expect.
    connect(&m_dataset, &data::Dataset::reopened, this, [this] {
        beginResetModel();
        mapColumns();
        m_rowCount = m_dataset.rowCount();
        endResetModel();
    });
    connect(&m_dataset, &data::Dataset::rowsAppended, this, [this](int first, int last) {
        if (first != m_rowCount)
            return;  // rows read while reopening: the reset that follows counts them
        beginInsertRows({}, first, last);
        m_rowCount = last + 1;
        endInsertRows();
    });
    connect(&m_dataset, &data::Dataset::rowInserted, this, [this](int row) {
        beginInsertRows({}, row, row);
        ++m_rowCount;
        endInsertRows();
    });
    connect(&m_dataset, &data::Dataset::rowRemoved, this, [this](int row) {
        beginRemoveRows({}, row, row);
        --m_rowCount;
        endRemoveRows();
    });
    connect(&m_dataset, &data::Dataset::rowChanged, this, [this](int row) {
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

void RegisterModel::mapColumns()
{
    m_datasetColumn.clear();
    for (const data::GridColumn& c : m_columns)
        m_datasetColumn.push_back(m_dataset.columnIndex(c.column));
}

void RegisterModel::setSortedColumn(int column)
{
    m_sorted = column;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::BackgroundRole});
}

int RegisterModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int RegisterModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant RegisterModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_dataset.rowCount())
        return {};
    const data::GridColumn& column = m_columns[size_t(index.column())];
    const int source = m_datasetColumn[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return source < 0 ? QVariant()
                          : displayText(m_dataset.rowAt(index.row())[size_t(source)],
                                        column.kind);
    case Qt::EditRole:
        return source < 0 ? QVariant() : m_dataset.rowAt(index.row())[size_t(source)];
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
    return !parent.isValid() && m_dataset.canFetchMore();
}

void RegisterModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid())
        (void)m_dataset.fetchMore(256);
}

} // namespace vk::ui
