// The main window: tools by key, Print routing, closing, the window menu and the help.

#include "ScriptedMessages.h"
#include "TestEnvironment.h"
#include "ToolsUnderTest.h"
#include "WindowTestMain.h"

#include "common/Settings.h"
#include "controls/Printable.h"
#include "controls/ToolRegistry.h"
#include "controls/frmImages.h"
#include "shell/StopSignals.h"
#include "shell/frmHelp.h"
#include "shell/frmMain.h"

#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <csignal>
#include <limits>
#include <stdexcept>

using namespace parvane;

namespace {

// Deliberately not a Printable, so that a test can make it the active child and check that Print
// goes off.
class PlainTool : public QWidget {
public:
    PlainTool() { setWindowTitle(QStringLiteral("Plain")); }
};

// Both members are static because the frame makes these windows through a registered factory, so a
// test has no object of its own to ask. They are shared by every open window and last from one
// test to the next, which is why init() resets them.
class PrintableTool : public QWidget, public Printable {
public:
    PrintableTool() { setWindowTitle(QStringLiteral("Printable")); }
    void PrintData() override
    {
        // Counted before the throw, so a failed attempt counts too: with two good prints behind
        // it, a failing one brings the total to 3.
        ++printed;
        if (failPrinting)
            throw std::runtime_error("cannot write the report");
    }
    static inline int printed = 0;
    static inline bool failPrinting = false;
};

// A window busy with work it must finish: it refuses to close while `busy` is set.
class BusyTool : public QWidget {
public:
    BusyTool() { setWindowTitle(QStringLiteral("Busy")); }
    // Starts out true, but init() clears it before each test, so a test that wants a refusal must
    // set it itself.
    static inline bool busy = true;

protected:
    // Ignoring the event makes QWidget::close() return false and leaves the window open; the frame
    // has to notice that refusal when it closes its children.
    void closeEvent(QCloseEvent* event) override
    {
        if (busy)
            event->ignore();
        else
            event->accept();
    }
};

// True when every name of `wanted` is in `names`, in that order (other names may come between).
bool InOrder(const QStringList& names, const QStringList& wanted)
{
    // The index where the next search starts. With names {a, x, b} and wanted {a, b}, a is found
    // at 0, the search goes on from 1 and finds b at 2: true. With wanted {b, a}, b is found at 2
    // and nothing is left from 3 on: false.
    qsizetype at = 0;
    for (const QString& name : wanted) {
        at = names.indexOf(name, at);
        if (at < 0)
            return false;
        // Steps past the match, so a name listed twice in `wanted` must also occur twice in
        // `names`.
        ++at;
    }
    return true;
}

template<typename T> QList<T*> ToolsOf(QMdiArea* area)
{
    QList<T*> tools;
    for (QMdiSubWindow* window : area->subWindowList())
        if (auto* tool = dynamic_cast<T*>(window->widget()))
            tools.append(tool);
    return tools;
}

} // namespace

class FrameTest : public QObject {
    Q_OBJECT

    std::unique_ptr<frmMain> frame;

    // Ends the whole run through qFatal when the name is unknown, so callers can use the result
    // without a null check.
    QAction* MenuItem(const char* name) const
    {
        auto* action = frame->findChild<QAction*>(QString::fromLatin1(name));
        if (!action)
            qFatal("no menu item %s", name);
        return action;
    }
    // Looks only among the actions of the toolbar itself, where the object name is the tool's key.
    // The Print button is therefore "Print" here, while the menu item for the same command is
    // "mnuFile_Print".
    QAction* ButtonAction(const char* key) const
    {
        for (QAction* action : frame->findChild<QToolBar*>(QStringLiteral("tlbMain"))->actions())
            if (action->objectName() == QLatin1String(key))
                return action;
        qFatal("no toolbar button %s", key);
    }
    // Sends a real mouse click to the button widget instead of triggering its action, so the path
    // from the button to the tool is tested as well.
    void ClickButton(const char* key) const
    {
        auto* toolbar = frame->findChild<QToolBar*>(QStringLiteral("tlbMain"));
        auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(ButtonAction(key)));
        // A failed check here returns from this helper only; the failure is recorded, but the
        // calling test runs on.
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QMdiArea* Area() const { return frame->mdiArea(); }

private Q_SLOTS:
    // A stand-in for the tool's window: printable when the tool is, and one that can refuse to
    // close for find and replace.
    static QWidget* StandInFor(const ToolRegistration& tool)
    {
        // Asked before `printable`, so Replace gets the window that can refuse to close whatever
        // its registration says about printing.
        if (tool.key == QLatin1String("Replace"))
            return new BusyTool;
        if (tool.printable)
            return new PrintableTool;
        return new PlainTool;
    }

