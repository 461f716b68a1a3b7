#include "shell/frmMain.h"

#include "common/AppPaths.h"
#include "common/FileSystem.h"
#include "common/Messages.h"
#include "common/Settings.h"
#include "controls/Printable.h"
#include "controls/ToolRegistry.h"
#include "controls/frmImages.h"
#include "shell/MdiArrange.h"
#include "shell/frmAbout.h"
#include "shell/frmHelp.h"
#include "shell/frmOptions.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QToolBar>

#include <algorithm>

// Stands outside the parvane namespace because Q_INIT_RESOURCE declares an external function;
// inside a namespace that declaration would name a different function and the link would fail.
static void InitShellResources()
{
    Q_INIT_RESOURCE(shell); // the resources live in a static library
}

namespace parvane {

namespace {

const QString kTitle = QStringLiteral("Parvane");
// Dynamic property holding the tool key on each sub-window: OpenTool sets it, and
// ShowHelpForActiveTool reads it to choose a page.
const char* const kToolKeyProperty = "parvaneToolKey";
const QString kGeneral = QStringLiteral("General");
const QString kGeometryKey = QStringLiteral("Geometry");

QAction* AddSeparator(QMenu* menu, const char* name)
{
    QAction* separator = menu->addSeparator();
    separator->setObjectName(QString::fromLatin1(name));
    return separator;
}

QAction* AddItem(QMenu* menu, const char* name, const QString& caption)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

frmMain::frmMain(QWidget* parent)
    : QMainWindow(parent)
    , mdiArea_(new QMdiArea(this))
{
    InitShellResources();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(kTitle);
    setWindowIcon(QIcon(QStringLiteral(":/shell/parvane.svg")));
    resize(1000, 700);

    mdiArea_->setObjectName(QStringLiteral("mdiMain"));
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea_);
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, &frmMain::UpdatePrintState);

    // An empty workspace says where the tools are; the hint goes once a window opens.
    lblEmptyHint_ = new QLabel(
        QStringLiteral("Open a tool from the Tools menu or the toolbar"), mdiArea_->viewport());
    lblEmptyHint_->setObjectName(QStringLiteral("lblEmptyHint"));
    lblEmptyHint_->setAlignment(Qt::AlignCenter);
    lblEmptyHint_->setWordWrap(true);
    lblEmptyHint_->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblEmptyHint_->setForegroundRole(QPalette::PlaceholderText);
    mdiArea_->viewport()->installEventFilter(this);
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, &frmMain::UpdateEmptyHint);

    CreateMenus();
    CreateToolbar();
    tlbMain_ENABLE(QStringLiteral("Print"), false);

    // While a tool window is active its own access keys win over the menus' (Alt+F is its
    // "&Fix"); F10, like Alt pressed alone, still opens the menu bar.
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    menuKey->setObjectName(QStringLiteral("shortcutMenuBar"));
    connect(menuKey, &QShortcut::activated, this, [this] {
        if (!menuBar()->actions().isEmpty())
            menuBar()->setActiveAction(menuBar()->actions().constFirst());
    });
}

frmMain::~frmMain()
{
    // Tearing down the widget hides the children, and the area reports each change of the
    // active child; by then this is no longer a frmMain to report to.
    mdiArea_->disconnect(this);
    mdiArea_->viewport()->removeEventFilter(this);
}

