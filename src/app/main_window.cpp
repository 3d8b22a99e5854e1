/*
 * Builds the main window: a menu bar, a quick-access toolbar, and a header holding the emblem, the
 * ribbon of command pages, the active company and a script box, over an MDI area that hosts every
 * opened window. Menus, ribbon and toolbar all make their actions through commandAction. That
 * stores each action under its command name, so refreshAvailability can enable or disable them
 * whenever the command handlers change. The AppContext's window host is addChild, which sizes,
 * places and tracks subwindows. keepInside and closeEvent then keep them inside the area and close
 * them latest first.
 */
#include "main_window.h"

#include "command_map.h"
#include "commands.h"
#include "dialogs.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace vk::app {

namespace {

// The program's emblem, drawn rather than shipped as a file.
QPixmap emblem(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0, 70, 140));
    p.setPen(Qt::NoPen);
    // The rounded square is inset by 2 pixels and its corner radius is a sixth of the size. For 64
    // that gives a 60 by 60 square with radius about 10.7 and a letter 38 pixels high.
    p.drawRoundedRect(QRectF(2, 2, size - 4, size - 4), size / 6.0, size / 6.0);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(size * 3 / 5);
    p.setFont(f);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("V"));
    return pixmap;
}

// Long captions go on two lines under their icon instead of being cut.
QString twoLines(const QString& caption)
{
    // Captions up to 20 characters stay on one line.
    if (caption.size() <= 20)
        return caption;
    qsizetype best = -1;
    // Keeps the space nearest the middle. A tie keeps the earlier space, because only a strictly
    // smaller distance replaces it. Example: "Déclaration employeur annuelle" has 30 characters
    // and a middle at 15; the spaces at 11 and 21 lie 4 and 6 away, giving "Déclaration\nemployeur
    // annuelle".
    for (qsizetype i = 0; i < caption.size(); ++i)
        if (caption[i] == u' ' && (best < 0 || qAbs(i - caption.size() / 2) < qAbs(best - caption.size() / 2)))
            best = i;
    // A long caption with no space is left whole.
    if (best < 0)
        return caption;
    return caption.left(best) + u'\n' + caption.mid(best + 1);
}

QIcon iconFor(const QString& command, QStyle* style)
{
    // The specific names come before the general case-insensitive "Tfrm" prefix; checked after it,
    // they would all get the folder icon.
    if (command.startsWith(QLatin1String("TFrmAnnexe"), Qt::CaseInsensitive))
        return style->standardIcon(QStyle::SP_FileDialogContentsView);
    if (command == QLatin1String("TFrmgenerationdeclaration"))
        return style->standardIcon(QStyle::SP_DialogSaveButton);
    if (command == QLatin1String("TFrmTableaurecap"))
        return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    if (command == QLatin1String("ExecuterScript"))
        return style->standardIcon(QStyle::SP_CommandLink);
    if (command.startsWith(QLatin1String("Tfrm"), Qt::CaseInsensitive))
        return style->standardIcon(QStyle::SP_DirIcon);
    return style->standardIcon(QStyle::SP_FileIcon);
}

} // namespace

MainWindow::MainWindow(ui::AppContext& context, QWidget* parent)
    : QMainWindow(parent), m_context(context)
{
    setObjectName(QStringLiteral("TFrmmain"));
    setWindowTitle(QStringLiteral("Veskaro 2023"));
    setWindowIcon(QIcon(emblem(64)));
    // Menus and toolbar are built before the header, which builds the ribbon. All three fill
    // m_actions before refreshAvailability runs at the end.
    buildMenus();
    buildToolbar();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(buildHeader());
    m_mdi = new QMdiArea(central);
    m_mdi->setObjectName(QStringLiteral("mdi"));
    m_mdi->setBackground(QColor(220, 228, 240));
    layout->addWidget(m_mdi, 1);
    setCentralWidget(central);

    // Windows the context is asked to show become subwindows of the MDI area through addChild.
    m_context.setWindowHost([this](QWidget* w, bool maximized) { addChild(w, maximized); });
    connect(&m_context, &ui::AppContext::activeCompanyChanged, this,
            [this] {
                m_companyLabel->setText(m_context.activeCompany().label());
                m_companyLabel->setToolTip(m_companyLabel->text());
            });
    connect(&ui::CommandHandlers::instance(), &ui::CommandHandlers::changed, this,
            &MainWindow::refreshAvailability);
    refreshAvailability();
}

