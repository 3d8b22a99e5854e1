#pragma once

#include "app_context.h"

#include <QMainWindow>

#include <map>
#include <vector>

class QAction;
class QGroupBox;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;

namespace vk::app {

// The MDI frame: ribbon, main menu and quick-access toolbar built from the command map,
// the active company, the hidden script box, and the child windows.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(ui::AppContext& context, QWidget* parent = nullptr);

    ui::AppContext& context() { return m_context; }
    QMdiArea* mdiArea() const { return m_mdi; }
    QTabWidget* ribbon() const { return m_ribbon; }
    QLabel* activeCompanyLabel() const { return m_companyLabel; }
    QGroupBox* scriptBox() const { return m_scriptBox; }
    QPlainTextEdit* scriptEditor() const { return m_scriptEditor; }
    // Every ribbon button and menu item of a command.
    std::vector<QAction*> actionsOf(const QString& command) const;
    void runCommand(const QString& command);
    void addChild(QWidget* window, bool maximized);
    void showScriptBox();
    void runScript();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildRibbon();
    void buildMenus();
    void buildToolbar();
    QWidget* buildHeader();
    QAction* commandAction(const QString& caption, const QString& command);
    void refreshAvailability();
    void openCalculator();
    void keepInside(QMdiSubWindow* sub);  // moves a child window wholly into the area

    ui::AppContext& m_context;
    QMdiArea* m_mdi = nullptr;
    QTabWidget* m_ribbon = nullptr;
    QLabel* m_companyLabel = nullptr;
    QGroupBox* m_scriptBox = nullptr;
    QWidget* m_notes = nullptr;  // the red reminders, replaced by the script box when shown
    QPlainTextEdit* m_scriptEditor = nullptr;
    std::multimap<QString, QAction*> m_actions;  // command -> its entries
    bool m_closing = false;
};

} // namespace vk::app
