#pragma once

#include "dataset.h"
#include "table_descriptor.h"

#include <QAbstractTableModel>

#include <vector>

namespace vk::ui {

// Grid model over a dataset: rows come as the view scrolls (lazy fetching), values are
// formatted by kind, the sorted column is painted silver and the others pale cyan.
class RegisterModel : public QAbstractTableModel {
    Q_OBJECT
public:
    RegisterModel(data::Dataset& dataset, std::vector<data::GridColumn> columns,
                  QObject* parent = nullptr);

    const std::vector<data::GridColumn>& gridColumns() const { return m_columns; }
    void setSortedColumn(int column);
    int sortedColumn() const { return m_sorted; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    data::Dataset& m_dataset;
    std::vector<data::GridColumn> m_columns;
    std::vector<int> m_datasetColumn;  // grid column -> dataset column
    int m_sorted = -1;
    int m_rowCount = 0;  // rows the views were told about
    void mapColumns();
};

} // namespace vk::ui