QWidget* MainWindow::buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);

    auto* brand = new QVBoxLayout;
    auto* picture = new QLabel(header);
    picture->setPixmap(emblem(56));
    auto* banner = new QLabel(QStringLiteral("Orvane Veskaro 2023"), header);
    banner->setObjectName(QStringLiteral("banner"));
    QFont bannerFont = banner->font();
    bannerFont.setBold(true);
    bannerFont.setPointSizeF(bannerFont.pointSizeF() * 1.3);
    banner->setFont(bannerFont);
    banner->setStyleSheet(QStringLiteral("color: #00468c;"));
    brand->addWidget(picture, 0, Qt::AlignHCenter);
    brand->addWidget(banner);
    row->addLayout(brand);

    auto* middle = new QVBoxLayout;
    // buildRibbon sets m_ribbon, which the next line adds to the layout.
    buildRibbon();
    middle->addWidget(m_ribbon);
    auto* companyRow = new QHBoxLayout;
    companyRow->addWidget(new QLabel(QStringLiteral("Société Active"), header));
    // A placeholder shown until activeCompanyChanged sets the real label.
    m_companyLabel = new QLabel(QStringLiteral("Societeactive"), header);
    m_companyLabel->setObjectName(QStringLiteral("activeCompany"));
    QFont companyFont = m_companyLabel->font();
    companyFont.setBold(true);
    companyFont.setPointSizeF(companyFont.pointSizeF() * 1.4);
    m_companyLabel->setFont(companyFont);
    m_companyLabel->setStyleSheet(QStringLiteral("color: blue;"));
    // A long company name is cut on a small screen rather than widening the window.
    m_companyLabel->setMinimumWidth(200);
    companyRow->addWidget(m_companyLabel, 1);
    middle->addLayout(companyRow);
    row->addLayout(middle, 1);

    m_notes = new QWidget(header);
    auto* notes = new QVBoxLayout(m_notes);
    notes->setContentsMargins(0, 0, 0, 0);
    const QStringList texts = {
        QStringLiteral("* La Catégorie du conrtibuable doit être différente de E"),
        QStringLiteral("* Numéro de l'établissement secondaire du contribuable doit "
                       "obligatoirement être égal à 000"),
        QStringLiteral("Pour les Types Identifiants\nMatricule Fiscal"),
    };
    for (const QString& text : texts) {
        auto* note = new QLabel(text, header);
        note->setStyleSheet(QStringLiteral("color: red;"));
        note->setWordWrap(true);
        note->setMaximumWidth(260);
        notes->addWidget(note);
    }
    notes->addStretch(1);
    row->addWidget(m_notes);

    m_scriptBox = new QGroupBox(QStringLiteral("Exécuter Un Script"), header);
    m_scriptBox->setObjectName(QStringLiteral("scriptBox"));
    auto* box = new QVBoxLayout(m_scriptBox);
    m_scriptEditor = new QPlainTextEdit(m_scriptBox);
    m_scriptEditor->setObjectName(QStringLiteral("script"));
    box->addWidget(m_scriptEditor);
    auto* buttons = new QHBoxLayout;
    auto* run = new QPushButton(QStringLiteral("Exécuter Script"), m_scriptBox);
    run->setObjectName(QStringLiteral("runScript"));
    auto* hide = new QPushButton(QStringLiteral("Fermer"), m_scriptBox);
    buttons->addWidget(run);
    buttons->addWidget(hide);
    box->addLayout(buttons);
    connect(run, &QPushButton::clicked, this, &MainWindow::runScript);
    connect(hide, &QPushButton::clicked, this, [this] {
        m_scriptBox->hide();
        m_notes->show();
    });
    // The box takes the place of the notes, so that the window keeps its width.
    m_scriptBox->setMinimumWidth(240);
    // Hidden at start. showScriptBox swaps it in for the notes, and "Fermer" swaps them back.
    m_scriptBox->hide();
    row->addWidget(m_scriptBox);
    return header;
}

QAction* MainWindow::commandAction(const QString& caption, const QString& command)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(command);
    // An entry without a command becomes a greyed action. It is not stored, so refreshAvailability
    // never enables it.
    if (command.isEmpty()) {
        action->setEnabled(false);
        return action;
    }
    connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
    // Stored under its command, so later availability changes reach it. The same command can be
    // stored several times from different places.
    m_actions.emplace(command, action);
    return action;
}