    // The program's tools as registered, each with a stand-in window.
    static std::vector<ToolRegistration> StandInTools()
    {
        // Emptied first, so the result does not depend on what an earlier test left registered.
        ClearToolRegistry();
        RegisterToolsUnderTest();
        std::vector<ToolRegistration> tools;
        for (const ToolRegistration* tool : ToolsInToolbarOrder()) {
            // Copied by value, because the pointers lead into the registry, which RegisterStandIns
            // clears before it registers these copies.
            tools.push_back(*tool);
            // The lambda holds its own copy of the registration, not the loop's pointer, so it can
            // still be called after the registry has been cleared and filled again.
            tools.back().create = [standIn = *tool] { return StandInFor(standIn); };
        }
        return tools;
    }

    // Registers the stand-ins but the one of the key given.
    static void RegisterStandIns(const QString& leftOut = QString())
    {
        // The list must be complete before the registry is cleared, since it is built from what is
        // registered.
        const std::vector<ToolRegistration> tools = StandInTools();
        ClearToolRegistry();
        for (const ToolRegistration& tool : tools)
            if (tool.key != leftOut)
                RegisterTool(tool);
    }

    // Runs once, before the first init(), because the frame builds its menu and toolbar from the
    // registry when it is made.
    void initTestCase() { RegisterStandIns(); }

    void init()
    {
        // Must come before the frame is made and started: a geometry or AppMaximized value stored
        // by an earlier test would otherwise shape this one.
        test::ClearSettings();
        // Undoes the setting made by missingHelpPagesGiveTheMessage; with it still in force, the
        // tests that open the help would find no pages.
        qunsetenv("PARVANE_DATA_DIR");
        PrintableTool::printed = 0;
        PrintableTool::failPrinting = false;
        BusyTool::busy = false;
        frame = std::make_unique<frmMain>();
        frame->Start();
        // Clicks, focus and visibility checks need a window that is really on the screen, so no
        // test starts before that.
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    }

    void cleanup()
    {
        // Cleared here too, in case a test stopped at a failed check while the flag was set.
        BusyTool::busy = false;
        // Destroys the child windows along with the frame. Tests that have already reset the frame
        // leave a null pointer here, which reset() accepts.
        frame.reset();
    }