void frmMain::CreateMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    mnuFilePrint_ = AddItem(file, "mnuFile_Print", QStringLiteral("&Print..."));
    mnuFilePrint_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(mnuFilePrint_, &QAction::triggered, this, &frmMain::PrintActiveChild);
    QAction* close = AddItem(file, "mnuFile_Close", QStringLiteral("&Close..."));
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(close, &QAction::triggered, this, &frmMain::CloseActiveChild);
    AddSeparator(file, "mnuFile_Sep1");
    QAction* exit = AddItem(file, "mnuFile_Exit", QStringLiteral("E&xit"));
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("mnuTools"));
    for (const ToolRegistration* tool : ToolsInMenuOrder()) {
        const QString key = tool->key;
        QAction* action = tools->addAction(tool->menuText);
        action->setObjectName(tool->menuName);
        connect(action, &QAction::triggered, this, [this, key] { tlbMain_ButtonClick(key); });
    }
    AddSeparator(tools, "mnuTools_Sep1");
    connect(AddItem(tools, "mnuTools_Options", QStringLiteral("&Options...")), &QAction::triggered,
        this, &frmMain::ShowOptions);

    mnuWindow_ = menuBar()->addMenu(QStringLiteral("&Window"));
    mnuWindow_->setObjectName(QStringLiteral("mnuWindow"));
    connect(AddItem(mnuWindow_, "mnuWindow_TileH", QStringLiteral("Tile &Horizontally")),
        &QAction::triggered, this, [this] { TileHorizontally(mdiArea_); });
    connect(AddItem(mnuWindow_, "mnuWindow_TileV", QStringLiteral("Tile &Vertically")),
        &QAction::triggered, this, [this] { TileVertically(mdiArea_); });
    connect(AddItem(mnuWindow_, "mnuWindow_Cascade", QStringLiteral("&Cascade")),
        &QAction::triggered, mdiArea_, &QMdiArea::cascadeSubWindows);
    connect(AddItem(mnuWindow_, "mnuWindow_Arrange", QStringLiteral("&Arrange")),
        &QAction::triggered, this, [this] { ArrangeIcons(mdiArea_); });
    connect(AddItem(mnuWindow_, "mnuWindow_CloseAll", QStringLiteral("Clos&e All")),
        &QAction::triggered, this, &frmMain::CloseAll);
    connect(mnuWindow_, &QMenu::aboutToShow, this, &frmMain::RebuildWindowList);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    connect(AddItem(help, "mnuHelp_Contents", QStringLiteral("&Contents")), &QAction::triggered,
        this, &frmMain::ShowHelpContents);
    // F1: the page of the tool in front, or the contents.
    auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
    helpKey->setObjectName(QStringLiteral("shortcutHelp"));
    connect(helpKey, &QShortcut::activated, this, &frmMain::ShowHelpForActiveTool);
    connect(AddItem(help, "mnuHelp_Search", QStringLiteral("&Search")), &QAction::triggered, this,
        &frmMain::ShowHelpSearch);
    AddSeparator(help, "mnuHelp_Sep1");
    connect(AddItem(help, "mnuHelp_About", QStringLiteral("&About...")), &QAction::triggered, this,
        &frmMain::ShowAbout);
}

void frmMain::CreateToolbar()
{
    tlbMain_ = addToolBar(QStringLiteral("Tools"));
    tlbMain_->setObjectName(QStringLiteral("tlbMain"));
    tlbMain_->setMovable(false);
    tlbMain_->setIconSize(QSize(16, 16));
    tlbMain_->setToolButtonStyle(Qt::ToolButtonIconOnly);

    auto addButton = [this](const QString& key, const QString& text, const QString& tooltip) {
        QAction* action = tlbMain_->addAction(text);
        action->setObjectName(key);
        if (!tooltip.isEmpty())
            action->setToolTip(tooltip);
        connect(action, &QAction::triggered, this, [this, key] { tlbMain_ButtonClick(key); });
        return action;
    };
    tlbMain_->addSeparator()->setObjectName(QStringLiteral("tlbMain_Sep1"));
    addButton(QStringLiteral("Print"), QStringLiteral("Print"), QString());
    tlbMain_->addSeparator()->setObjectName(QStringLiteral("tlbMain_Sep2"));
    for (const ToolRegistration* tool : ToolsInToolbarOrder())
        addButton(tool->key, tool->tooltip, tool->tooltip);
}

