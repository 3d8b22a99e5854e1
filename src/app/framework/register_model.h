#pragma once

#include "dataset.h"
#include "table_descriptor.h"

#include <QAbstractTableModel>

#include <vector>

namespace vk::ui {

// Grid model over a dataset: rows come as the view scrolls (lazy fetching), values are
// formatted by kind, the sorted column is painted silver and the others pale cyan.
// An editable model writes typed cells into the dataset's row (put in edit); the row being
// edited shows its values as typed until it is saved.
class RegisterModel : public QAbstractTableModel {
    Q_OBJECT
public:
    RegisterModel(data::Dataset& dataset, std::vector<data::GridColumn> columns,
                  QObject* parent = nullptr);

    const std::vector<data::GridColumn>& gridColumns() const { return m_columns; }
    void setSortedColumn(int column);
    int sortedColumn() const { return m_sorted; }
    void setEditable(bool editable) { m_editable = editable; }
    void setColumnReadOnly(const QString& column, bool readOnly);
    const data::GridColumn* gridColumn(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // A typed cell that could not be read, or a row that could not be put in edit.
    void editRefused(const QString& message);
    // A typed cell put the dataset's row in edit.
    void editStarted();

private:
    QVariant cellValue(int row, int column) const;

    data::Dataset& m_dataset;
    std::vector<data::GridColumn> m_columns;
    std::vector<int> m_datasetColumn;  // grid column -> dataset column
    int m_sorted = -1;
    bool m_editable = false;
    QStringList m_readOnly;
    void mapColumns();
};

} // namespace vk::ui