    void menusAndToolbarAreLaidOutAsDocumented()
    {
        QCOMPARE(frame->windowTitle(), QStringLiteral("Parvane"));
        QStringList menus;
        for (QAction* action : frame->menuBar()->actions())
            menus << action->text();
        // The texts are compared with their ampersands, so the keyboard mnemonics are checked too.
        QCOMPARE(menus, (QStringList {"&File", "&Tools", "&Window", "&Help"}));
        QCOMPARE(MenuItem("mnuFile_Exit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        QVERIFY(MenuItem("mnuFile_Sep1")->isSeparator());
        QCOMPARE(MenuItem("mnuTools_DriveInfo")->text(), QStringLiteral("Dri&ve info..."));

        // Print, then a button for every registered tool in its place, the program's own tools
        // in the order documented.
        QStringList keys;
        for (QAction* action : frame->findChild<QToolBar*>(QStringLiteral("tlbMain"))->actions())
            keys << (action->isSeparator() ? QStringLiteral("|") : action->objectName());
        // The toolbar begins with a separator, and a second one divides Print from the tools.
        QStringList expected {"|", "Print", "|"};
        for (const ToolRegistration* tool : ToolsInToolbarOrder())
            expected << tool->key;
        QCOMPARE(keys, expected);
        // The comparison above takes its order from the registry and so would follow any change
        // there; this one pins the order of the named tools while leaving room for others between
        // them.
        QVERIFY(InOrder(keys,
            {"DirCompare", "DirDisplay", "FontDisplay", "Replace", "RenImages", "Drive",
                "History"}));
        QCOMPARE(ButtonAction("RenImages")->toolTip(), QStringLiteral("Rename image files"));
        QVERIFY(!ButtonAction("DirCompare")->icon().isNull());
    }

    void menuItemAndButtonOpenTheSameTool()
    {
        MenuItem("mnuTools_Compare")->trigger();
        ClickButton("DirCompare");
        QCOMPARE(ToolsOf<PrintableTool>(Area()).size(), 2); // two independent windows
        // WA_DeleteOnClose matters to the rest of the tests: they wait for closed windows to leave
        // the area's list, which happens only when the window is destroyed.
        for (QMdiSubWindow* window : Area()->subWindowList())
            QVERIFY(window->isVisible() && window->testAttribute(Qt::WA_DeleteOnClose));

        MenuItem("mnuTools_RenameImages")->trigger();
        ClickButton("RenImages");
        QCOMPARE(ToolsOf<PlainTool>(Area()).size(), 2);
    }

    void sharedToolIsBroughtToTheFrontNotDoubled()
    {
        MenuItem("mnuTools_DriveInfo")->trigger();
        QMdiSubWindow* drive = Area()->currentSubWindow();
        QVERIFY(drive);
        MenuItem("mnuTools_Compare")->trigger();
        QVERIFY(Area()->currentSubWindow() != drive);
        // Minimized on purpose: the next request must restore the window as well as activate it.
        drive->showMinimized();

        ClickButton("Drive");
        QCOMPARE(Area()->subWindowList().size(), 2);
        QCOMPARE(Area()->currentSubWindow(), drive);
        QVERIFY(!drive->isMinimized());

        // Once closed, the next request makes a new one.
        drive->close();
        // The closed window is deleted from the event loop, so the count is polled. Only the
        // compare window is left, and the next request brings the count back to 2. `drive` must
        // not be used from here on.
        QTRY_COMPARE(Area()->subWindowList().size(), 1);
        frame->tlbMain_ButtonClick(QStringLiteral("Drive"));
        QCOMPARE(Area()->subWindowList().size(), 2);
    }

    void theToolsMenuFollowsTheRegistryInItsOwnOrder()
    {
        QStringList items;
        for (QAction* action : frame->findChild<QMenu*>(QStringLiteral("mnuTools"))->actions())
            items << (action->isSeparator() ? QStringLiteral("|") : action->objectName());
        QStringList expected;
        for (const ToolRegistration* tool : ToolsInMenuOrder())
            expected << tool->menuName;
        expected << "|"
                 << "mnuTools_Options";
        QCOMPARE(items, expected);
        // Menu and toolbar have separate orders: DriveInfo comes third of these here but sixth in
        // the toolbar list, and Replace stands before FontDisplay here but after it there.
        QVERIFY(InOrder(items,
            {"mnuTools_Compare", "mnuTools_DirDisplay", "mnuTools_DriveInfo", "mnuTools_Replace",
                "mnuTools_FontDisplay", "mnuTools_RenameImages", "mnuTools_History"}));
        QCOMPARE(MenuItem("mnuTools_Replace")->text(), QStringLiteral("Find and &replace..."));
    }

    // A tool that is not registered has neither item nor button; keys are compared exactly.
    void anUnregisteredToolIsNotOfferedAndKeysAreExact()
    {
        RegisterStandIns(QStringLiteral("FontDisplay"));
        // The frame from init() was built with the full registry, so a new one is needed to see
        // the shorter list.
        frame = std::make_unique<frmMain>();
        frame->Start();
        QVERIFY(!frame->findChild<QAction*>(QStringLiteral("mnuTools_FontDisplay")));
        QVERIFY(!frame->findChild<QAction*>(QStringLiteral("FontDisplay")));
        QVERIFY(MenuItem("mnuTools_DirDisplay")->isEnabled());
        QVERIFY(ButtonAction("DirDisplay")->isEnabled());
        // There is no button to click, so the handler is called directly. The three keys are one
        // left out of the registry, one that differs from a real key only in case, and one that
        // never existed; none may open a window.
        frame->tlbMain_ButtonClick(QStringLiteral("FontDisplay"));
        frame->tlbMain_ButtonClick(QStringLiteral("dircompare"));
        frame->tlbMain_ButtonClick(QStringLiteral("Nothing"));
        QCOMPARE(Area()->subWindowList().size(), 0);
        frame.reset();
        // Puts the full set back for the tests that follow, since initTestCase() does not run
        // again.
        RegisterStandIns();
    }

    // A tool that brings its own picture and help page: its button shows the picture, its item
    // stands where its place puts it, and F1 opens its page.
    void aNewToolNeedsOnlyItsRegistration()
    {
        QTemporaryDir folder;
        const QString svg = folder.filePath(QStringLiteral("Trial.svg"));
        QFile file(svg);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
                   "<rect width='16' height='16' fill='blue'/></svg>");
        // Closing writes the buffered bytes to disk, so the picture is complete before the frame
        // loads it.
        file.close();
        ToolRegistration tool;
        tool.key = QStringLiteral("Trial");
        tool.menuText = QStringLiteral("&Trial...");
        tool.menuName = QStringLiteral("mnuTools_Trial");
        tool.tooltip = QStringLiteral("What the tools changed");
        tool.helpPage = QStringLiteral("index.html");
        tool.iconFile = svg;
        tool.printable = true;
        tool.instancing = ToolInstancing::Shared;
        tool.menuPlace = 35;
        // The largest int sorts behind every other place, so the button is expected last.
        tool.toolbarPlace = std::numeric_limits<int>::max();
        tool.create = [] { return new PrintableTool; };
        const std::vector<const ToolRegistration*> registered = ToolsInMenuOrder();
        // Counted before the new tool is registered, so that it does not count itself. Tools with
        // an equal place are included, because the newcomer goes behind them. If three tools have
        // a place of 35 or less, they take positions 0 to 2 and the new item must be at 3.
        const auto before
            = static_cast<qsizetype>(std::count_if(registered.begin(), registered.end(),
                [](const ToolRegistration* other) { return other->menuPlace <= 35; }));
        RegisterTool(std::move(tool));
        frame = std::make_unique<frmMain>();
        frame->Start();
        QMenu* tools = frame->findChild<QMenu*>(QStringLiteral("mnuTools"));
        QCOMPARE(tools->actions().at(before)->objectName(), QStringLiteral("mnuTools_Trial"));
        const QList<QAction*> buttons
            = frame->findChild<QToolBar*>(QStringLiteral("tlbMain"))->actions();
        QCOMPARE(buttons.last()->objectName(), QStringLiteral("Trial"));
        QCOMPARE(buttons.last()->toolTip(), QStringLiteral("What the tools changed"));
        QVERIFY(!buttons.last()->icon().isNull());
        // The picture from the tool's own file is kept in the common image store under the tool's
        // key.
        QVERIFY(frmImages::instance().Keys().contains(QStringLiteral("Trial")));

        MenuItem("mnuTools_Trial")->trigger();
        MenuItem("mnuTools_Trial")->trigger();
        QCOMPARE(Area()->subWindowList().size(), 1); // one shared window
        QVERIFY(MenuItem("mnuFile_Print")->isEnabled());
        frame.reset();
        RegisterStandIns();
    }

    void printFollowsTheActiveChild()
    {
        QVERIFY(!MenuItem("mnuFile_Print")->isEnabled());
        QVERIFY(!ButtonAction("Print")->isEnabled());

        MenuItem("mnuTools_Compare")->trigger();
        QMdiSubWindow* compare = Area()->currentSubWindow();
        QVERIFY(MenuItem("mnuFile_Print")->isEnabled());
        QVERIFY(ButtonAction("Print")->isEnabled());

        // The new window becomes the active child, and it is a plain one, so Print must go off
        // although a printable window is still open.
        MenuItem("mnuTools_RenameImages")->trigger();
        QVERIFY(!MenuItem("mnuFile_Print")->isEnabled());
        QVERIFY(!ButtonAction("Print")->isEnabled());
        MenuItem("mnuFile_Print")->trigger(); // a disabled item does nothing
        frame->PrintActiveChild(); // and the command itself ignores a plain window
        QCOMPARE(PrintableTool::printed, 0);

        Area()->setActiveSubWindow(compare);
        QVERIFY(MenuItem("mnuFile_Print")->isEnabled());
        MenuItem("mnuFile_Print")->trigger();
        ClickButton("Print");
        QCOMPARE(PrintableTool::printed, 2);

        // Set up before the failing print, so that its message is recorded in `asked` and can be
        // checked.
        test::ScopedScriptedMessages messages;
        PrintableTool::failPrinting = true;
        MenuItem("mnuFile_Print")->trigger(); // a report that cannot be written is said so
        QCOMPARE(PrintableTool::printed, 3);
        QCOMPARE(messages->asked.size(), size_t(1));
        QCOMPARE(messages->asked[0].title, QStringLiteral("Parvane"));
        QCOMPARE(messages->asked[0].icon, MsgIcon::Exclamation);
        QVERIFY(messages->asked[0].text.contains(QStringLiteral("cannot write the report")));

        MenuItem("mnuWindow_CloseAll")->trigger();
        // Polled because the children are destroyed from the event loop; Print goes off once no
        // printable child is active.
        QTRY_VERIFY(!MenuItem("mnuFile_Print")->isEnabled());
        QVERIFY(!ButtonAction("Print")->isEnabled());
    }

    void enableNamesTheButtonAndPrintInAnyCase()
    {
        // The menu item answers to the name in any case, but buttons are matched by their exact
        // key. So "print" enables the item and leaves the button "Print" as it was.
        frame->tlbMain_ENABLE(QStringLiteral("print"), true); // no button has this key
        QVERIFY(MenuItem("mnuFile_Print")->isEnabled());
        QVERIFY(!ButtonAction("Print")->isEnabled());
        frame->tlbMain_ENABLE(QStringLiteral("RenImages"), false);
        QVERIFY(!ButtonAction("RenImages")->isEnabled());
        QVERIFY(MenuItem("mnuFile_Print")->isEnabled());
    }

    void closeAllKeepsTheFrameAndTheImageStore()
    {
        // The cache key identifies a pixmap's contents, so finding the same key afterwards shows
        // that the store kept its picture instead of loading it anew.
        const qint64 pictureKey
            = frmImages::instance().GetPicture(QStringLiteral("File")).cacheKey();
        MenuItem("mnuTools_Compare")->trigger();
        MenuItem("mnuTools_RenameImages")->trigger();
        MenuItem("mnuTools_DriveInfo")->trigger();
        // Close all has to reach minimized windows too.
        Area()->subWindowList().at(0)->showMinimized();
        // A QPointer turns null when its widget is destroyed, so the wait below checks for
        // deletion and not just for hiding.
        QPointer<QWidget> tool = Area()->subWindowList().at(1)->widget();

        MenuItem("mnuWindow_CloseAll")->trigger();
        QTRY_VERIFY(tool.isNull());
        QTRY_COMPARE(Area()->subWindowList().size(), 0);
        QVERIFY(frame->isVisible());
        QCOMPARE(frmImages::instance().GetPicture(QStringLiteral("File")).cacheKey(), pictureKey);
        QVERIFY(!frmImages::instance().GetIcon(QStringLiteral("DirCompare")).isNull());
    }

    void closeActiveChildClosesOnlyIt()
    {
        MenuItem("mnuFile_Close")->trigger(); // nothing open: nothing happens
        MenuItem("mnuTools_Compare")->trigger();
        MenuItem("mnuTools_RenameImages")->trigger();
        MenuItem("mnuFile_Close")->trigger();
        QTRY_COMPARE(Area()->subWindowList().size(), 1);
        // Rename images was opened last and so was the active child; the one left must be the
        // printable compare window.
        QVERIFY(dynamic_cast<PrintableTool*>(Area()->subWindowList().at(0)->widget()));
    }

    void aRefusingChildKeepsEverythingOpen()
    {
        MenuItem("mnuTools_Compare")->trigger();
        MenuItem("mnuTools_Replace")->trigger();
        BusyTool::busy = true;
        // Exit asks the children to close first, and one refusal is enough to keep the frame on
        // the screen.
        MenuItem("mnuFile_Exit")->trigger();
        QVERIFY(frame->isVisible());
        QCOMPARE(ToolsOf<BusyTool>(Area()).size(), 1);

        BusyTool::busy = false;
        // close() returns true only when the close was accepted, so the same frame can be closed
        // once the work is done.
        QVERIFY(frame->close());
        QVERIFY(!frame->isVisible());
    }

    // SIGTERM (a logout, `systemctl stop`) closes the frame and its windows as the user would,
    // so their runs stop after the files in hand; the program does not end in the middle.
    void aStopSignalClosesTheFrameAsTheUserWould()
    {
        MenuItem("mnuTools_Compare")->trigger();
        QPointer<QWidget> tool = Area()->subWindowList().at(0)->widget();
        // Must come before the signal is raised: the default action of SIGTERM would end the test
        // program.
        CloseOnStopSignals(frame.get());
        QCOMPARE(StopSignalReceived(), 0);
        ::raise(SIGTERM);
        // Polled, so the closing may come from the event loop after raise() has returned.
        QTRY_VERIFY(!frame->isVisible());
        QTRY_VERIFY(tool.isNull());
        QCOMPARE(StopSignalReceived(), SIGTERM);
    }

    void windowMenuListsAndActivatesChildren()
    {
        MenuItem("mnuTools_Compare")->trigger();
        MenuItem("mnuTools_RenameImages")->trigger();
        // Creation order is asked for by name, so that index 0 is the compare window although the
        // other one is active.
        QMdiSubWindow* first = Area()->subWindowList(QMdiArea::CreationOrder).at(0);
        QMenu* windowMenu = frame->findChild<QMenu*>(QStringLiteral("mnuWindow"));
        // The list of windows is built when the menu is about to show, so the signal is emitted by
        // hand instead of popping the menu up.
        Q_EMIT windowMenu->aboutToShow();
        Q_EMIT windowMenu->aboutToShow(); // rebuilt, not appended twice
        QAction* one = frame->findChild<QAction*>(QStringLiteral("mnuWindow_List_1"));
        QAction* two = frame->findChild<QAction*>(QStringLiteral("mnuWindow_List_2"));
        QVERIFY(one && two);
        QCOMPARE(one->text(), QStringLiteral("&1 Printable"));
        QVERIFY(two->isChecked() && !one->isChecked());
        // No event loop runs between the two rebuilds and this count, so the old entries must be
        // deleted at once; entries only scheduled for deletion would still be found and make it 2.
        QCOMPARE(frame->findChildren<QAction*>(QStringLiteral("mnuWindow_List_1")).size(), 1);
        one->trigger();
        QCOMPARE(Area()->currentSubWindow(), first);
    }

    void tilingFillsTheAreaInRowsOrColumns()
    {
        for (int i = 0; i < 3; ++i)
            MenuItem("mnuTools_Compare")->trigger();
        const QRect room = Area()->viewport()->rect();
        MenuItem("mnuWindow_TileH")->trigger();
        int covered = 0;
        for (QMdiSubWindow* window : Area()->subWindowList()) {
            QCOMPARE(window->width(), room.width());
            covered += window->height();
        }
        // The heights must add up to the whole room, including what the division leaves over: in
        // 500 pixels, three strips of 166 cover 498, so the other 2 must go to some strip.
        QCOMPARE(covered, room.height());

        MenuItem("mnuWindow_TileV")->trigger();
        // A set keeps equal values once, so three entries mean that no two windows share a left
        // edge.
        QSet<int> lefts;
        for (QMdiSubWindow* window : Area()->subWindowList()) {
            QCOMPARE(window->height(), room.height());
            lefts.insert(window->x());
        }
        QCOMPARE(lefts.size(), 3);
    }

    // Children with a least size are never tiled below it: the strips run past the area, which
    // then scrolls.
    void tilingNeverCutsAChildBelowItsLeastSize()
    {
        frame->resize(700, 500);
        for (int i = 0; i < 3; ++i)
            MenuItem("mnuTools_Compare")->trigger();
        for (QMdiSubWindow* window : Area()->subWindowList())
            window->setMinimumSize(300, 200);
        const QRect room = Area()->viewport()->rect();
        // Makes sure the case is the intended one: three strips of 200 need 600 pixels, more than
        // the area has. Columns are as short of room, as three of 300 need 900 and the frame is
        // 700 wide.
        QVERIFY(room.height() < 3 * 200);
        for (const char* item : {"mnuWindow_TileH", "mnuWindow_TileV"}) {
            MenuItem(item)->trigger();
            QList<QRect> strips;
            for (QMdiSubWindow* window : Area()->subWindowList()) {
                QVERIFY(window->width() >= 300 && window->height() >= 200);
                strips << window->geometry();
            }
            // Compares each pair once; with three strips these are 0 and 1, 0 and 2, 1 and 2.
            for (int i = 0; i < strips.size(); ++i)
                for (int j = i + 1; j < strips.size(); ++j)
                    QVERIFY2(!strips[i].intersects(strips[j]), item); // side by side, not piled
        }
    }

    // Ctrl+P prints the active child, Ctrl+W closes it, F1 opens the help at its tool's page.
    void shortcutsOfTheFrame()
    {
        test::ScopedScriptedMessages messages;
        MenuItem("mnuTools_Compare")->trigger();
        QTRY_VERIFY(Area()->currentSubWindow());
        // Shortcuts are matched in the active window, so the frame is activated and the child
        // focused before any key is sent.
        QApplication::setActiveWindow(frame.get());
        QTRY_COMPARE(QApplication::activeWindow(), frame.get());
        QWidget* child = Area()->currentSubWindow()->widget();
        child->setFocus();
        QTest::keyClick(child, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(PrintableTool::printed, 1);

        QTest::keyClick(child, Qt::Key_F1);
        auto* help = frame->findChild<frmHelp*>();
        QVERIFY(help && help->isVisible());
        auto* browser = help->findChild<QTextBrowser*>(QStringLiteral("webHelp"));
        // The page belongs to the active child's tool, here the compare tool; with no tool
        // concerned the help opens at index.html.
        QCOMPARE(browser->source().fileName(), QStringLiteral("compare.html"));

        // The help window may have taken the activation, and Ctrl+W would then not reach the
        // frame.
        QApplication::setActiveWindow(frame.get());
        QTRY_COMPARE(QApplication::activeWindow(), frame.get());
        child->setFocus();
        QTest::keyClick(child, Qt::Key_W, Qt::ControlModifier);
        QTRY_COMPARE(Area()->subWindowList().size(), 0);
        QVERIFY(messages->asked.empty());
    }

    // The frame comes back where and as large as the user left it.
    void theFrameRemembersItsSizeAndPlace()
    {
        frame->showNormal();
        frame->setGeometry(40, 50, 720, 510);
        // The window system may apply the new size later, and closing too early would store the
        // old one.
        QTRY_COMPARE(frame->size(), QSize(720, 510));
        QVERIFY(frame->close());
        // The geometry is stored on closing, which is where the second frame gets its size from.
        QVERIFY(!ReadSetting(QStringLiteral("General"), QStringLiteral("Geometry"), QString())
                     .isEmpty());
        frmMain another;
        another.Start();
        QCOMPARE(another.size(), QSize(720, 510));
    }

    void optionsAndAboutOpenModal_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("title");
        QTest::newRow("options") << "mnuTools_Options"
                                 << "Options";
        QTest::newRow("about") << "mnuHelp_About"
                               << "About Parvane";
    }

    void optionsAndAboutOpenModal()
    {
        QFETCH(QString, item);
        QFETCH(QString, title);
        QString shown;
        bool modal = false;
        // Must be set before the trigger, which does not return while the dialog is open. The
        // timer fires inside the dialog's own event loop, reads its title and closes it with Esc.
        // If no dialog comes up, `shown` stays empty and the title check fails.
        QTimer::singleShot(0, this, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog)
                return;
            shown = dialog->windowTitle();
            modal = dialog->isModal();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        frame->findChild<QAction*>(item)->trigger(); // returns once the dialog is closed
        QCOMPARE(shown, title);
        QVERIFY(modal);
    }

    void appMaximizedMaximizesOnlyWhenItEqualsOne_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("maximized");
        QTest::newRow("missing") << QString() << false;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("0") << "0" << false;
        // A number other than 0 is not enough; only 1 maximizes.
        QTest::newRow("2") << "2" << false;
    }

