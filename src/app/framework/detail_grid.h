#pragma once

#include "dataset.h"
#include "table_descriptor.h"

#include <QTableView>

#include <map>
#include <vector>

namespace vk::ui {

class RegisterModel;

// The grid of a master/detail window: the rows of a detail dataset (the lines of the row the
// window edits), kept in step with the dataset's current row. It may let cells be typed in
// place, with a list of choices for some columns; a row edited in place is saved when the
// grid moves to another row or saveEditedRow() is called.
class DetailGrid : public QTableView {
    Q_OBJECT
public:
    DetailGrid(data::Dataset& dataset, std::vector<data::GridColumn> columns,
               QWidget* parent = nullptr);

    data::Dataset& dataset() { return m_dataset; }
    RegisterModel* registerModel() const { return m_model; }
    void setEditableInPlace(bool editable);
    void setColumnChoices(const QString& column, const std::vector<data::Choice>& choices);
    void setColumnReadOnly(const QString& column);
    // Saves the row typed in place, if any; a refusal is shown and leaves it in edit.
    bool saveEditedRow();
    bool isEditingInPlace() const { return m_editingInPlace; }
    QString currentColumnName() const;

signals:
    // The cell the user is on changed column, was clicked or got a key.
    void columnFocused(const QString& column);
    void rowActivated();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void syncToDataset();

    data::Dataset& m_dataset;
    RegisterModel* m_model = nullptr;
    bool m_editingInPlace = false;
    bool m_syncing = false;
    bool m_trackingEdits = false;
};

} // namespace vk::ui
