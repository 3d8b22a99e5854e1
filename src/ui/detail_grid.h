#pragma once

#include "dataset.h"
#include "table_descriptor.h"

#include <QWidget>

#include <vector>

class QLabel;
class QTableView;

namespace vk::ui {

class RegisterModel;

// A grid over a detail dataset inside a window (the lines of a declaration or of a
// certificate, the operations of a line). The grid and the dataset share their current row;
// while the dataset edits a row, that row stays current. Double click or Enter on a row is
// activated(), the focus coming into the grid is entered(), the dataset's current row is
// currentRowChanged() and the column the user is on is columnFocused().
// A grid made editable in place takes typed cells (a list of choices for some columns): a
// cell editor opening puts its row in edit, and that row is saved when the grid leaves it,
// on Enter or by saveEditedRow(); Escape abandons it.
class DetailGrid : public QWidget {
    Q_OBJECT
public:
    DetailGrid(data::Dataset& dataset, std::vector<data::GridColumn> columns,
               const QString& title = QString(), QWidget* parent = nullptr);

    data::Dataset& dataset() { return m_dataset; }
    QTableView* view() const { return m_view; }
    RegisterModel* model() const { return m_model; }
    QLabel* titleLabel() const { return m_title; }

    void setEditableInPlace(bool editable);
    void setColumnChoices(const QString& column, const std::vector<data::Choice>& choices);
    void setColumnReadOnly(const QString& column);
    // Saves the row typed in place, if any; a refusal is shown and leaves it in edit.
    bool saveEditedRow();
    bool isEditingInPlace() const { return m_editingInPlace; }
    QString currentColumnName() const;

signals:
    void activated();
    void entered();
    void currentRowChanged(int row);
    // The cell the user is on changed column, was clicked or got a key.
    void columnFocused(const QString& column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool beginEditInPlace(int modelRow);
    void rowReached(int modelRow);
    void syncToDataset();

    data::Dataset& m_dataset;
    QLabel* m_title = nullptr;
    QTableView* m_view = nullptr;
    RegisterModel* m_model = nullptr;
    bool m_editingInPlace = false;
};

} // namespace vk::ui