    void appMaximizedMaximizesOnlyWhenItEqualsOne()
    {
        QFETCH(QString, stored);
        QFETCH(bool, maximized);
        // The null string of the "missing" row means that nothing is written, so the case of an
        // absent setting is really tested.
        if (!stored.isNull())
            WriteSetting(QStringLiteral("General"), QStringLiteral("AppMaximized"), stored);
        // The frame from init() started before the setting was written, so a second one has to
        // read it.
        frmMain another;
        another.Start();
        QCOMPARE(another.windowState().testFlag(Qt::WindowMaximized), maximized);
    }

    // A settings file that is not text is said once at start-up, and the defaults are used.
    void anUnreadableSettingsFileIsSaidAtStartUp()
    {
        QFile file(SettingsFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The length is given because the data begins with a zero byte, at which a plain C string
        // would end.
        file.write(QByteArray("\x00\xff\xfe garbage", 12));
        file.close();
        // Must be in place before Start(), which is when the message is given.
        test::ScopedScriptedMessages messages;
        frmMain another;
        another.Start();
        QCOMPARE(messages->asked.size(), size_t(1));
        QCOMPARE(messages->asked[0].text, SettingsProblem());
        QVERIFY(!messages->asked[0].text.isEmpty());
        QCOMPARE(messages->asked[0].icon, MsgIcon::Exclamation);
        QVERIFY(!another.windowState().testFlag(Qt::WindowMaximized));
        test::ClearSettings();
    }

    void missingHelpPagesGiveTheMessage()
    {
        QTemporaryDir empty;
        qputenv("PARVANE_DATA_DIR", empty.path().toUtf8());
        // Made after the variable is set, so that this frame looks for its help in the empty
        // folder.
        frmMain another;
        another.Start();
        test::ScopedScriptedMessages messages;
        another.findChild<QAction*>(QStringLiteral("mnuHelp_Contents"))->trigger();
        another.findChild<QAction*>(QStringLiteral("mnuHelp_Search"))->trigger();
        QCOMPARE(messages->asked.size(), size_t(2));
        for (const MessageRequest& asked : messages->asked) {
            QCOMPARE(asked.text, QStringLiteral("Cannot find help file."));
            QCOMPARE(asked.title, QStringLiteral("Parvane Help"));
            QCOMPARE(asked.icon, MsgIcon::Critical);
        }
        // A failed request must not leave an empty help window behind.
        QVERIFY(!another.findChild<frmHelp*>());
    }

    // The empty workspace says where the tools are, and says nothing once a window is open.
    void anEmptyWorkspaceShowsWhereTheToolsAre()
    {
        auto* hint = frame->findChild<QLabel*>(QStringLiteral("lblEmptyHint"));
        QVERIFY(hint);
        QCOMPARE(hint->text(), QStringLiteral("Open a tool from the Tools menu or the toolbar"));
        QTRY_VERIFY(hint->isVisible());
        QCOMPARE(hint->geometry(), Area()->viewport()->rect()); // centred in the whole area
        MenuItem("mnuTools_Compare")->trigger();
        // Checked without waiting: the hint has to go as soon as the window opens.
        QVERIFY(!hint->isVisible());
        MenuItem("mnuTools_RenameImages")->trigger();
        Area()->currentSubWindow()->close();
        // One of two windows has been closed. Pending events get their chance to run before the
        // check that the hint stays hidden while the other is open.
        QCoreApplication::processEvents();
        QVERIFY(!hint->isVisible());
        MenuItem("mnuWindow_CloseAll")->trigger();
        QTRY_VERIFY(hint->isVisible());
    }

    // The help opens inside the screen beside the frame, where there is room; Esc closes it.
    void helpOpensBesideTheFrameAndEscClosesIt()
    {
        test::ScopedScriptedMessages messages;
        frame->showNormal();
        // A narrow frame near the left edge leaves the room on its right that the help needs.
        frame->setGeometry(10, 10, 300, 400);
        QTRY_COMPARE(frame->size(), QSize(300, 400));
        MenuItem("mnuHelp_Contents")->trigger();
        auto* help = frame->findChild<frmHelp*>();
        QVERIFY(help && help->isVisible());
        const QRect room = help->screen()->availableGeometry();
        QVERIFY(room.contains(help->frameGeometry()));
        QVERIFY(!help->frameGeometry().intersects(frame->frameGeometry()));
        QApplication::setActiveWindow(help);
        QTRY_COMPARE(QApplication::activeWindow(), help);
        // The key goes to the page view and not to the window, since that is where the focus is
        // while reading.
        QTest::keyClick(help->findChild<QTextBrowser*>(QStringLiteral("webHelp")), Qt::Key_Escape);
        // The window is asked after it was closed, so closing may only hide it, not destroy it.
        QTRY_VERIFY(!help->isVisible());
        QVERIFY(frame->isVisible());
        QVERIFY(messages->asked.empty());
    }

    void helpOpensAtContentsAndSearchFindsPages()
    {
        test::ScopedScriptedMessages messages;
        MenuItem("mnuHelp_Contents")->trigger();
        auto* help = frame->findChild<frmHelp*>();
        QVERIFY(help && help->isVisible());
        auto* browser = help->findChild<QTextBrowser*>(QStringLiteral("webHelp"));
        QCOMPARE(browser->source().fileName(), QStringLiteral("index.html"));
        QVERIFY(browser->toPlainText().contains(QStringLiteral("Find and replace")));

        MenuItem("mnuHelp_Search")->trigger();
        // The second request must reuse the help window; the `browser` pointer taken before is
        // also read again below.
        QCOMPARE(frame->findChildren<frmHelp*>().size(), 1);
        QCOMPARE(browser->source().fileName(), QStringLiteral("search.html"));
        auto* search = help->findChild<QLineEdit*>(QStringLiteral("txtSearch"));
        QCOMPARE(help->focusWidget(), search);
        QTest::keyClicks(search, QStringLiteral("PREFIX number"));
        QTest::keyClick(search, Qt::Key_Return);
        auto* results = help->findChild<QListWidget*>(QStringLiteral("lstResults"));
        QStringList titles;
        for (int i = 0; i < results->count(); ++i)
            titles << results->item(i)->text();
        QVERIFY2(titles.contains(QStringLiteral("Rename images")), qPrintable(titles.join(',')));
        QVERIFY(!titles.contains(QStringLiteral("Font sample")));
        // The item's rectangle is given in viewport coordinates, so the click has to go to the
        // viewport and not to the list itself.
        QTest::mouseClick(results->viewport(), Qt::LeftButton, {},
            results->visualItemRect(results->item(0)).center());
        // Any page but the search page will do, as the order of the results is not fixed here.
        QVERIFY(browser->source().fileName() != QStringLiteral("search.html"));

        search->clear();
        QTest::keyClicks(search, QStringLiteral("zzqqxx"));
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(results->count(), 0);
        QCOMPARE(help->findChild<QLabel*>(QStringLiteral("lblResults"))->text(),
            QStringLiteral("No page contains these words."));
        QVERIFY(messages->asked.empty());

        // The help is a window of its own and not in the area's list, so Close all has to deal
        // with it separately.
        MenuItem("mnuWindow_CloseAll")->trigger(); // the help window is closed with the rest
        QVERIFY(!help->isVisible());
        QVERIFY(frame->isVisible());
    }
};

// Supplies the program's entry point for this test class. The moc output is included after it
// because a Q_OBJECT class defined in a .cpp file needs its generated code in the same translation
// unit.
PARVANE_WINDOW_TEST_MAIN(FrameTest)
#include "FrameTest.moc"
