#pragma once

#include "app_context.h"
#include "dataset.h"
#include "table_descriptor.h"

#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QGroupBox;
class QHBoxLayout;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace vk::ui {

class RegisterRules;

// Edit window of one row, laid out from the descriptor's form fields and bound to the
// dataset's row being inserted or edited. Enter goes to the next field, the Up arrow to
// the previous one, F10 accepts, F4 (or Alt+Down) opens a field's pick-list. "OK" accepts and
// closes, "Annuler" (or Escape) cancels and closes, "fermer" closes; closing saves the row
// when accepted and abandons it otherwise. A save the database refuses keeps the window open
// with the row still in edit. The fields scroll; the buttons below them stay in view.
class EditWindow : public QWidget {
    Q_OBJECT
public:
    EditWindow(AppContext& context, data::Dataset& dataset, const data::TableDescriptor& descriptor,
               RegisterRules* rules, QWidget* parent = nullptr);
    ~EditWindow() override;

    AppContext& context() { return m_context; }
    data::Dataset& dataset() { return m_dataset; }
    const data::TableDescriptor& descriptor() const { return m_descriptor; }

    QWidget* field(const QString& column) const;
    QVariant value(const QString& column) const { return m_dataset.value(column); }
    // Writes a value into the row (rules use it for computed amounts).
    Status setValue(const QString& column, const QVariant& value);
    void setFieldReadOnly(const QString& column, bool readOnly);
    bool isFieldReadOnly(const QString& column) const;
    // Area above the fields for a register's own texts (company identity, frames).
    QVBoxLayout* headerArea() const { return m_header; }
    // Area below the fields, above the buttons, for a window's own grids of detail rows;
    // once it holds something it takes the spare height.
    QVBoxLayout* detailArea() const { return m_detail; }
    // The row holding a field that has a picker and its button, where a window adds its own
    // widgets (a looked-up label); nullptr for other fields.
    QHBoxLayout* fieldRow(const QString& column) const;
    // Takes the box of a field group out of the form so that the window places it itself.
    QGroupBox* takeGroupBox(const QString& group);
    // The standard buttons by name ("OK", "Annuler", "fermer"), to relabel or hide them.
    QPushButton* button(const QString& name) const;
    // A button of the window's own, before the standard ones.
    QPushButton* addButton(const QString& caption, std::function<void()> action);
    // What a double click on the field does instead of opening its picker (a lookup of the
    // code typed, which opens the pick-list only when the code is unknown).
    void setDoubleClickAction(const QString& column, std::function<void()> action);

    void setCloseOnF10(bool close) { m_closeOnF10 = close; }
    // The field focused when the window opens; default: the first one in tab order.
    void setFirstFocus(const QString& column) { m_firstFocus = column; }
    bool isAccepted() const { return m_accepted; }
    void setAccepted(bool accepted) { m_accepted = accepted; }
    void focusFirstField();
    // Writes what the focused field holds into the row, as leaving it would.
    bool commitFocusedField();

protected:
    // Saves the row through saveRow() (a row changed elsewhere is overwritten or reloaded, as
    // the user says) and keeps it in edit, the fields showing it as stored. False when it is
    // not back in edit: the user has been told, or goes on typing; a row deleted elsewhere and
    // reloaded is gone, and the window closes.
    bool saveAndKeepEditing();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Binding {
        const data::FormField* field = nullptr;
        QString dataColumn;  // the dataset column (the field name without "#n")
        QWidget* widget = nullptr;
        QHBoxLayout* row = nullptr;  // picker fields only
        QToolButton* pickButton = nullptr;
        bool readOnly = false;
    };

    void buildUi();
    QWidget* createWidget(const data::FormField& field);
    void load(const QString& column);
    void loadAll();  // every box, from the row as the dataset holds it
    bool commit(const QString& column);
    void fieldLeft(const QString& column);
    void moveFocus(QWidget* from, int step);
    const Binding* bindingOf(const QObject* widget) const;

    AppContext& m_context;
    data::Dataset& m_dataset;
    data::TableDescriptor m_descriptor;
    RegisterRules* m_rules;
    std::map<QString, Binding> m_bindings;  // by upper-case field name
    std::vector<QWidget*> m_order;          // tab order
    QVBoxLayout* m_header = nullptr;
    QString m_firstFocus;
    QVBoxLayout* m_detail = nullptr;
    QHBoxLayout* m_buttons = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QHBoxLayout* m_groupsRow = nullptr;
    std::map<QString, QGroupBox*> m_groups;
    std::map<QString, std::function<void()>> m_doubleClickActions;  // by upper-case field
    bool m_accepted = false;
    bool m_closeOnF10 = false;
    QString m_committing;  // field being written from its box
};

} // namespace vk::ui