void frmMain::Start()
{
    gFSO(); // the file-system layer lives from here to the end of the run
    const bool maximized
        = SettingEqualsOne(ReadSetting(kGeneral, QStringLiteral("AppMaximized"), 0));
    // Where the user left the frame last time (a value that does not read changes nothing).
    const QString geometry = ReadSetting(kGeneral, kGeometryKey, QString());
    if (!geometry.isEmpty())
        restoreGeometry(QByteArray::fromBase64(geometry.toLatin1()));
    setWindowTitle(kTitle);
    helpFile_ = DataFolder() + QStringLiteral("/help/index.html");

    // A button whose key has no picture simply stays without one.
    frmImages& images = frmImages::instance();
    for (const ToolRegistration* tool : ToolsInToolbarOrder())
        if (!tool->iconFile.isEmpty())
            images.AddPicture(tool->key, tool->iconFile);
    for (QAction* action : tlbMain_->actions())
        if (!action->isSeparator())
            action->setIcon(images.GetIcon(action->objectName()));

    KeepOnScreen();
    if (maximized)
        showMaximized();
    else
        show();
    KeepOnScreen(); // now with the window manager's frame around it

    // A settings file that is not readable text is left alone and the defaults are used; the
    // user is told once, so the options not being kept is no surprise.
    if (const QString problem = SettingsProblem(); !problem.isEmpty())
        ShowMessage(this, kTitle, problem, MsgIcon::Exclamation);
}

void frmMain::KeepOnScreen()
{
    // Never larger than the screen's free area, and inside it: a geometry kept from a larger
    // screen, or a large scale factor, would put the menus or the workspace out of reach.
    const QScreen* shown = screen();
    if (!shown || isMaximized())
        return;
    const QRect room = shown->availableGeometry();
    const QSize decorations = isVisible() ? frameGeometry().size() - size() : QSize();
    const QSize fitted = size().boundedTo(room.size() - decorations);
    if (fitted != size())
        resize(fitted);
    const QSize outer = fitted + decorations;
    const int x
        = std::max(room.left(), std::min(frameGeometry().x(), room.right() + 1 - outer.width()));
    const int y
        = std::max(room.top(), std::min(frameGeometry().y(), room.bottom() + 1 - outer.height()));
    if (QPoint(x, y) != frameGeometry().topLeft())
        move(x, y);
}

// Looks the button up by object name, so a name that no button has leaves the toolbar as it is.
// Separators are passed over because they carry object names too.
void frmMain::tlbMain_ENABLE(const QString& buttonName, bool enable)
{
    for (QAction* action : tlbMain_->actions())
        if (!action->isSeparator() && action->objectName() == buttonName)
            action->setEnabled(enable);
    if (buttonName.toUpper() == QStringLiteral("PRINT"))
        mnuFilePrint_->setEnabled(enable);
}

// "Print" is the one key that is not a tool: it acts on the current child. Any other key goes to
// OpenTool, which ignores one it cannot find.
void frmMain::tlbMain_ButtonClick(const QString& key)
{
    if (key == QStringLiteral("Print"))
        PrintActiveChild();
    else
        OpenTool(key);
}

