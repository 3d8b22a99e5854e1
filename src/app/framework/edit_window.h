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
class QSpacerItem;
class QVBoxLayout;

namespace vk::ui {

class RegisterRules;

// Edit window of one row, laid out from the descriptor's form fields and bound to the
// dataset's row being inserted or edited. Enter goes to the next field, the Up arrow to
// the previous one, F10 accepts. "OK" accepts and closes, "Annuler" cancels and closes,
// "fermer" closes; closing saves the row when accepted and abandons it otherwise. A save
// the database refuses keeps the window open with the row still in edit.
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
    // Area below the fields and their boxes, above the buttons (a grid of lines); once used,
    // it takes the spare height.
    QVBoxLayout* footerArea();
    // Takes the box of a field group out of the form so that the window places it itself.
    QGroupBox* takeGroupBox(const QString& group);
    // The standard buttons by name ("OK", "Annuler", "fermer"), to relabel or hide them.
    QPushButton* button(const QString& name) const;
    // A button of the window's own, before the standard ones.
    QPushButton* addButton(const QString& caption, std::function<void()> action);
    // The field that takes the focus when the window opens (default: the first one).
    void setFirstField(const QString& column) { m_firstField = column; }

    void setCloseOnF10(bool close) { m_closeOnF10 = close; }
    bool isAccepted() const { return m_accepted; }
    void setAccepted(bool accepted) { m_accepted = accepted; }
    void focusFirstField();
    // Writes what the focused field holds into the row, as leaving it would.
    bool commitFocusedField();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Binding {
        const data::FormField* field = nullptr;
        QWidget* widget = nullptr;
        bool readOnly = false;
    };

    void buildUi();
    QWidget* createWidget(const data::FormField& field);
    void load(const QString& column);
    bool commit(const QString& column);
    void fieldLeft(const QString& column);
    void moveFocus(QWidget* from, int step);
    const Binding* bindingOf(const QObject* widget) const;

    AppContext& m_context;
    data::Dataset& m_dataset;
    data::TableDescriptor m_descriptor;
    RegisterRules* m_rules;
    std::map<QString, Binding> m_bindings;  // by upper-case column
    std::vector<QWidget*> m_order;          // tab order
    QVBoxLayout* m_header = nullptr;
    QVBoxLayout* m_footer = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QSpacerItem* m_spare = nullptr;  // keeps the fields on top while the footer is empty
    QHBoxLayout* m_buttons = nullptr;
    QHBoxLayout* m_groupsRow = nullptr;
    std::map<QString, QGroupBox*> m_groups;
    QString m_firstField;
    bool m_accepted = false;
    bool m_closeOnF10 = false;
    bool m_loading = false;
};

} // namespace vk::ui
