/*
 * Offers two ways to pick values. chooseRow shows a register list in a modal dialog and returns
 * the chosen row's columns. A table of named pickers lets edit-window buttons run registered
 * functions. ChooseRules ties the list to the dialog: activating a row copies it into the caller's
 * optional and accepts, closing the list rejects. When a hook has been set with setChooseHook, it
 * answers instead of the dialog.
 */
#include "pickers.h"

#include "edit_window.h"
#include "register_window.h"

#include <QDialog>
#include <QHash>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vk::ui {

namespace {

// Function-local statics, created on first use and shared by every call.
ChooseHook& chooseHook()
{
    static ChooseHook hook;
    return hook;
}

QHash<QString, Picker>& pickerTable()
{
    static QHash<QString, Picker> table;
    return table;
}

// Double click or Enter chooses the current row and closes the list.
class ChooseRules : public RegisterRules {
public:
    explicit ChooseRules(QDialog& dialog, std::optional<QVariantMap>& chosen)
        : m_dialog(dialog), m_chosen(chosen)
    {
    }
    void activated(RegisterWindow& window) override
    {
        data::Dataset& ds = window.dataset();
        // With no current row, activation does nothing and the dialog stays open.
        if (ds.current() < 0)
            return;
        QVariantMap row;
        // Every dataset column is copied by name, not only those shown in the grid.
        for (const auto& c : ds.columns())
            row.insert(c.name, ds.value(c.name));
        m_chosen = row;
        m_dialog.accept();
    }
    bool closing(RegisterWindow&) override
    {
        // Closing the list rejects the dialog, leaving chosen empty; false is what the window
        // receives.
        m_dialog.reject();
        return false;
    }

private:
    QDialog& m_dialog;
    std::optional<QVariantMap>& m_chosen;
};

} // namespace

void setChooseHook(ChooseHook hook) { chooseHook() = std::move(hook); }

std::optional<QVariantMap> chooseRow(AppContext& context, const data::TableDescriptor& list,
                                     const QVariantMap& params, QWidget* parent)
{
    return chooseRow(context, list, params, parent, {});
}

std::optional<QVariantMap> chooseRow(AppContext& context, const data::TableDescriptor& list,
                                     const QVariantMap& params, QWidget* parent,
                                     const ChooseSetup& setup)
{
    // A set hook answers without any window, and setup is not run.
    if (chooseHook())
        return chooseHook()(list, params);
    QDialog dialog(parent);
    dialog.setWindowTitle(list.caption);
    dialog.setObjectName(list.objectName);
    dialog.resize(900, 560);
    // Filled by ChooseRules through a reference; it outlives the window because exec() blocks
    // until the dialog ends.
    std::optional<QVariantMap> chosen;
    RegisterWindow::Options options;
    options.standardCommands = false;
    options.params = params;
    auto* window = new RegisterWindow(context, list, std::make_unique<ChooseRules>(dialog, chosen),
                                      options, &dialog);
    // The window is owned by the dialog and destroyed with it when this function returns.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(window);
    window->searchBox()->setFocus();
    if (setup)
        setup(*window);
    dialog.exec();
    return chosen;
}

void registerPicker(const QString& name, Picker picker)
{
    pickerTable().insert(name, std::move(picker));
}

bool runPicker(const QString& nameAndArgument, EditWindow& editor, const QString& column)
{
    // With "a:b:c" the name is "a" and the argument "b:c"; without a colon the argument is empty.
    const QString name = nameAndArgument.section(u':', 0, 0);
    const QString argument = nameAndArgument.section(u':', 1);
    auto it = pickerTable().constFind(name);
    // An unknown name calls nothing and returns false.
    if (it == pickerTable().constEnd())
        return false;
    it.value()(editor, column, argument);
    return true;
}

} // namespace vk::ui