void frmMain::OpenTool(const QString& key)
{
    const ToolRegistration* tool = FindTool(key);
    if (!tool || !tool->create)
        return;
    if (tool->instancing == ToolInstancing::Shared) {
        // A window just closed is out of the area's list before it is deleted.
        QPointer<QMdiSubWindow>& existing = sharedWindows_[key];
        if (existing && mdiArea_->subWindowList().contains(existing.data())) {
            if (existing->isMinimized())
                existing->showNormal();
            existing->show();
            existing->raise();
            mdiArea_->setActiveSubWindow(existing);
            return;
        }
    }
    QWidget* window = tool->create();
    if (!window)
        return;
    QMdiSubWindow* subWindow = mdiArea_->addSubWindow(window);
    subWindow->setAttribute(Qt::WA_DeleteOnClose);
    // Ctrl+W is the frame's File > Close; the sub-window's own menu claiming it too would make
    // the key ambiguous, and then it does nothing.
    if (QMenu* menu = subWindow->systemMenu()) {
        for (QAction* action : menu->actions()) {
            QList<QKeySequence> keys = action->shortcuts();
            if (keys.removeAll(QKeySequence(Qt::CTRL | Qt::Key_W)) > 0)
                action->setShortcuts(keys);
        }
    }
    if (!window->testAttribute(Qt::WA_SetWindowIcon))
        subWindow->setWindowIcon(frmImages::instance().GetIcon(key));
    if (tool->instancing == ToolInstancing::Shared)
        sharedWindows_[key] = subWindow;
    subWindow->setProperty(kToolKeyProperty, key);
    // Out of the area's list only once it is gone.
    connect(subWindow, &QObject::destroyed, this, &frmMain::UpdateEmptyHint, Qt::QueuedConnection);
    subWindow->show();
    mdiArea_->setActiveSubWindow(subWindow);
    UpdateEmptyHint();
}

void frmMain::UpdateEmptyHint()
{
    bool empty = true;
    for (QMdiSubWindow* child : mdiArea_->subWindowList())
        empty = empty && !child->isVisible();
    lblEmptyHint_->setVisible(empty);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mdiArea_->viewport() && event->type() == QEvent::Resize)
        lblEmptyHint_->setGeometry(mdiArea_->viewport()->rect());
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::UpdatePrintState()
{
    // The current child rather than the active one: the frame losing the focus to a dialog
    // does not change which child Print would print.
    QMdiSubWindow* current = mdiArea_->currentSubWindow();
    const ToolRegistration* tool
        = current ? FindTool(current->property(kToolKeyProperty).toString()) : nullptr;
    const bool printable = current && current->isVisible() && tool && tool->printable;
    tlbMain_ENABLE(QStringLiteral("Print"), printable);
}

// Repeats the checks for a child and for Printable, because this is a public slot that can be
// called whatever state the Print button is in.
void frmMain::PrintActiveChild()
{
    QMdiSubWindow* current = mdiArea_->currentSubWindow();
    if (!current)
        return;
    auto* printable = dynamic_cast<Printable*>(current->widget());
    if (!printable)
        return;
    // A report that could not be written is said so (the user would otherwise see nothing
    // happen); the opener reports its own errors.
    try {
        // No exception may pass from here into Qt's event loop, which does not support it.
        // Standard exceptions are shown with their text; anything else thrown is dropped silently.
        printable->PrintData();
    } catch (const std::exception& error) {
        ShowMessage(this, windowTitle(),
            QStringLiteral("The report could not be written.\n%1")
                .arg(QString::fromUtf8(error.what())),
            MsgIcon::Exclamation);
    } catch (...) { }
}

// Only a request: the child's own close handling may refuse, and then it stays open.
void frmMain::CloseActiveChild()
{
    if (QMdiSubWindow* current = mdiArea_->currentSubWindow())
        current->close();
}

// Unlike closeEvent, this goes on to the other windows even when a child has refused to close.
void frmMain::CloseAll()
{
    mdiArea_->closeAllSubWindows();
    CloseOtherWindows();
}

void frmMain::CloseOtherWindows()
{
    // The program's other visible windows (help, details); the frame itself stays.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // The top-level list also holds menus, tooltips and hidden widgets. Comparing the exact
        // window type leaves out pop-ups and tool windows, whose type values include the Window
        // bit and would pass a plain flag test.
        const Qt::WindowType type = widget->windowType();
        if (widget != this && widget->isVisible() && (type == Qt::Window || type == Qt::Dialog))
            widget->close();
    }
}

