/*
 * Helpers the monthly declaration windows share. They relabel an edit window's commands, add a
 * lookup label that follows a code field, and make plain command buttons. alreadyTold() and
 * showFailure() work as a pair: an error marked cancelled is one for which no dialog is shown.
 */
#include "window_support.h"

#include "dialogs.h"
#include "spreadsheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace vk::monthly {

Error alreadyTold()
{
    // Built as a cancelled error so that showFailure(), which skips cancelled errors, says nothing
    // about it.
    return imports::cancelledError(QStringLiteral("Enregistrement non effectué."));
}

void showFailure(QWidget* parent, const Status& status)
{
    if (!status && !status.error().cancelled)
        ui::showError(parent, status.error());
}

void useValidateCommands(ui::EditWindow& window, const QString& closeCaption)
{
    // Each button is found by object name and simply skipped when the window has none.
    if (auto* ok = window.findChild<QPushButton*>(QStringLiteral("OK"))) {
        ok->setText(QStringLiteral("&Valider"));
        ok->setObjectName(QStringLiteral("Valider"));
    }
    if (auto* cancel = window.findChild<QPushButton*>(QStringLiteral("Annuler")))
        cancel->hide();
    if (auto* close = window.findChild<QPushButton*>(QStringLiteral("fermer"))) {
        close->setText(QStringLiteral("&") + closeCaption);
        close->setObjectName(closeCaption);
        // Abandons even after a refused "Valider" (which left the window marked accepted).
        close->disconnect();
        QObject::connect(close, &QPushButton::clicked, &window, [&window] {
            window.setAccepted(false);
            ui::closeWindow(&window);
        });
    }
}

QLabel* addLookupLabel(ui::EditWindow& window, const QString& column, const QString& sql)
{
    QHBoxLayout* row = window.fieldRow(column);
    auto* label = new QLabel(&window);
    label->setObjectName(QStringLiteral("lookup_") + column);
    label->setMinimumWidth(220);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // long labels: cut
    label->setStyleSheet(QStringLiteral("color: #000080;"));
    if (row)
        row->addWidget(label, 2);
    if (QWidget* box = window.field(column))
        box->setMinimumWidth(110);
    data::Dataset& ds = window.dataset();
    const db::Database db = ds.database();
    // The database handle is copied into the lambda while the dataset is referenced. Each refresh
    // runs one scalar query, and the label is the connections' context object, so they end with
    // it.
    auto refresh = [label, &ds, db, column, sql] {
        const QString code = ds.value(column).toString().trimmed();
        QString text;
        if (!code.isEmpty()) {
            auto found = db.scalar(sql, {{QStringLiteral("code"), code}});
            // A failed lookup shows an empty label, just as an empty code does.
            text = found ? found->toString().trimmed() : QString();
        }
        label->setText(text);
        label->setToolTip(text);
    };
    refresh();
    QObject::connect(&ds, &data::Dataset::valueChanged, label,
                     [refresh, column](const QString& changed) {
                         // Column names are compared without regard to case, so a change reported
                         // as "codepays" refreshes the label of "CODEPAYS".
                         if (changed.compare(column, Qt::CaseInsensitive) == 0)
                             refresh();
                     });
    QObject::connect(&ds, &data::Dataset::currentChanged, label, [refresh] { refresh(); });
    return label;
}

QPushButton* commandButton(QWidget* parent, const QString& caption, std::function<void()> action)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(caption);
    // Not auto-default, so pressing Enter in a field does not trigger the window's own buttons.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, parent, std::move(action));
    return button;
}

} // namespace vk::monthly
