#pragma once

#include "dataset.h"
#include "table_descriptor.h"

#include <QAbstractTableModel>

#include <vector>

namespace vk::ui {

// Grid model over a dataset: rows come as the view scrolls (lazy fetching), values are
// formatted by kind, the sorted column is painted silver and the others pale cyan.
// With in-grid editing on, the row being inserted shows as an extra row below the current
// one, the row in edit shows the values being typed (in the grid or in an edit window), and
// the cells of that row take typed values while the grid is editable (the grid puts a row
// in edit before its cells are typed).
class RegisterModel : public QAbstractTableModel {
    Q_OBJECT
public:
    RegisterModel(data::Dataset& dataset, std::vector<data::GridColumn> columns,
                  QObject* parent = nullptr);

    const std::vector<data::GridColumn>& gridColumns() const { return m_columns; }
    const data::GridColumn* gridColumn(int column) const;  // nullptr outside the grid
    void setSortedColumn(int column);
    int sortedColumn() const { return m_sorted; }

    void setInlineEditing(bool on) { m_inline = on; }
    void setCellsEditable(bool editable) { m_cellsEditable = editable; }
    bool cellsEditable() const { return m_cellsEditable; }
    // A column shown but never typed in the grid (a label derived from a code).
    void setColumnReadOnly(const QString& column, bool readOnly);
    // Model row being inserted or edited in the grid; -1 when none (or not in-grid).
    int editingRow() const;
    int toModelRow(int datasetRow) const;
    int toDatasetRow(int modelRow) const;  // -1 for the row being inserted
    // Declared length of a text column (0 for other kinds), for cell editors.
    int textLength(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    // A typed value could not be stored (unreadable number or date, refused value).
    void editRefused(const QString& message);

private:
    void stateChanged(data::Dataset::State state);
    void rowChangedAt(int modelRow);

    data::Dataset& m_dataset;
    std::vector<data::GridColumn> m_columns;
    std::vector<int> m_datasetColumn;  // grid column -> dataset column
    int m_sorted = -1;
    bool m_inline = false;
    bool m_cellsEditable = false;
    QStringList m_readOnlyColumns;  // upper case
    data::Dataset::State m_state = data::Dataset::State::Inactive;
    int m_insertRow = -1;       // model row of the row being inserted, -1 when none
    int m_countAtInsert = 0;    // dataset rows when the insertion began
    bool m_swallowInserted = false;  // the posted row already shows as the inserted one
    int m_rows = 0;  // dataset rows the view has been told of
    void mapColumns();
};

} // namespace vk::ui