void frmMain::RebuildWindowList()
{
    // Deleting an action also takes it out of the menu. The separator is in this list too, so with
    // no children left the menu returns to its fixed items.
    qDeleteAll(windowListActions_);
    windowListActions_.clear();
    // Creation order keeps the numbers from jumping about as the user switches between windows.
    const QList<QMdiSubWindow*> children = mdiArea_->subWindowList(QMdiArea::CreationOrder);
    if (children.isEmpty())
        return;
    windowListActions_.append(AddSeparator(mnuWindow_, "mnuWindow_Sep1"));
    int number = 0;
    for (QMdiSubWindow* child : children) {
        ++number;
        QString caption = child->windowTitle();
        // A single ampersand would be read as an access key: "R&D" becomes "R&&D", which the menu
        // shows as "R&D".
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // An access key is one character, so only 1 to 9 get one: the third window reads "&3
        // Replace", the tenth "10 Replace". The caption is filled in last, so a "%1" inside it is
        // not taken for a placeholder.
        const QString text = number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(caption)
                                         : QStringLiteral("%1 %2").arg(number).arg(caption);
        QAction* action = mnuWindow_->addAction(text);
        action->setObjectName(QStringLiteral("mnuWindow_List_%1").arg(number));
        action->setCheckable(true);
        action->setChecked(child == mdiArea_->currentSubWindow());
        // The entries outlive the menu's closing, and a child may be deleted meanwhile; the
        // guarded pointer then reads as null and the click does nothing.
        const QPointer<QMdiSubWindow> target(child);
        connect(action, &QAction::triggered, this, [this, target] {
            if (!target)
                return;
            if (target->isMinimized())
                target->showNormal();
            mdiArea_->setActiveSubWindow(target);
        });
        windowListActions_.append(action);
    }
}

// Checks the disk at each call, so help files that appear or vanish during the run are noticed. It
// reports the failure itself; callers just return on false.
bool frmMain::HelpAvailable()
{
    if (!helpFile_.isEmpty() && gFSO().FileExists(helpFile_.toStdString()))
        return true;
    ShowMessage(this, kTitle + QStringLiteral(" Help"), QStringLiteral("Cannot find help file."),
        MsgIcon::Critical);
    return false;
}

// Creates the help window at first use and keeps it for later calls; should it be deleted, the
// QPointer is null and a new one is made. Callers go through HelpAvailable first, so the contents
// page has been found before the window opens.
frmHelp* frmMain::Help()
{
    if (!help_)
        help_ = new frmHelp(helpFile_, this);
    return help_;
}

void frmMain::ShowHelpContents()
{
    if (HelpAvailable())
        Help()->ShowContents();
}

void frmMain::ShowHelpForActiveTool()
{
    if (!HelpAvailable())
        return;
    QMdiSubWindow* current = mdiArea_->currentSubWindow();
    const ToolRegistration* tool
        = current ? FindTool(current->property(kToolKeyProperty).toString()) : nullptr;
    if (tool && !tool->helpPage.isEmpty())
        Help()->ShowTopic(tool->helpPage);
    else
        Help()->ShowContents();
}

void frmMain::ShowHelpSearch()
{
    if (HelpAvailable())
        Help()->ShowSearch();
}

// The dialog stores its own values on OK, so its result is not needed. A changed start-up option
// shows at the next run, as Start is where the frame reads it.
void frmMain::ShowOptions()
{
    frmOptions options(this);
    options.exec();
}

void frmMain::ShowAbout()
{
    frmAbout about(this);
    about.exec();
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // Each child may refuse (a run it must finish first); then everything stays open.
    mdiArea_->closeAllSubWindows();
    // A child that agreed to close is hidden even if it is still listed, so visibility picks out
    // the ones that refused. Returning here leaves the help and detail windows open and the stored
    // geometry unchanged.
    for (QMdiSubWindow* child : mdiArea_->subWindowList())
        if (child->isVisible()) {
            event->ignore();
            return;
        }
    CloseOtherWindows();
    // The geometry is binary, so it is stored as Base64 text, which Start decodes again. It is
    // written only once closing is certain.
    WriteSetting(kGeneral, kGeometryKey, QString::fromLatin1(saveGeometry().toBase64()));
    event->accept();
}

} // namespace parvane
