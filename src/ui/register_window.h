#pragma once

#include "app_context.h"
#include "background_task.h"
#include "dataset.h"
#include "table_descriptor.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QTabWidget;
class QVBoxLayout;

namespace vk::ui {

class EditWindow;
class GridEditing;
class RegisterModel;
class RegisterWindow;

// What one register does beyond its descriptor. Defaults give the common behaviour;
// a register overrides only what is its own.
class RegisterRules {
public:
    virtual ~RegisterRules() = default;
    // Called once the window is built: extra commands, dataset hooks, panels.
    virtual void install(RegisterWindow& window);
    virtual void add(RegisterWindow& window);
    virtual void modify(RegisterWindow& window);
    virtual void remove(RegisterWindow& window);
    // Double click or Enter on the grid.
    virtual void activated(RegisterWindow& window) { modify(window); }
    // "Fermer": return false to keep the window open.
    virtual bool closing(RegisterWindow& window);
    // After a row is appended and its table rules ran.
    virtual Status prepareNewRow(RegisterWindow& window);
    // The window editing the current row; default: the generic edit window.
    virtual EditWindow* createEditor(RegisterWindow& window);
    // A field of an edit window was left (amount computations).
    virtual void fieldLeft(EditWindow& editor, const QString& column);
    // A picker button of an edit window was pressed; default: the registered picker.
    virtual void pick(EditWindow& editor, const QString& column);
    // The edit window was built: set read-only boxes, extra labels.
    virtual void editorReady(EditWindow& editor);
    // The edit window closed (saved or not).
    virtual void editorClosed(RegisterWindow& window);
    virtual bool editorMaximized() const { return false; }
    // "Imprimer": an empty function leaves the command disabled.
    virtual std::function<void()> printAction(RegisterWindow& window);
};

// A list window over one table: banner, search box, lazily fetched grid sorted and
// filtered in SQL, totals, command buttons and the same commands in a pop-up menu.
class RegisterWindow : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool standardCommands = true;  // Ajouter, Modifier, Supprimer (and Imprimer)
        bool printCommand = true;
        QVariantMap params;            // extra parameters of the descriptor's statement
        bool editInGrid = false;       // rows are added and changed in the grid itself
    };

    RegisterWindow(AppContext& context, data::TableDescriptor descriptor,
                   std::unique_ptr<RegisterRules> rules = nullptr, QWidget* parent = nullptr);
    RegisterWindow(AppContext& context, data::TableDescriptor descriptor,
                   std::unique_ptr<RegisterRules> rules, const Options& options,
                   QWidget* parent = nullptr);
    ~RegisterWindow() override;

    AppContext& context() { return m_context; }
    const data::TableDescriptor& descriptor() const { return m_descriptor; }
    data::Dataset& dataset() { return *m_dataset; }
    RegisterRules& rules() { return *m_rules; }
    QTableView* grid() const { return m_grid; }
    QLineEdit* searchBox() const { return m_search; }
    QLabel* searchLabel() const { return m_searchLabel; }
    RegisterModel* model() const { return m_model; }
    // Company code and exercise captured when the window opened.
    const QString& companyCode() const { return m_code; }
    const QString& exercise() const { return m_exercise; }

    // Reopens the rows with the current order and search.
    Status reopen();
    void sortByColumn(int gridColumn);
    void setSearchText(const QString& text);
    const QString& searchColumn() const { return m_searchColumn; }
    // The WHERE clause and parameters of the rows shown (scope and search).
    QString shownRowsCondition() const;
    QVariantMap shownRowsParams() const;
    // Starts computing the totals on a worker (an error shows when it ends).
    Status refreshTotals();
    // A total as shown, once the totals being computed are in.
    QString totalText(int index);
    bool totalsRunning() const { return m_totalsTask != nullptr; }

    // Extra command: a button before "Fermer" and, when inMenu, a pop-up menu item.
    QPushButton* addCommand(const QString& caption, std::function<void()> action,
                            const QString& hint = QString(), bool inMenu = false);
    QPushButton* commandButton(const QString& caption) const;
    // Pop-up menu item alone (a command whose button has another caption, "Fermer").
    QAction* addMenuItem(const QString& caption, std::function<void()> action);
    QMenu* popupMenu() const { return m_menu; }
    void setBodyVisible(bool visible);  // grid, search and buttons (company choice hides them)
    // A box of the register's own below the grid (hidden tools, a second list), or beside
    // it on the right.
    void addPanel(QWidget* panel);
    void addSidePanel(QWidget* panel);
    // Puts the grid, its panels and buttons on a first tab titled mainTitle and returns
    // the tabs, so that the register can add pages of its own; the search stays above.
    QTabWidget* tabs(const QString& mainTitle);
    GridEditing* gridEditing() const { return m_gridEditing; }

    // Default command behaviour, for rules that extend rather than replace it.
    void defaultAdd();
    void defaultModify();
    void defaultRemove();
    void openEditor();
    EditWindow* editor() const { return m_editor; }

signals:
    void editorClosed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Reopens the rows only (the order or the search changed, not the rows of the scope).
    Status openRows();
    void buildUi(const Options& options);
    void syncGridToDataset();
    void showCurrentRowInPlace();
    QString composeSql() const;

    AppContext& m_context;
    data::TableDescriptor m_descriptor;
    std::unique_ptr<RegisterRules> m_rules;
    std::unique_ptr<data::Dataset> m_dataset;
    RegisterModel* m_model = nullptr;
    QString m_code;
    QString m_exercise;
    QString m_order;
    QString m_searchColumn;
    QString m_searchText;
    bool m_totalsPending = false;  // computed after the first screen
    QPointer<BackgroundTask> m_totalsTask;

    QLabel* m_banner = nullptr;
    QLabel* m_searchLabel = nullptr;
    QLineEdit* m_search = nullptr;
    QTableView* m_grid = nullptr;
    QWidget* m_body = nullptr;
    QWidget* m_main = nullptr;  // grid, panels, totals and buttons
    QVBoxLayout* m_mainLayout = nullptr;
    QHBoxLayout* m_gridRow = nullptr;  // the grid and the side panels
    int m_panels = 0;
    QTabWidget* m_tabs = nullptr;
    GridEditing* m_gridEditing = nullptr;
    QGridLayout* m_totalsLayout = nullptr;
    std::vector<QLabel*> m_totalValues;
    QHBoxLayout* m_buttons = nullptr;
    QPushButton* m_close = nullptr;
    QMenu* m_menu = nullptr;
    QPointer<EditWindow> m_editor;
};

// Commands every register gets from a library above the framework (the history of the
// selected row): run once a window is built, before its own rules install theirs.
using RegisterExtension = std::function<void(RegisterWindow&)>;
void addRegisterExtension(RegisterExtension extension);

} // namespace vk::ui
