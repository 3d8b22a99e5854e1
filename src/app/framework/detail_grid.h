#pragma once

#include "dataset.h"
#include "table_descriptor.h"

#include <QWidget>

#include <vector>

class QLabel;
class QTableView;

namespace vk::ui {

class RegisterModel;

// A grid over a detail dataset inside a window (the lines of a declaration, the operations of
// a line). The grid and the dataset share their current row; while the dataset edits a row,
// that row stays current. Double click or Enter on a row is activated(), the focus coming into
// the grid is entered(), and the dataset's current row is currentRowChanged().
class DetailGrid : public QWidget {
    Q_OBJECT
public:
    DetailGrid(data::Dataset& dataset, std::vector<data::GridColumn> columns,
               const QString& title = QString(), QWidget* parent = nullptr);

    data::Dataset& dataset() { return m_dataset; }
    QTableView* view() const { return m_view; }
    RegisterModel* model() const { return m_model; }
    QLabel* titleLabel() const { return m_title; }

signals:
    void activated();
    void entered();
    void currentRowChanged(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncToDataset();

    data::Dataset& m_dataset;
    QLabel* m_title = nullptr;
    QTableView* m_view = nullptr;
    RegisterModel* m_model = nullptr;
};

} // namespace vk::ui