void MainWindow::buildRibbon()
{
    m_ribbon = new QTabWidget(this);
    m_ribbon->setObjectName(QStringLiteral("ribbon"));
    m_ribbon->setDocumentMode(true);
    int start = 0;
    for (const CommandGroup& page : ribbonPages()) {
        auto* tab = new QWidget(m_ribbon);
        auto* row = new QHBoxLayout(tab);
        row->setContentsMargins(2, 2, 2, 2);
        for (const CommandEntry& e : page.entries) {
            auto* button = new QToolButton(tab);
            QAction* action = commandAction(e.caption, e.command);
            action->setIcon(iconFor(e.command, style()));
            action->setIconText(twoLines(e.caption));
            button->setDefaultAction(action);
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            button->setIconSize(QSize(28, 28));
            button->setAutoRaise(true);
            row->addWidget(button);
        }
        row->addStretch(1);
        // Read before addTab, so count() is the index the start page is about to get. Without a
        // matching title the first page is shown.
        if (page.title == QString::fromUtf8(kStartPage))
            start = m_ribbon->count();
        m_ribbon->addTab(tab, page.title);
    }
    auto* quit = new QPushButton(QStringLiteral("Quitter"), m_ribbon);
    quit->setObjectName(QStringLiteral("Quitter"));
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
    m_ribbon->setCornerWidget(quit, Qt::TopRightCorner);
    m_ribbon->setCurrentIndex(start);
}

void MainWindow::buildMenus()
{
    for (const CommandGroup& group : mainMenus()) {
        QMenu* menu = menuBar()->addMenu(group.title);
        for (const CommandEntry& e : group.entries) {
            // A caption of "-" stands for a separator in the menu definitions.
            if (e.caption == QLatin1String("-"))
                menu->addSeparator();
            else
                menu->addAction(commandAction(e.caption, e.command));
        }
    }
}

void MainWindow::buildToolbar()
{
    QToolBar* bar = addToolBar(QStringLiteral("Accès rapide"));
    bar->setObjectName(QStringLiteral("quickAccess"));
    bar->setMovable(false);
    QAction* previous =
        bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Précédent"));
    previous->setToolTip(QStringLiteral("Aller vers Ecran Précédant"));
    // Moves between the subwindows in the MDI area's own order.
    connect(previous, &QAction::triggered, this, [this] { m_mdi->activatePreviousSubWindow(); });
    QAction* next =
        bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Suivant"));
    next->setToolTip(QStringLiteral("Aller vers Ecran Suivant"));
    connect(next, &QAction::triggered, this, [this] { m_mdi->activateNextSubWindow(); });
    // Goes through commandAction like the ribbon entries, so this button follows the handler's
    // availability as well.
    QAction* companies = commandAction(QStringLiteral("Sociétés"), QStringLiteral("Tfrmsocietes"));
    companies->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
    companies->setToolTip(QStringLiteral("Ouvrir Exercice"));
    bar->addAction(companies);
    QAction* dashboard =
        commandAction(QStringLiteral("Tableau de Bord"), QStringLiteral("TFrmtableaubord"));
    dashboard->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    dashboard->setToolTip(QStringLiteral("Où en est chaque société"));
    bar->addAction(dashboard);
    QAction* calculator =
        bar->addAction(style()->standardIcon(QStyle::SP_ComputerIcon), QStringLiteral("Fermer"));
    calculator->setToolTip(QStringLiteral("Calculatrice"));
    connect(calculator, &QAction::triggered, this, &MainWindow::openCalculator);
}

void MainWindow::openCalculator()
{
    // A calculator delivered next to the program wins; otherwise the desktop's own.
    for (const QString& name : {QStringLiteral("../Calc"), QStringLiteral("../Calc.exe")}) {
        // Resolved against the current working directory, not the program's own location.
        QFileInfo local(QDir::current().absoluteFilePath(name));
        if (local.exists() && QDesktopServices::openUrl(QUrl::fromLocalFile(local.filePath())))
            return;
    }
    // Tried in order. The first program that is on the PATH and starts wins.
    for (const QString& program : {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),
                                   QStringLiteral("galculator"), QStringLiteral("mate-calc"),
                                   QStringLiteral("xcalc")})
        if (!QStandardPaths::findExecutable(program).isEmpty()
            && QProcess::startDetached(program, {}))
            return;
    ui::warn(this, QStringLiteral("Aucune calculatrice n'a été trouvée sur ce poste."));
}

std::vector<QAction*> MainWindow::actionsOf(const QString& command) const
{
    std::vector<QAction*> out;
    // Collects every action stored for the command, one per place it was built.
    auto [first, last] = m_actions.equal_range(command);
    for (auto it = first; it != last; ++it)
        out.push_back(it->second);
    return out;
}

void MainWindow::refreshAvailability()
{
    const ui::CommandHandlers& handlers = ui::CommandHandlers::instance();
    for (auto& [command, action] : m_actions)
        action->setEnabled(handlers.isAvailable(command));
}

void MainWindow::runCommand(const QString& command)
{
    // The window itself is passed as parent for whatever the handler shows.
    ui::CommandHandlers::instance().run(command, m_context, this);
}

