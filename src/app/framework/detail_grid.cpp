#include "detail_grid.h"

#include "register_model.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace vk::ui {

DetailGrid::DetailGrid(data::Dataset& dataset, std::vector<data::GridColumn> columns,
                       const QString& title, QWidget* parent)
    : QWidget(parent), m_dataset(dataset)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel(title, this);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_title->setStyleSheet(QStringLiteral("color: #000080;"));
    m_title->setVisible(!title.isEmpty());
    layout->addWidget(m_title);

    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("grid"));
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->setVisible(false);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_model = new RegisterModel(m_dataset, columns, this);
    m_view->setModel(m_model);
    // Wide enough for the title (headers are bold) and for the width asked in characters.
    QFont headerFont = m_view->horizontalHeader()->font();
    headerFont.setBold(true);
    const QFontMetrics header(headerFont);
    for (size_t i = 0; i < columns.size(); ++i) {
        m_view->setColumnHidden(int(i), columns[i].hidden);
        const int chars = columns[i].width > 0 ? columns[i].width : 8;
        m_view->setColumnWidth(int(i),
                               std::max(header.horizontalAdvance(columns[i].title) + 16,
                                        m_view->fontMetrics().averageCharWidth() * chars));
    }
    m_view->installEventFilter(this);
    layout->addWidget(m_view, 1);

    connect(m_view, &QTableView::doubleClicked, this, [this] { emit activated(); });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!current.isValid() || current.row() == m_dataset.current())
                    return;
                if (m_dataset.isEditing()) {
                    syncToDataset();  // the row being edited stays current
                    return;
                }
                m_dataset.setCurrent(current.row());
            });
    connect(&m_dataset, &data::Dataset::currentChanged, this, [this](int row) {
        syncToDataset();
        emit currentRowChanged(row);
    });
}

void DetailGrid::syncToDataset()
{
    const int row = m_dataset.current();
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex current = m_view->currentIndex();
    if (current.isValid() && current.row() == row)
        return;
    m_view->setCurrentIndex(m_model->index(row, std::max(0, current.column())));
}

bool DetailGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view) {
        // Focus given back when a message box or a window closes is not the user entering.
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                emit entered();
        }
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                emit activated();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vk::ui