void MainWindow::addChild(QWidget* window, bool maximized)
{
    // Closing a window returns to the one it was opened from (a line form to its
    // certificate), not to whichever window came first.
    QPointer<QMdiSubWindow> opener = m_mdi->activeSubWindow();
    QMdiSubWindow* sub = m_mdi->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(window->windowTitle());
    // The subwindow frame goes away with its content, even when the content deletes itself.
    connect(window, &QObject::destroyed, sub, &QObject::deleteLater);
    connect(window, &QObject::destroyed, this, [this, opener] {
        // The QPointer is null if the opener was closed first. m_closing stops closeEvent's run
        // through the children from reactivating windows that are about to close.
        if (opener && !m_closing)
            m_mdi->setActiveSubWindow(opener);
    });
    // The size the window asks for, within the area: a form too big for a small screen
    // scrolls its fields and keeps its buttons in view.
    QSize wanted = sub->sizeHint().expandedTo(QSize(640, 420));
    if (window->testAttribute(Qt::WA_Resized))
        wanted = wanted.expandedTo(window->size());
    sub->resize(wanted.boundedTo(m_mdi->viewport()->size()));
    // The area places a new window beside the others, and puts a maximised window back
    // where it was when another one takes the area: each time, keep it wholly inside.
    connect(sub, &QMdiSubWindow::windowStateChanged, this,
            [this, sub](Qt::WindowStates, Qt::WindowStates now) {
                // Only a normal state is adjusted. A maximised or minimised window is placed by
                // the area itself.
                if (!(now & (Qt::WindowMaximized | Qt::WindowMinimized)))
                    QTimer::singleShot(0, sub, [this, sub] { keepInside(sub); });
            });
    if (maximized) {
        sub->showMaximized();
    } else {
        sub->show();
        // Deferred for the same reason: the area picks its position only after show.
        QTimer::singleShot(0, sub, [this, sub] { keepInside(sub); });
    }
    m_mdi->setActiveSubWindow(sub);
}

void MainWindow::keepInside(QMdiSubWindow* sub)
{
    // Same guard as in addChild, in case the state changed before this deferred call ran.
    if (sub->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))
        return;
    const QRect area = m_mdi->viewport()->rect();
    QRect placed = sub->geometry();
    // The size is capped first, so the moves below can always fit the window. Example: an area
    // 1000 wide, and a window at x 800 that is 400 wide. Its right edge 1199 becomes 999, so it
    // moves to x 600.
    placed.setSize(placed.size().boundedTo(area.size()));
    placed.moveRight(std::min(placed.right(), area.right()));
    placed.moveBottom(std::min(placed.bottom(), area.bottom()));
    // Applied last, so on any conflict the top-left corner stays visible.
    placed.moveTopLeft(QPoint(std::max(placed.left(), 0), std::max(placed.top(), 0)));
    if (placed != sub->geometry())
        sub->setGeometry(placed);
}

void MainWindow::showScriptBox()
{
    // The notes are hidden while the box is shown, so the header keeps its width.
    m_notes->hide();
    m_scriptBox->show();
    m_scriptEditor->setFocus();
}

void MainWindow::runScript()
{
    // Without a connection, the stored connection error is shown instead of a database call.
    if (!m_context.isConnected()) {
        ui::showError(this, Error::of(m_context.connectionError()));
        return;
    }
    const db::Database& db = m_context.db();
    // One statement, run as typed (nothing is split or parsed out of it).
    auto statement = db.prepareTyped(m_scriptEditor->toPlainText());
    if (!statement) {
        ui::showError(this, statement.error());
        return;
    }
    // Fetching runs the statement, and any result rows are read and then not shown.
    auto result = statement->fetchAll();
    if (!result) {
        ui::showError(this, result.error());
        return;
    }
    // Commits while keeping the shared transaction, so the change is durable and other windows
    // keep working.
    if (Status s = db.commitRetaining(); !s) {
        ui::showError(this, s.error());
        return;
    }
    ui::inform(this, QStringLiteral("Sql Exécuté"));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Children first, the latest first: a window closes the windows it opened itself (a
    // register its edit window), which must then not be asked a second time.
    m_closing = true;
    QList<QPointer<QMdiSubWindow>> children;
    // Prepending reverses the creation order, so the latest window closes first.
    for (QMdiSubWindow* sub : m_mdi->subWindowList(QMdiArea::CreationOrder))
        children.prepend(sub);
    for (const QPointer<QMdiSubWindow>& sub : children) {
        // The guarded pointer is null if an earlier close already deleted this subwindow. Hidden
        // ones are skipped.
        if (!sub || sub->isHidden())
            continue;
        if (!sub->close()) {
            // Reset so that later closes reactivate openers again, since the main window stays
            // open.
            m_closing = false;
            event->ignore();  // a window could not save its row
            return;
        }
    }
    QMainWindow::closeEvent(event);
}

} // namespace vk::app
