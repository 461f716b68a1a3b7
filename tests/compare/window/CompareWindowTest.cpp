// The comparison window on the offscreen platform: controls found by name, clicked and typed
// into as a user would, messages answered by the scripted service, real trees on disk.

#include "FaultyFileSystem.h"
#include "FindChild.h"
#include "GateFileSystem.h"
#include "ScriptedMessages.h"
#include "TestDir.h"
#include "TestEnvironment.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"
#include "common/AppPaths.h"
#include "common/ForwardingFileSystem.h"
#include "common/General.h"
#include "common/Html.h"
#include "common/MountPoints.h"
#include "common/Settings.h"
#include "common/Shell.h"
#include "common/Utf8.h"
#include "compare/CompareGridModel.h"
#include "compare/CompareReport.h"
#include "compare/CompareRequest.h"
#include "compare/CompareTools.h"
#include "compare/frmCompare.h"
#include "compare/frmCompareInfo.h"
#include "compare/frmFixPlan.h"
#include "controls/BackgroundRun.h"
#include "controls/ToolRegistry.h"
#include "controls/uctSelectDir.h"
#include "history/History.h"
#include "shell/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace parvane {

using test::FsOp;
using test::TestDir;

namespace {

// Modification times in seconds, 100,000,000 apart, so which file is newer depends neither on the
// clock nor on the tolerances these tests set.
constexpr int64_t kOld = 1'600'000'000;
constexpr int64_t kNew = 1'700'000'000;
const QString kTitle = QStringLiteral("Directory Comparison");

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// A file that cannot be opened gives a marker text instead of empty bytes, so a missing report or
// settings file does not look like an empty one.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QString Setting(const char* key)
{
    return ReadSetting(
        QStringLiteral("Compare"), QString::fromLatin1(key), QStringLiteral("<none>"));
}

using test::Child;

void SetFolders(QWidget* window, const std::string& source, const std::string& target)
{
    Child<uctSelectDir>(window, "uctSelSource")->SetFolder(Q(source));
    Child<uctSelectDir>(window, "uctSelTarget")->SetFolder(Q(target));
}

// The spy is connected before the click, so the signal cannot slip past it. wait() counts an
// emission that arrives while it waits, which fits a comparison that reports back through the
// event loop. False means that 30 seconds passed without the signal.
bool RunCompare(frmCompare* window)
{
    QSignalSpy finished(window, &frmCompare::ComparisonFinished);
    QTest::mouseClick(Child<QPushButton>(window, "cmdCompare"), Qt::LeftButton);
    return finished.wait(30000);
}

// Gives the index among the comparison's rows, which equals the grid row as long as the grid is
// neither sorted nor filtered; otherwise go through GridRow. The name must match the display name
// exactly, so it is a full path where ShowFullPath is on. An unknown name ends the test program,
// so callers need no check.
int RowOf(const CompareGridModel* model, std::string_view name)
{
    const auto& rows = model->Rows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].displayName == name)
            return static_cast<int>(i);
    qFatal("no row %s", std::string(name).c_str());
}

// The row is a grid row. Item views take their mouse events on the viewport, and visualRect gives
// viewport coordinates, so the cell's centre can be used as it is.
void ClickCell(QTableView* grid, int row, int column)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

void DoubleClickCell(QTableView* grid, int row, int column)
{
    // What a mouse sends: press, release, double-click, release.
    const QPoint at = grid->visualRect(grid->model()->index(row, column)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at);
}

// On the box itself: a check box laid out wide takes clicks on its box and caption only.
void ClickCheckBox(QCheckBox* box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// A cell without an item counts as an empty text, so the list has one entry for each row and its
// indexes can serve as row numbers.
QStringList Column(QTableWidget* grid, int column)
{
    QStringList texts;
    for (int row = 0; row < grid->rowCount(); ++row)
        texts << (grid->item(row, column) ? grid->item(row, column)->text() : QString());
    return texts;
}

// Finds the row by the property's name in the middle column and reads the given column of it: 0 is
// the source side, 2 the target side. An unknown name gives a marker, which keeps it apart from a
// property that is present but empty.
QString Property(QTableWidget* grid, const QString& name, int column)
{
    const int row = static_cast<int>(Column(grid, 1).indexOf(name));
    return row < 0 ? QStringLiteral("<no row>") : grid->item(row, column)->text();
}

// The scripted service that also lets a test act while a message is up, as a user could.
class ActingMessages : public test::ScriptedMessages {
public:
    // The scripted answer is settled before the hook runs and is returned after it. A hook may
    // therefore close the asking window, and the caller still gets its answer in the middle of
    // that.
    MsgAnswer Show(const MessageRequest& request) override
    {
        const MsgAnswer answer = ScriptedMessages::Show(request);
        if (whileShown)
            whileShown(request);
        return answer;
    }

    // May stay empty, in which case the service only gives the scripted answers.
    std::function<void(const MessageRequest&)> whileShown;
};

using test::GateFileSystem;

// The grid row that shows the row of that name.
int GridRow(const CompareGridModel* model, std::string_view name)
{
    return model->GridRowOf(static_cast<size_t>(RowOf(model, name)));
}

// The names in the order the grid shows them.
std::vector<std::string> ShownNames(const CompareGridModel* model)
{
    // Reads through RowAt, so the list follows the grid's sorting and leaves out hidden rows,
    // while Rows() itself keeps the comparison's order.
    std::vector<std::string> names;
    for (int row = 0; row < model->rowCount(); ++row)
        names.push_back(model->Rows()[model->RowAt(row)].displayName);
    return names;
}

// Clicks the middle of the section, well away from its edges, where a header takes a press as the
// start of a resize. The viewport position allows for horizontal scrolling.
void ClickHeading(QTableView* grid, int section)
{
    QHeaderView* header = grid->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// The tick menu on screen (one closed before may wait to be deleted).
QMenu* OpenTickMenu(QWidget* window)
{
    for (QMenu* menu : window->findChildren<QMenu*>(QStringLiteral("mnuTick")))
        if (menu->isVisible() && QTest::qWaitForWindowExposed(menu))
            return menu;
    qFatal("no context menu");
}

// A right click, as the platform turns it into a context menu, and the menu it opened.
QMenu* OpenContextMenu(QWidget* window, QWidget* target, QPoint at)
{
    // sendEvent returns once the handler has, and the menu is looked up after that. The window
    // must therefore open the menu without blocking; a menu run in its own event loop would keep
    // this call from returning.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
    return OpenTickMenu(window);
}

QAction* MenuAction(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    qFatal("no menu item %s", qPrintable(text));
}

// Clicks a menu item; an item that opens a menu is opened from the keyboard (right arrow), and
// gives that menu.
QMenu* ClickMenuItem(QMenu* menu, const QString& text)
{
    QAction* action = MenuAction(menu, text);
    // The submenu is returned so that calls can be nested, as in "Fix Target" and then "Untick
    // All". A plain item gives null, since nothing further can be clicked.
    if (QMenu* sub = action->menu()) {
        menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Right);
        if (!QTest::qWaitForWindowExposed(sub))
            qFatal("submenu not shown");
        return sub;
    }
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    return nullptr;
}

QStringList ActionTexts(QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << action->text();
    return texts;
}

} // namespace

// Drives the real window against a real tree. Qt Test calls init() and cleanup() around each test
// and each data row, so every run has its own fixture, trees and settings. Most tests set the
// selectors, compare, click grid cells and then check three things: the model's rows, the files on
// disk and the messages asked. Tests that need a worker held or a call to fail install another
// file system for the time being.
class CompareWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::WindowFixture> fixture_;
    TestDir* dir_ = nullptr; // the fixture's tree
    // Holds windows that stand alone. A window opened in the workspace belongs to the workspace
    // and must not be stored here, or it would be deleted twice.
    std::unique_ptr<frmCompare> window_;

    test::ScriptedMessages& Asked() { return fixture_->Messages(); }

    // A window over src/ and tgt/ of a fresh tree, shown at a usable size.
    frmCompare* OpenWindow()
    {
        // On a second call the new window is built before the assignment destroys the old one. A
        // test that needs the first window gone beforehand has to reset window_ itself.
        window_ = std::make_unique<frmCompare>();
        SetFolders(window_.get(), (*dir_)("src"), (*dir_)("tgt"));
        window_->resize(1000, 600);
        window_->show();
        if (!QTest::qWaitForWindowExposed(window_.get()))
            qFatal("window not exposed");
        return window_.get();
    }

    // A window over src/ and tgt/ in a workspace that deletes it when closed, as the frame does.
    frmCompare* OpenInArea()
    {
        // The workspace owns the result. Once the window may have been closed the plain pointer
        // can dangle, so tests that close it watch it through a QPointer.
        auto* window = fixture_->OpenInArea<frmCompare>();
        SetFolders(window, (*dir_)("src"), (*dir_)("tgt"));
        return window;
    }

    // With the default options these files give ten rows, eight of them differing: same.txt and
    // the folder tree are alike. Excluding "bak" leaves nine and seven. lone and tree/deep are
    // missing from the target and count as one row each, without their contents. Many tests state
    // these totals or the whole list of names, so a file added here changes them.
    void MakeTrees()
    {
        TestDir& dir = *dir_;
        dir.MakeFile("src/newer.txt", "source, newer", kNew);
        dir.MakeFile("tgt/newer.txt", "target", kOld);
        dir.MakeFile("src/only-src.txt", "only in source", kOld);
        dir.MakeFile("tgt/only-tgt.txt", "12345", kOld);
        dir.MakeFile("src/same.txt", "same", kOld);
        dir.MakeFile("tgt/same.txt", "same", kOld);
        dir.MakeFile("src/old.bak", "excluded", kOld);
        dir.MakeFile("src/tree/a.txt", "aaa", kOld);
        dir.MakeFile("src/tree/deep/b.txt", "bbbb", kOld);
        dir.MakeFolder("tgt/tree");
        dir.MakeFile("tgt/tree/c.txt", "cc", kOld);
        dir.MakeFile("src/lone/x.txt", "x", kOld);
    }

private Q_SLOTS:
    void init()
    {
        // The fixture comes first because it owns the tree; dir_ merely points into it and
        // MakeTrees writes through that pointer.
        fixture_ = std::make_unique<test::WindowFixture>();
        dir_ = &fixture_->Dir();
        MakeTrees();
        // Fix at once, as without the plan; the tests of the plan switch it back on.
        WriteSetting(QStringLiteral("Compare"), QStringLiteral("ShowFixPlan"), QStringLiteral("0"));
    }

    // Fix with the plan before it: the dialog that came up.
    frmFixPlan* OpenPlan(frmCompare* window)
    {
        // Stands among the slots, but Qt Test runs only those that take no arguments and return
        // void, so this one is not run as a test. The setting is written before the click, and
        // from then on stays on for the rest of the test.
        WriteSetting(QStringLiteral("Compare"), QStringLiteral("ShowFixPlan"), QStringLiteral("1"));
        QSignalSpy shown(window, &frmCompare::PlanShown);
        QTest::mouseClick(Child<QPushButton>(window, "cmdFix"), Qt::LeftButton);
        if (!shown.wait(30000))
            qFatal("no plan shown");
        // A plan closed earlier may still be a child of the window until its deletion is carried
        // out, so the visible one is picked.
        frmFixPlan* plan = nullptr;
        for (frmFixPlan* shownPlan : window->findChildren<frmFixPlan*>())
            if (shownPlan->isVisible())
                plan = shownPlan;
        if (!plan || !QTest::qWaitForWindowExposed(plan))
            qFatal("plan not exposed");
        return plan;
    }

    // Three ticks cover the cases the plan tells apart: a new file, an older file over a newer
    // one, and a whole folder. They are made in an order that differs from the plan's, which shows
    // that the list follows its own rules and not the clicks.
    void thePlanBeforeFixNamesTheNewerFilesFirstAndCancelChangesNothing()
    {
        frmCompare* window = OpenWindow();
        QVERIFY(RunCompare(window));
        auto* grid = Child<QTableView>(window, "grdCompare");
        const CompareGridModel* model = window->GridModel();
        ClickCell(grid, GridRow(model, "/only-src.txt"), CompareGridModel::FixTarget);
        // The one tick against the dates: the source copy is newer, and Fix Source would replace
        // it with the older target file.
        ClickCell(grid, GridRow(model, "/newer.txt"), CompareGridModel::FixSource);
        ClickCell(grid, GridRow(model, "/lone"), CompareGridModel::FixTarget);

        frmFixPlan* plan = OpenPlan(window);
        QVERIFY(plan->isModal());
        QVERIFY(Child<QLabel>(plan, "lblNewer")->isVisible());
        QVERIFY(
            Child<QLabel>(plan, "lblNewer")->text().startsWith(QStringLiteral("1 copy would put")));
        auto* list = Child<QTableView>(plan, "lvwPlan");
        const QAbstractItemModel* items = list->model();
        // Three ticked rows make four items, since the folder lone brings the folder itself and
        // the file x.txt in it.
        QCOMPARE(items->rowCount(), 4);
        // The copy over a NEWER file at the top, with a warning icon; then direction by
        // direction, in the rows' order.
        QCOMPARE(items->index(0, 0).data().toString(), QStringLiteral("Over a NEWER file"));
        QVERIFY(!items->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
        QCOMPARE(items->index(0, 1).data().toString(), QStringLiteral("Source"));
        QCOMPARE(items->index(0, 2).data().toString(), Q((*dir_)("src/newer.txt")));
        QCOMPARE(items->index(1, 0).data().toString(), QStringLiteral("New folder"));
        QCOMPARE(items->index(1, 1).data().toString(), QStringLiteral("Target"));
        QCOMPARE(items->index(1, 2).data().toString(), Q((*dir_)("tgt/lone")));
        QCOMPARE(items->index(2, 2).data().toString(), Q((*dir_)("tgt/lone/x.txt")));
        QCOMPARE(items->index(3, 2).data().toString(), Q((*dir_)("tgt/only-src.txt")));
        // The size column in bytes: "only in source" has 14 characters.
        QCOMPARE(items->index(3, 3).data().toString(), QStringLiteral("14"));
        // The six bytes are the content "target", which would go over the 13 bytes of the newer
        // source file.
        QVERIFY(Child<QLabel>(plan, "lblSourcePlan")
                    ->text()
                    .contains(QStringLiteral("1 file to copy (1 over an existing file, 1 of them "
                                             "NEWER), 0 folders to create, 6 bytes in all")));
        // 14 bytes for only-src.txt and 1 for lone/x.txt make the 15; the new folder adds nothing
        // to the sum.
        QVERIFY(Child<QLabel>(plan, "lblTargetPlan")
                    ->text()
                    .contains(QStringLiteral("2 files to copy, 1 folder to create, 15 bytes")));
        QVERIFY(Child<QPushButton>(plan, "cmdOK")->isEnabled());

        // Cancel: nothing copied, the ticks and Fix as they were.
        QPointer<frmFixPlan> gone(plan);
        QTest::mouseClick(Child<QPushButton>(plan, "cmdCancel"), Qt::LeftButton);
        // The dialog is deleted through the event loop after it closes, so the test waits for the
        // pointer to clear before it looks at the files.
        QTRY_VERIFY(gone.isNull());
        QVERIFY(!dir_->Exists("tgt/only-src.txt"));
        QCOMPARE(dir_->Read("src/newer.txt"), std::string("source, newer"));
        QVERIFY(Child<QPushButton>(window, "cmdFix")->isVisible());
        QVERIFY(Asked().asked.empty());

        // OK: the repair runs.
        plan = OpenPlan(window);
        QSignalSpy repaired(window, &frmCompare::RepairFinished);
        QTest::mouseClick(Child<QPushButton>(plan, "cmdOK"), Qt::LeftButton);
        QVERIFY(repaired.wait(30000));
        QCOMPARE(dir_->Read("tgt/only-src.txt"), std::string("only in source"));
        // The newer source file is replaced after all: the plan warns of such a copy, and OK is
        // the user's consent to it.
        QCOMPARE(dir_->Read("src/newer.txt"), std::string("target"));
        // Counts the ticked rows, so it says three although the plan listed four items.
        QCOMPARE(Asked().asked.back().text, QStringLiteral("3 files/folders have been fixed."));
    }

    void thePlanRefusesCopiesThatDoNotFit()
    {
        // A disk with 10 bytes left.
        class NearlyFull : public ForwardingFileSystem {
        public:
            // Gives 10 for any path. The other calls go through to the real disk, so the 14 bytes
            // needed are still measured on the real file.
            uint64_t FreeBytes(const std::string&) override { return 10; }
        };
        frmCompare* window = OpenWindow();
        QVERIFY(RunCompare(window));
        // Installed after the comparison, so only what follows, the plan among it, sees the nearly
        // full disk.
        test::ScopedFileSystem full(std::make_unique<NearlyFull>());
        auto* grid = Child<QTableView>(window, "grdCompare");
        ClickCell(grid, GridRow(window->GridModel(), "/only-src.txt"), CompareGridModel::FixTarget);
        frmFixPlan* plan = OpenPlan(window);
        QVERIFY(!Child<QPushButton>(plan, "cmdOK")->isEnabled());
        QVERIFY(Child<QLabel>(plan, "lblTargetPlan")
                    ->text()
                    .contains(QStringLiteral("Not enough free space on %1: 14 bytes to write, 10 "
                                             "bytes free.")
                                  .arg(Q((*dir_)("tgt")))));
        // The file is new in the target, so there is no newer file to warn of.
        QVERIFY(!Child<QLabel>(plan, "lblNewer")->isVisible());
        plan->close();
        QVERIFY(!dir_->Exists("tgt/only-src.txt"));
    }

    // A temporary of a run the history knows as interrupted is no row; one no run of the
    // history's made is the user's, and shown.
    void aTemporaryAnInterruptedRunLeftIsNoRow()
    {
        EntryRecord killed;
        killed.tool = "compare";
        // The entry names the target folder and is marked interrupted. The id the history gives it
        // goes into the leftover's name: for id 7 that is ".same.txt.parvane-h7-Ab3dE9". One such
        // file lies directly in the target and one a level below.
        killed.folder = (*dir_)("tgt");
        killed.state = "interrupted";
        const int64_t id = History::Mine().Store().BeginEntry(killed, [](int64_t) {});
        const std::string leftover = ".same.txt.parvane-h" + std::to_string(id) + "-Ab3dE9";
        dir_->MakeFile("tgt/" + leftover, "half a copy", kOld);
        dir_->MakeFile("tgt/tree/" + leftover, "half a copy", kOld);
        dir_->MakeFile("tgt/.same.txt.parvane-Ab3dE9", "no run of the history's", kOld);

        frmCompare* window = OpenWindow();
        QVERIFY(RunCompare(window));
        const std::vector<std::string> names = ShownNames(window->GridModel());
        // Removed before the checks, because a failing QVERIFY returns at once and the entry would
        // then stay in the history.
        History::Mine().Store().RemoveEntry(id);
        QVERIFY(std::find(names.begin(), names.end(), "/" + leftover) == names.end());
        QVERIFY(std::find(names.begin(), names.end(), "/tree/" + leftover) == names.end());
        // The same kind of name without the "h" and id part belongs to no recorded run, so the
        // file must appear.
        QVERIFY(std::find(names.begin(), names.end(), "/.same.txt.parvane-Ab3dE9") != names.end());
        // Proves that tgt/tree was walked. Without it, the missing leftover in that folder could
        // simply mean that nobody had looked there.
        QVERIFY(std::find(names.begin(), names.end(), "/tree/c.txt") != names.end());
    }

    void swapSidesSwapsTheFoldersAndClearsTheGrid()
    {
        frmCompare* window = OpenWindow();
        QVERIFY(RunCompare(window));
        QVERIFY(window->GridModel()->rowCount() > 0);
        QTest::mouseClick(Child<QPushButton>(window, "cmdSwap"), Qt::LeftButton);
        QCOMPARE(Child<uctSelectDir>(window, "uctSelSource")->Folder(), Q((*dir_)("tgt")));
        QCOMPARE(Child<uctSelectDir>(window, "uctSelTarget")->Folder(), Q((*dir_)("src")));
        // The old rows describe the folders the other way round, so they are dropped together with
        // the Fix button. A new comparison is needed before anything can be repaired.
        QCOMPARE(window->GridModel()->rowCount(), 0);
        QVERIFY(!Child<QPushButton>(window, "cmdFix")->isVisible());
        QVERIFY(RunCompare(window));
        const CompareGridModel* model = window->GridModel();
        const ComparisonRow& row
            = model->Rows()[static_cast<size_t>(RowOf(model, "/only-tgt.txt"))];
        // After the swap the former target is the source, so the file that was target-only now
        // reads as missing from the target.
        QCOMPARE(row.resultText(), std::string("Source file was not found in target folder"));
    }

    void theNameHeadingSortsInNaturalOrder()
    {
        // The names are picked to separate the two orders. Character by character, "f10" comes
        // before "F2" because 1 is less than 2; in natural order the digits count as numbers and 2
        // comes before 10. f01 and f1 have the same number.
        for (const char* name : {"f10.txt", "F2.txt", "f1.txt", "f01.txt"}) {
            dir_->MakeFile(std::string("src/n/") + name, "x", kOld);
            dir_->MakeFile(std::string("tgt/n/") + name, "x", kOld);
        }
        frmCompare* window = OpenWindow();
        SetFolders(window, (*dir_)("src/n"), (*dir_)("tgt/n"));
        QVERIFY(RunCompare(window));
        auto* grid = Child<QTableView>(window, "grdCompare");
        const CompareGridModel* model = window->GridModel();
        // The comparison's own order first, case ignored.
        QCOMPARE(ShownNames(model),
            (std::vector<std::string> {"/f01.txt", "/f1.txt", "/f10.txt", "/F2.txt"}));
        ClickHeading(grid, CompareGridModel::Name);
        QCOMPARE(ShownNames(model),
            (std::vector<std::string> {"/f01.txt", "/f1.txt", "/F2.txt", "/f10.txt"}));
        // The icon and the name share one heading, so this counts as the second click and reverses
        // the order. f01 still comes before f1: their numbers are equal, and equal names are not
        // turned round.
        ClickHeading(grid, CompareGridModel::KindIcon);
        QCOMPARE(ShownNames(model),
            (std::vector<std::string> {"/f10.txt", "/F2.txt", "/f01.txt", "/f1.txt"}));
        // The report keeps the comparison's order.
        window->PrintData();
        const QString report = QString::fromUtf8(ReadBytes(Q(GetTempFolder() + "dir_compare.htm")));
        QVERIFY(
            report.indexOf(QStringLiteral("/f10.txt")) < report.indexOf(QStringLiteral("/F2.txt")));
        test::WaitForOpeners();
    }

    void theOptionsForContentsToleranceAndShiftAreKeptAndUsed()
    {
        // Same content with dates 3,600 seconds apart, far outside the tolerance of 2 seconds but
        // exactly one hour. edited.txt is the opposite case: size and date agree and a single
        // letter differs, so only a comparison of contents can find it.
        dir_->MakeFile("src/shifted.txt", "same", kOld + 3600);
        dir_->MakeFile("tgt/shifted.txt", "same", kOld);
        dir_->MakeFile("src/edited.txt", "abc", kOld);
        dir_->MakeFile("tgt/edited.txt", "abd", kOld);
        frmCompare* window = OpenWindow();
        QTest::mouseClick(Child<QPushButton>(window, "chkShowOptions"), Qt::LeftButton);
        auto* contents = Child<QCheckBox>(window, "chkCompareContents");
        auto* tolerance = Child<QLineEdit>(window, "txtTimeTolerance");
        auto* shift = Child<QCheckBox>(window, "chkIgnoreHourShift");
        QVERIFY(!contents->isChecked());
        QCOMPARE(tolerance->text(), QStringLiteral("0"));
        QVERIFY(!shift->isChecked());
        ClickCheckBox(contents);
        QCOMPARE(Setting("CompareContents"), QStringLiteral("1"));
        tolerance->setFocus();
        // The field already shows "0"; selecting everything makes the typed digit replace it.
        // Otherwise the text would become "02" or "20".
        tolerance->selectAll();
        QTest::keyClicks(tolerance, "2");
        QCOMPARE(Setting("TimeTolerance"), QStringLiteral("2"));

        QVERIFY(RunCompare(window));
        // The rows of whichever window is open now.
        const auto text = [&](const char* name) {
            const CompareGridModel* model = window->GridModel();
            return model->Rows()[static_cast<size_t>(RowOf(model, name))].resultText();
        };
        QCOMPARE(
            text("/edited.txt"), std::string("Source and target files have different content"));
        // An hour is more than the 2 seconds allowed, so the dates differ, while the contents have
        // been read and found equal.
        QCOMPARE(text("/shifted.txt"), std::string("Same content, different dates"));
        QCOMPARE(text("/same.txt"), std::string());

        // A new window starts with them; the report says they were in force.
        window_.reset();
        window = OpenWindow();
        QVERIFY(Child<QCheckBox>(window, "chkCompareContents")->isChecked());
        QCOMPARE(Child<QLineEdit>(window, "txtTimeTolerance")->text(), QStringLiteral("2"));
        // The check box lies in the options frame, which has to be open before a click can reach
        // it.
        QTest::mouseClick(Child<QPushButton>(window, "chkShowOptions"), Qt::LeftButton);
        ClickCheckBox(Child<QCheckBox>(window, "chkIgnoreHourShift"));
        QCOMPARE(Setting("IgnoreHourShift"), QStringLiteral("1"));
        QVERIFY(RunCompare(window));
        QCOMPARE(text("/shifted.txt"), std::string()); // the shift makes the dates equal
        window->PrintData();
        const QString report = QString::fromUtf8(ReadBytes(Q(GetTempFolder() + "dir_compare.htm")));
        QVERIFY(
            report.contains(QStringLiteral("<p>Options in force: Compare file contents; Time "
                                           "tolerance: 2 seconds; Ignore one-hour shifts</p>")));
        test::WaitForOpeners();
    }

    void theContentsProgressCountsBytes()
    {
        // Held in the reading of the second pair, after the first has been told of.
        class ReadGate : public ForwardingFileSystem {
        public:
            // Takes the full path of the one file whose opening is to be held.
            explicit ReadGate(std::string held)
                : held_(std::move(held))
            { }
            std::unique_ptr<ReadHandle> OpenReadAt(const TreePath& file, FinalLink link) override
            {
                // Runs on whichever thread does the reading. That thread stops here until Release,
                // while others that open different files pass straight through.
                if (file.Full() == held_) {
                    entered = true;
                    std::unique_lock lock(mutex_);
                    // The condition is tested under the lock before waiting, so a Release that
                    // came first is not missed. open_ stays true afterwards, and later openings of
                    // the same file go through.
                    released_.wait(lock, [this] { return open_; });
                }
                return inner().OpenReadAt(file, link);
            }
            void Release()
            {
                std::lock_guard lock(mutex_);
                open_ = true;
                released_.notify_all();
            }
            // Atomic because the window's thread polls it while the reading thread sets it.
            std::atomic<bool> entered {false};

        private:
            std::string held_;
            std::mutex mutex_;
            std::condition_variable released_;
            bool open_ = false;
        };
        for (const char* side : {"src", "tgt"}) {
            // Each pair counts on both sides: 2 times 1,000 bytes for a.bin and 2 times 500 for
            // b.bin give the 3,000 in the status text.
            dir_->MakeFile(std::string(side) + "/big/a.bin", std::string(1000, 'a'), kOld);
            dir_->MakeFile(std::string(side) + "/big/b.bin", std::string(500, 'b'), kOld);
        }
        auto gate = std::make_unique<ReadGate>((*dir_)("src/big/b.bin"));
        // The raw pointer is taken before the gate is handed over. The installed file system owns
        // it from then on, so the pointer is good for as long as that is in place.
        ReadGate* reads = gate.get();
        test::ScopedFileSystem installed(std::move(gate));
        WriteSetting(
            QStringLiteral("Compare"), QStringLiteral("CompareContents"), QStringLiteral("1"));
        frmCompare* window = OpenWindow();
        SetFolders(window, (*dir_)("src/big"), (*dir_)("tgt/big"));
        QSignalSpy finished(window, &frmCompare::ComparisonFinished);
        QTest::mouseClick(Child<QPushButton>(window, "cmdCompare"), Qt::LeftButton);
        QTRY_VERIFY(reads->entered);
        auto* status = Child<QLabel>(window, "MESSAGE");
        // One thread or several: a's 2,000 bytes are told of in the pairs' order.
        QTRY_VERIFY(status->text().startsWith(QStringLiteral("Comparing contents: ")));
        QVERIFY(status->text().endsWith(QStringLiteral(" of 3,000 bytes")));
        // The comparison cannot finish while b.bin is held, so the gate has to open before the
        // wait for its signal.
        reads->Release();
        QVERIFY(finished.wait(30000));
        QCOMPARE(status->text(), QStringLiteral("2 items, 0 differ"));
    }

    void theDetailsShowTheModeLettersAndTheDifferencesInBold()
    {
        // Size, mode and date all differ, but the date by one second, which the tolerance of 2 set
        // below forgives. That gives both bold and plain rows in one dialog.
        dir_->MakeFile("src/close.txt", "abc", kOld + 1);
        dir_->MakeFile("tgt/close.txt", "abcd", kOld);
        ::chmod((*dir_)("src/close.txt").c_str(), 0755);
        ::chmod((*dir_)("tgt/close.txt").c_str(), 0644);
        // Written before the window is opened, as a window takes its options from the settings
        // when it starts.
        WriteSetting(
            QStringLiteral("Compare"), QStringLiteral("TimeTolerance"), QStringLiteral("2"));
        frmCompare* window = OpenWindow();
        QVERIFY(RunCompare(window));
        DoubleClickCell(Child<QTableView>(window, "grdCompare"),
            GridRow(window->GridModel(), "/close.txt"), CompareGridModel::Name);
        QPointer<frmCompareInfo> details = window->findChild<frmCompareInfo*>();
        QVERIFY(details);
        auto* properties = Child<QTableWidget>(details, "grdProperties");
        QVERIFY(Property(properties, "Attributes", 0).endsWith(QStringLiteral(" (-rwxr-xr-x)")));
        QVERIFY(Property(properties, "Attributes", 2).endsWith(QStringLiteral(" (-rw-r--r--)")));
        // Tells whether a property is shown in bold, and insists that both sides agree: a
        // difference belongs to the pair and not to one of its files.
        const auto bold = [&](const char* name) {
            const int row
                = static_cast<int>(Column(properties, 1).indexOf(QString::fromLatin1(name)));
            const bool source = properties->item(row, 0)->font().bold();
            if (source != properties->item(row, 2)->font().bold())
                qFatal("one side bold, the other not: %s", name);
            return source;
        };
        QVERIFY(bold("Attributes"));
        QVERIFY(bold("Size"));
        QVERIFY(!bold("Name"));
        QVERIFY(!bold("Path")); // where each lies always differs
        QVERIFY(!bold("DateLastModified")); // one second apart, within the tolerance
        details->close();
    }

    void longNamesLoseTheirMiddleAndTheResultColumnFitsItsTexts()
    {
        const std::string deep = "src/a-rather-long-folder-name/and-another-one-below-it/"
                                 "and-a-third-to-make-it-long/the-file-we-want-to-see.txt";
        dir_->MakeFile(deep, "x", kOld);
        // Cuts "src" from the front and the file's name from the end, and makes the folders in
        // between in the target. Were they missing there, the comparison would report the topmost
        // folder as one row and the long file name would not appear.
        dir_->MakeFolder("tgt" + deep.substr(3, deep.rfind('/') - 3));
        frmCompare* window = OpenWindow();
        window->resize(800, 560);
        QVERIFY(RunCompare(window));
        auto* grid = Child<QTableView>(window, "grdCompare");
        const CompareGridModel* model = window->GridModel();
        // The longest form a result takes in this check, with the mark added by a repair. The
        // column must have room for it from the start.
        const QString fixed = QStringLiteral("Target file is newer than source file (FIXED)");
        QVERIFY(grid->columnWidth(CompareGridModel::ResultText)
            >= grid->fontMetrics().horizontalAdvance(fixed));
        const int row = GridRow(model, deep.substr(3));
        const QModelIndex name = model->index(row, CompareGridModel::Name);
        // The tool tip carries the whole name, since the cell itself may have to leave out the
        // middle.
        QCOMPARE(name.data(Qt::ToolTipRole).toString(), Q(deep.substr(3)));
        QCOMPARE(model->index(row, CompareGridModel::ResultText).data(Qt::ToolTipRole).toString(),
            QStringLiteral("Source file was not found in target folder"));
        // What the cell shows keeps the file's name.
        const QString shown = grid->fontMetrics().elidedText(
            Q(deep.substr(3)), Qt::ElideMiddle, grid->columnWidth(CompareGridModel::Name) - 6);
        QVERIFY(shown.endsWith(QStringLiteral("want-to-see.txt")));
    }

    void cleanup()
    {
        // The window goes first, while the fixture's services and tree still exist. dir_ is
        // cleared last because it points into the fixture.
        window_.reset();
        fixture_.reset();
        dir_ = nullptr;
        // A busy cursor that a run set and did not take back would show up here, after whichever
        // test left it.
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void theFirstFailingCheckIsShownAndNothingElseChanges_data()
    {
        // Qt Test calls a data function before init(), when dir_ is still null, so the rows hold
        // plain names and the test joins them to its own tree. In the first two rows both folders
        // are wrong and the message is about the source, which fixes the order of the checks.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        const auto exclamation = static_cast<int>(MsgIcon::Exclamation);
        const auto critical = static_cast<int>(MsgIcon::Critical);
        QTest::newRow("no source") << ""
                                   << ""
                                   << "Please select the source folder." << exclamation;
        QTest::newRow("missing source") << "missing"
                                        << ""
                                        << "The source folder does not exist." << critical;
        QTest::newRow("no target") << "src"
                                   << ""
                                   << "Please select the target folder." << exclamation;
        QTest::newRow("missing target") << "src"
                                        << "missing"
                                        << "The target folder does not exist." << critical;
    }

    void theFirstFailingCheckIsShownAndNothingElseChanges()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, text);
        QFETCH(int, icon);
        frmCompare* window = OpenWindow();
        QVERIFY(RunCompare(window));
        // A successful comparison comes first, so there is something to lose: its rows, the Fix
        // button and the opened options must all outlive the refused one.
        const int rows = window->GridModel()->rowCount();
        QVERIFY(rows > 0);
        QTest::mouseClick(Child<QPushButton>(window, "chkShowOptions"), Qt::LeftButton);
        QVERIFY(Child<QGroupBox>(window, "fraOptions")->isVisible());

        // An empty name stays empty. Joined to the tree it would give the root folder, which
        // exists, and the test would no longer be about a missing choice.
        auto folder = [this](const QString& name) {
            return name.isEmpty() ? std::string() : (*dir_)(name.toStdString());
        };
        SetFolders(window, folder(source), folder(target));
        QTest::mouseClick(Child<QPushButton>(window, "cmdCompare"), Qt::LeftButton);

        // The message comes within the click itself, before any walk, so there is nothing to wait
        // for.
        QCOMPARE(Asked().asked.size(), size_t(1));
        const MessageRequest& asked = Asked().asked.front();
        QCOMPARE(asked.title, kTitle);
        QCOMPARE(asked.text, text);
        QCOMPARE(static_cast<int>(asked.icon), icon);
        QCOMPARE(asked.buttons, MsgButtons::Ok);
        QVERIFY(!window->IsComparing());
        QCOMPARE(window->GridModel()->rowCount(), rows);
        QVERIFY(Child<QPushButton>(window, "chkShowOptions")->isChecked());
        QVERIFY(Child<QGroupBox>(window, "fraOptions")->isVisible());
        QVERIFY(Child<QPushButton>(window, "cmdFix")->isVisible());
    }

    void compareClosesTheOptionsShowsTidiedListsAndOffersFix()
    {
        frmCompare* window = OpenWindow();
        auto* options = Child<QPushButton>(window, "chkShowOptions");
        auto* fix = Child<QPushButton>(window, "cmdFix");
        QVERIFY(!fix->isVisible());
        QTest::mouseClick(options, Qt::LeftButton);
        QVERIFY(Child<QGroupBox>(window, "fraOptions")->isVisible());
        QVERIFY(!Child<QTableView>(window, "grdCompare")->isVisible());

        auto* extensions = Child<QLineEdit>(window, "txtExtensions");
        // Typed untidy on purpose: the setting keeps the text as it was typed, while the field
        // shows the tidied "bak" once a comparison has used it.
        QTest::keyClicks(extensions, " bak ;");
        QCOMPARE(Setting("Extensions"), QStringLiteral(" bak ;"));

        QSignalSpy finished(window, &frmCompare::ComparisonFinished);
        QTest::mouseClick(Child<QPushButton>(window, "cmdCompare"), Qt::LeftButton);
        // The frame is closed before the walk starts.
        QVERIFY(!options->isChecked());
        // Checked without waiting: the click has closed the options frame and brought back the
        // grid by the time it returns, before finished.wait runs the event loop.
        QVERIFY(Child<QTableView>(window, "grdCompare")->isVisible());
        QVERIFY(finished.wait(30000));

        QCOMPARE(extensions->text(), QStringLiteral("bak"));
        // Tidying the field does not write the setting, which still has the user's own text.
        QCOMPARE(Setting("Extensions"), QStringLiteral(" bak ;"));
        QVERIFY(fix->isVisible());
        QVERIFY(fix->isEnabled());
        QVERIFY(Child<QPushButton>(window, "cmdCompare")->isEnabled());
        QVERIFY(!Child<QPushButton>(window, "cmdStop")->isEnabled());
        // The totals: two of the nine rows are the same.
        QCOMPARE(Child<QLabel>(window, "MESSAGE")->text(), QStringLiteral("9 items, 7 differ"));
        for (const ComparisonRow& row : window->GridModel()->Rows())
            QVERIFY(row.displayName != "/old.bak");
        QVERIFY(Asked().asked.empty());

        // Tidied once, as the command line does: "bak;;" keeps an empty entry, which excludes
        // every name without an extension, the folders here.
        extensions->clear();
        QTest::keyClicks(extensions, "bak;;");
        QVERIFY(RunCompare(window));
        QCOMPARE(extensions->text(), QStringLiteral("bak;"));
        QVERIFY(window->GridModel()->rowCount() > 0);
        // The rows left must be files directly below the roots. The search for a slash starts at 1
        // to skip the one each name begins with; a second slash would mean that a folder had been
        // walked into.
        for (const ComparisonRow& row : window->GridModel()->Rows())
            QVERIFY2(
                row.kindIcon == IconKey::File && row.displayName.find('/', 1) == std::string::npos,
                row.displayName.c_str());

        // Nothing to compare: an empty grid, said so.
        SetFolders(window, (*dir_).MakeFolder("empty1"), (*dir_).MakeFolder("empty2"));
        QVERIFY(RunCompare(window));
        QCOMPARE(window->GridModel()->rowCount(), 0);
        QCOMPARE(Child<QLabel>(window, "MESSAGE")->text(),
            QStringLiteral("No files or folders were found to compare."));
    }

    void aClickTicksOneDirectionPerRow()
    {
        frmCompare* window = OpenWindow();
        QVERIFY(RunCompare(window));
        auto* grid = Child<QTableView>(window, "grdCompare");
        const CompareGridModel* model = window->GridModel();
        // Used as a grid row as well: the grid is neither sorted nor filtered in this test, so the
        // two numbers are the same.
        const int newer = RowOf(model, "/newer.txt");
        // A reference into the model's own rows, so each check below sees the marks as the click
        // before it left them.
        const ComparisonRow& row = model->Rows()[static_cast<size_t>(newer)];

        ClickCell(grid, newer, CompareGridModel::FixTarget);
        QCOMPARE(row.fixTarget, FixMark::On);
        ClickCell(grid, newer, CompareGridModel::FixSource);
        QCOMPARE(row.fixSource, FixMark::On);
        // Ticking one direction clears the other, since a pair can be copied one way at a time.
        // Clicking the ticked box again leaves both off; the earlier tick does not come back.
        QCOMPARE(row.fixTarget, FixMark::Off);
        ClickCell(grid, newer, CompareGridModel::FixSource);
        QCOMPARE(row.fixSource, FixMark::Off);
        QCOMPARE(row.fixTarget, FixMark::Off);
        // The same from the keyboard.
        grid->setCurrentIndex(model->index(newer, CompareGridModel::FixTarget));
        QTest::keyClick(grid, Qt::Key_Space);
        QCOMPARE(row.fixTarget, FixMark::On);

        // A row that can only be fixed one way never gains the other box.
        const int lone = RowOf(model, "/only-src.txt");
        const ComparisonRow& oneWay = model->Rows()[static_cast<size_t>(lone)];
        // The source has the file already, so this cell offers no box. Neither a click here nor
        // one on the result text may create a tick.
        ClickCell(grid, lone, CompareGridModel::FixSource);
        ClickCell(grid, lone, CompareGridModel::ResultText);
        QCOMPARE(oneWay.fixSource, FixMark::None);
        QCOMPARE(oneWay.fixTarget, FixMark::Off);
    }

    void fixRepairsBetweenTheComparedRootsCountsFailuresOutAndHidesFix()
    {
        frmCompare* window = OpenWindow();
        QVERIFY(RunCompare(window));
        auto* grid = Child<QTableView>(window, "grdCompare");
        const CompareGridModel* model = window->GridModel();
        for (const char* name : {"/newer.txt", "/only-src.txt", "/lone"})
            ClickCell(grid, RowOf(model, name), CompareGridModel::FixTarget);
        // A selector changed since the comparison does not redirect the repair.
        Child<uctSelectDir>(window, "uctSelSource")->SetFolder(Q(dir_->MakeFolder("elsewhere")));

        test::ScopedFaultyFileSystem fs;
        // The copy to this one target path fails as if the disk were full, while the two other
        // ticked rows go through. That gives one failure message and a closing count of two.
        fs->Fail(FsOp::CopyFile, (*dir_)("tgt/only-src.txt"), ENOSPC);
        QTest::mouseClick(Child<QPushButton>(window, "cmdFix"), Qt::LeftButton);

        QTRY_COMPARE(Asked().asked.size(), size_t(2));
        const MessageRequest& failure = Asked().asked[0];
        QCOMPARE(failure.title, kTitle);
        QCOMPARE(failure.icon, MsgIcon::Exclamation);
        // The message names the row, not the full path, and gives the system's error number. The
        // description after it is left open, because its wording is the system's.
        QVERIFY2(failure.text.startsWith(
                     QStringLiteral("There was a problem fixing file /only-src.txt\r\nError: %1\r\n"
                                    "Description: ")
                         .arg(ENOSPC)),
            qPrintable(failure.text));
        const MessageRequest& closing = Asked().asked[1];
        QCOMPARE(closing.title, kTitle);
        QCOMPARE(closing.text, QStringLiteral("2 files/folders have been fixed."));
        QCOMPARE(closing.icon, MsgIcon::Information);

        QCOMPARE(dir_->Read("tgt/newer.txt"), std::string("source, newer"));
        QCOMPARE(dir_->Read("tgt/lone/x.txt"), std::string("x"));
        QVERIFY(!dir_->Exists("tgt/only-src.txt"));
        // The source selector pointed at elsewhere when Fix was clicked. The repair kept to the
        // roots that had been compared.
        QVERIFY(!dir_->Exists("elsewhere/newer.txt"));

        const auto& rows = model->Rows();
        const ComparisonRow& fixedRow = rows[static_cast<size_t>(RowOf(model, "/lone"))];
        QCOMPARE(fixedRow.resultIcon, IconKey::Checkmark);
        QCOMPARE(
            model->index(RowOf(model, "/lone"), CompareGridModel::ResultText).data().toString(),
            QStringLiteral("Sub-folder was not found in target folder (FIXED)"));
        const ComparisonRow& failedRow = rows[static_cast<size_t>(RowOf(model, "/only-src.txt"))];
        // A failed row keeps its tick and its old icon, so it still reads as a difference and not
        // as repaired.
        QCOMPARE(failedRow.fixTarget, FixMark::On);
        QCOMPARE(failedRow.resultIcon, IconKey::ArrowRedR);

        // Fix disappears even though one row failed. Another try takes a new comparison.
        QVERIFY(!Child<QPushButton>(window, "cmdFix")->isVisible());
        QCOMPARE(Child<QLabel>(window, "MESSAGE")->text(),
            QStringLiteral("2 files/folders have been fixed."));
        QVERIFY(!QGuiApplication::overrideCursor());

        // With Fix gone no box is offered, and a click on where one was does nothing.
        for (int row = 0; row < model->rowCount(); ++row)
            for (const int column : {CompareGridModel::FixSource, CompareGridModel::FixTarget})
                QVERIFY(model->index(row, column).data(Qt::DecorationRole).isNull());
        ClickCell(grid, RowOf(model, "/only-src.txt"), CompareGridModel::FixTarget);
        ClickCell(grid, RowOf(model, "/only-tgt.txt"), CompareGridModel::FixSource);
        // The clicks on the former boxes changed neither the ticked row nor the unticked one.
        QCOMPARE(failedRow.fixTarget, FixMark::On);
        QCOMPARE(rows[static_cast<size_t>(RowOf(model, "/only-tgt.txt"))].fixSource, FixMark::Off);
    }

    void settingsAreWrittenAndRemovedAtTheirMoments()
    {
        frmCompare* window = OpenWindow();
        QTest::mouseClick(Child<QPushButton>(window, "chkShowOptions"), Qt::LeftButton);
        auto* flag = Child<QCheckBox>(window, "chkOption_3");
        // The check box carries the name of its setting in this property. Until the first click
        // nothing is stored under it and the default holds, which is ticked, so one click stores
        // "0".
        QCOMPARE(flag->property("tag").toString(), QStringLiteral("TGT_NEWER"));
        QCOMPARE(Setting("TGT_NEWER"), QStringLiteral("<none>"));
        ClickCheckBox(flag);
        QCOMPARE(Setting("TGT_NEWER"), QStringLiteral("0"));
        ClickCheckBox(Child<QCheckBox>(window, "chkSubfolders"));
        QCOMPARE(Setting("CompareSubfolders"), QStringLiteral("0"));
        QTest::keyClicks(Child<QLineEdit>(window, "txtPrefix"), "~");
        QCOMPARE(Setting("Prefix"), QStringLiteral("~"));
        // The options are stored as they are changed, whereas the folders wait until the window is
        // closed.
        QCOMPARE(Setting("SourceFolder"), QStringLiteral("<none>"));

        window->close();
        QCOMPARE(Setting("SourceFolder"), Q((*dir_)("src")));
        QCOMPARE(Setting("TargetFolder"), Q((*dir_)("tgt")));

        // The next window starts from what was saved.
        window_ = std::make_unique<frmCompare>();
        QCOMPARE(Child<uctSelectDir>(window_.get(), "uctSelSource")->Folder(), Q((*dir_)("src")));
        QVERIFY(!Child<QCheckBox>(window_.get(), "chkOption_3")->isChecked());
        // An option that was left alone still has its default in the new window.
        QVERIFY(Child<QCheckBox>(window_.get(), "chkOption_2")->isChecked());
        QVERIFY(!Child<QCheckBox>(window_.get(), "chkSubfolders")->isChecked());
        QCOMPARE(Child<QLineEdit>(window_.get(), "txtPrefix")->text(), QStringLiteral("~"));

        WriteSetting(QStringLiteral("Compare"), QStringLiteral("SaveFolders"), QStringLiteral("0"));
        window_->close();
        // With SaveFolders off, closing removes the two keys that the earlier close had written;
        // it does not just leave them unchanged.
        QCOMPARE(Setting("SourceFolder"), QStringLiteral("<none>"));
        QCOMPARE(Setting("TargetFolder"), QStringLiteral("<none>"));
    }

    void printWritesTheReportAndOpensIt()
    {
        dir_->MakeFile("src/a&<b>.txt", "markup in a name");
        frmCompare* window = OpenWindow();
        QVERIFY(RunCompare(window));
        // The log is deleted first, so whatever it holds later was opened by this print.
        QFile::remove(Q(test::OpenedFilesLog()));

        window->PrintData();

        const std::string path = GetTempFolder() + "dir_compare.htm";
        QFile report(Q(path));
        QVERIFY(report.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(report.readAll());
        // The characters & < > from the file's name must arrive as entities. The next check makes
        // sure no raw tag slipped through anywhere in the report.
        QVERIFY(html.contains(QStringLiteral(">/a&amp;&lt;b&gt;.txt&nbsp;</td>")));
        QVERIFY(!html.contains(QStringLiteral("<b>")));
        const QString icon = Q(FileUrl((DataFolder() + "/images/icoArrowRedR.gif").toStdString()));
        QVERIFY(html.contains(QStringLiteral("<img src=\"%1\" border=\"0\">").arg(icon)));
        QVERIFY(html.contains(QStringLiteral("Source file was not found in target folder&nbsp;")));
        // One table row for each grid row and one for the headings.
        QCOMPARE(html.count(QStringLiteral("<tr>")), window->GridModel()->rowCount() + 1);

        QFile log(Q(test::OpenedFilesLog()));
        // The report is opened outside this call, so the test waits until the log exists and has
        // something in it.
        QTRY_VERIFY(log.exists() && log.size() > 0);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(log.readAll()).trimmed(), Q(path));
    }

    void detailsOfATargetOnlyFile()
    {
        ::chmod((*dir_)("tgt/only-tgt.txt").c_str(), 0644);
        frmCompare* window = OpenWindow();
        QVERIFY(RunCompare(window));
        auto* grid = Child<QTableView>(window, "grdCompare");
        DoubleClickCell(grid, RowOf(window->GridModel(), "/only-tgt.txt"), CompareGridModel::Name);

        QPointer<frmCompareInfo> details = window->findChild<frmCompareInfo*>();
        QVERIFY(details);
        QVERIFY(details->isModal());
        QCOMPARE(details->windowTitle(), QStringLiteral("Comparison Object Details"));
        QCOMPARE(Child<QLabel>(details, "lblObject")->text(), QStringLiteral("/only-tgt.txt"));
        auto* properties = Child<QTableWidget>(details, "grdProperties");
        QCOMPARE(properties->horizontalHeaderItem(0)->text(), QStringLiteral("Source File"));
        QCOMPARE(properties->horizontalHeaderItem(1)->text(), QStringLiteral("Property"));
        QCOMPARE(properties->horizontalHeaderItem(2)->text(), QStringLiteral("Target File"));
        QCOMPARE(Column(properties, 1),
            QStringList(
                {"Attributes", "DateCreated", "DateLastAccessed", "DateLastModified", "Drive",
                    "Name", "ParentFolder", "Path", "ShortName", "ShortPath", "Size", "Type"}));
        // The file exists in the target alone, so all twelve source cells are empty, while the
        // property names are still listed in full.
        QCOMPARE(Column(properties, 0), QStringList(12, QString()));
        QCOMPARE(Property(properties, "Name", 2), QStringLiteral("only-tgt.txt"));
        QCOMPARE(Property(properties, "Size", 2), QStringLiteral("5"));
        QCOMPARE(Property(properties, "Path", 2), Q((*dir_)("tgt/only-tgt.txt")));
        QCOMPARE(Property(properties, "ParentFolder", 2), Q((*dir_)("tgt")));
        struct stat st { };
        QCOMPARE(::stat((*dir_)("tgt/only-tgt.txt").c_str(), &st), 0);
        // The mode is shown as a decimal number with the letters after it. A regular file with
        // permissions 0644 has the mode 0100644 in octal, which gives "33188 (-rw-r--r--)". The
        // chmod at the start makes this independent of the process's umask.
        QCOMPARE(Property(properties, "Attributes", 2),
            QStringLiteral("%1 (-rw-r--r--)").arg(st.st_mode));
        QVERIFY(!Property(properties, "DateLastModified", 2).isEmpty());
        QVERIFY(!Property(properties, "Drive", 2).isEmpty());

        QTest::mouseClick(Child<QPushButton>(details, "cmdClose"), Qt::LeftButton);
        // The dialog deletes itself after closing, and the pointer clears when that has happened.
        QTRY_VERIFY(details.isNull());
    }

    // Two sides a few seconds apart: the row says one is newer, so the dates must differ too
    // (the short date and the long time); the drive is the mount the file lies on.
    void detailsDatesShowTheSeconds()
    {
        dir_->MakeFile("src/close.txt", "a", kOld + 7);
        dir_->MakeFile("tgt/close.txt", "a", kOld);
        frmCompare* window = OpenWindow();
        QVERIFY(RunCompare(window));
        auto* grid = Child<QTableView>(window, "grdCompare");
        DoubleClickCell(grid, RowOf(window->GridModel(), "/close.txt"), CompareGridModel::Name);
        QPointer<frmCompareInfo> details = window->findChild<frmCompareInfo*>();
        QVERIFY(details);
        auto* properties = Child<QTableWidget>(details, "grdProperties");
        const QString source = Property(properties, "DateLastModified", 0);
        const QString target = Property(properties, "DateLastModified", 2);
        // The expected texts go through the program's own formatting, so the check does not depend
        // on the locale. What matters is that the seven seconds between the files are visible in
        // them.
        QCOMPARE(source, NullToText(QDateTime::fromSecsSinceEpoch(kOld + 7)));
        QCOMPARE(target, NullToText(QDateTime::fromSecsSinceEpoch(kOld)));
        QVERIFY(source != target);
        QCOMPARE(Property(properties, "Drive", 0), Q(MountPointOf((*dir_)("src/close.txt"))));
        details->close();
    }

    void detailsOfAFolderShownWithFullPaths()
    {
        // With full paths on, a row's name begins with its root, so the rows below are looked up
        // by full path. The dialog's heading still shows the part below the root.
        WriteSetting(
            QStringLiteral("Compare"), QStringLiteral("ShowFullPath"), QStringLiteral("1"));
        frmCompare* window = OpenWindow();
        QVERIFY(RunCompare(window));
        auto* grid = Child<QTableView>(window, "grdCompare");
        DoubleClickCell(
            grid, RowOf(window->GridModel(), (*dir_)("src/tree")), CompareGridModel::Name);

        QPointer<frmCompareInfo> details = window->findChild<frmCompareInfo*>();
        QVERIFY(details);
        QCOMPARE(Child<QLabel>(details, "lblObject")->text(), QStringLiteral("/tree"));
        auto* properties = Child<QTableWidget>(details, "grdProperties");
        QCOMPARE(properties->horizontalHeaderItem(0)->text(), QStringLiteral("Source Folder"));
        // The twelve properties of a file, and Files and Subfolders.
        QCOMPARE(properties->rowCount(), 14);
        QCOMPARE(Property(properties, "Files", 0), QStringLiteral("1"));
        QCOMPARE(Property(properties, "Subfolders", 0), QStringLiteral("1"));
        QCOMPARE(Property(properties, "Files", 2), QStringLiteral("1"));
        QCOMPARE(Property(properties, "Subfolders", 2), QStringLiteral("0"));
        QCOMPARE(Property(properties, "Type", 0),
            QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory")).comment());
        // Adding up a folder's size goes on after the dialog has opened, so the size cells are
        // final only once this reports false.
        QTRY_VERIFY(!details->IsSummingSize());
        QCOMPARE(Property(properties, "Size", 0), QStringLiteral("7")); // aaa + bbbb, below too
        QCOMPARE(Property(properties, "Size", 2), QStringLiteral("2"));
        details->close();
        // The first dialog has to be gone before the second is opened, or findChild could return
        // the old one.
        QTRY_VERIFY(details.isNull());

        // What cannot be read is said in its cell; the rest of the column is still filled.
        test::ScopedFaultyFileSystem fs;
        // The target folder can be neither examined nor listed, and in the source just the
        // sub-folder deep is locked. This separates a column that fails almost entirely from one
        // that lacks a part.
        fs->Fail(FsOp::GetInfo, (*dir_)("tgt/tree"), EACCES);
        fs->Fail(FsOp::ListFolder, (*dir_)("tgt/tree"), EACCES);
        fs->Fail(FsOp::ListFolder, (*dir_)("src/tree/deep"), EACCES);
        DoubleClickCell(
            grid, RowOf(window->GridModel(), (*dir_)("src/tree")), CompareGridModel::Name);
        details = window->findChild<frmCompareInfo*>();
        QVERIFY(details);
        properties = Child<QTableWidget>(details, "grdProperties");
        QVERIFY(
            Property(properties, "Attributes", 2).startsWith(QStringLiteral("(cannot be read: ")));
        QVERIFY(Property(properties, "Files", 2).startsWith(QStringLiteral("(cannot be listed: ")));
        QCOMPARE(Property(properties, "Name", 2), QStringLiteral("tree"));
        QTRY_VERIFY(!details->IsSummingSize());
        // The 3 bytes of a.txt were counted; the 4 in deep/b.txt could not be reached, so the sum
        // of 7 seen before shrinks and is marked.
        QCOMPARE(Property(properties, "Size", 0), QStringLiteral("3 (incomplete)"));
        QCOMPARE(Property(properties, "Size", 2), QStringLiteral("0 (incomplete)"));
        details->close();
    }

    void detailsOfARepairedTargetOnlyFileUnderARootThatBeginsWithTheSourceRoot()
    {
        // The target root's text begins with the source root's, and a repaired row no longer
        // carries the target-only icon: the name must still lose the target root.
        WriteSetting(
            QStringLiteral("Compare"), QStringLiteral("ShowFullPath"), QStringLiteral("1"));
        dir_->MakeFile("src-copy/only.txt", "copy");
        frmCompare* window = OpenWindow();
        SetFolders(window, (*dir_)("src"), (*dir_)("src-copy"));
        QVERIFY(RunCompare(window));
        auto* grid = Child<QTableView>(window, "grdCompare");
        const int row = RowOf(window->GridModel(), (*dir_)("src-copy/only.txt"));
        ClickCell(grid, row, CompareGridModel::FixSource);
        QTest::mouseClick(Child<QPushButton>(window, "cmdFix"), Qt::LeftButton);
        // The tick on Fix Source copies the file into src. The row turns into a repaired one, and
        // the details opened next are those of a file that now exists on both sides.
        QTRY_COMPARE(
            window->GridModel()->Rows()[static_cast<size_t>(row)].resultIcon, IconKey::Checkmark);

        DoubleClickCell(grid, row, CompareGridModel::Name);
        QPointer<frmCompareInfo> details = window->findChild<frmCompareInfo*>();
        QVERIFY(details);
        QCOMPARE(Child<QLabel>(details, "lblObject")->text(), QStringLiteral("/only.txt"));
        auto* properties = Child<QTableWidget>(details, "grdProperties");
        // The source path is put together from the source root and the bare name. Had the shorter
        // root been cut off the target's path, "-copy" would have been left in it.
        QCOMPARE(Property(properties, "Path", 0), Q((*dir_)("src/only.txt")));
        QCOMPARE(Property(properties, "Path", 2), Q((*dir_)("src-copy/only.txt")));
        details->close();
    }

    // With every addition at its default, a comparison shows the engine's rows in its order, the
    // settings file holds only what closing the window always wrote, and the report is the one of
    // those rows.
    void everyAdditionAtItsDefaultLeavesRowsSettingsAndReportAsBefore()
    {
        // init() switched the plan off for the other tests; removing the key brings back the
        // default this test is about.
        RemoveSetting(QStringLiteral("Compare"), QStringLiteral("ShowFixPlan"));
        frmCompare* window = OpenWindow();
        QVERIFY(RunCompare(window));
        auto* grid = Child<QTableView>(window, "grdCompare");
        const CompareGridModel* model = window->GridModel();
        QVERIFY(!Child<QCheckBox>(window, "chkDifferencesOnly")->isChecked());
        QVERIFY(!grid->horizontalHeader()->isSortIndicatorShown());

        // The engine is called directly with default options, and its rows are what the grid has
        // to show. Row n of the grid must be row n of the engine, without sorting or filtering in
        // between.
        const std::vector<ComparisonRow> engine
            = CompareFolders((*dir_)("src"), (*dir_)("tgt"), CompareOptions {}).rows;
        QCOMPARE(model->rowCount(), static_cast<int>(engine.size()));
        QCOMPARE(model->Rows().size(), engine.size());
        for (int row = 0; row < model->rowCount(); ++row) {
            const ComparisonRow& shown = model->Rows()[model->RowAt(row)];
            const ComparisonRow& expected = engine[static_cast<size_t>(row)];
            QCOMPARE(model->RowAt(row), static_cast<size_t>(row));
            QCOMPARE(shown.displayName, expected.displayName);
            QCOMPARE(shown.resultIcon, expected.resultIcon);
            QCOMPARE(shown.resultText(), expected.resultText());
            QCOMPARE(shown.fixSource, expected.fixSource);
            QCOMPARE(shown.fixTarget, expected.fixTarget);
            QCOMPARE(model->index(row, CompareGridModel::Name).data().toString(),
                Q(expected.displayName));
        }

        QFile::remove(Q(test::OpenedFilesLog()));
        window->PrintData();
        CompareReportLayout layout;
        // The expected report is built with the column widths and the total width the grid has on
        // screen at this moment, because the window hands those on to the report. The files are
        // then compared byte for byte.
        for (int column = 0; column < 4; ++column)
            layout.columnWidths[static_cast<size_t>(column)] = grid->columnWidth(column);
        layout.gridWidth = grid->width();
        layout.imagesFolder = ToUtf8(DataFolder() + QStringLiteral("/images"));
        QCOMPARE(ReadBytes(Q(GetTempFolder() + "dir_compare.htm")),
            QByteArray::fromStdString(BuildCompareReport(engine, layout)));
        test::WaitForOpeners();

        window->close();
        // Read before the settings are cleared. A clean settings file is then written by the one
        // call that stores the folders, and the two must be identical: any extra key a new option
        // left behind would show.
        const QByteArray written = ReadBytes(SettingsFilePath());
        test::ClearSettings();
        SaveCompareFolders((*dir_)("src"), (*dir_)("tgt"));
        QCOMPARE(written, ReadBytes(SettingsFilePath()));
    }

    // A click on either half of a heading sorts by it, the next one reverses; the name heading
    // brings back the comparison's order. Clicks, Print and Fix go through the sorted grid to
    // the rows themselves, which never move.
    void headingClicksSortTheGridWhileFixAndPrintKeepTheComparisonsOrder()
    {
        frmCompare* window = OpenWindow();
        QVERIFY(RunCompare(window));
        auto* grid = Child<QTableView>(window, "grdCompare");
        const CompareGridModel* model = window->GridModel();
        QHeaderView* header = grid->horizontalHeader();
        const std::vector<std::string> byName = ShownNames(model);
        window->PrintData();
        const QByteArray report = ReadBytes(Q(GetTempFolder() + "dir_compare.htm"));

        // Only in the source (files, then folders), only in the target, differing, the same.
        const std::vector<std::string> byResult {"/old.bak", "/only-src.txt", "/tree/a.txt",
            "/lone", "/tree/deep", "/only-tgt.txt", "/tree/c.txt", "/newer.txt", "/same.txt",
            "/tree"};
        ClickHeading(grid, CompareGridModel::ResultText);
        QCOMPARE(ShownNames(model), byResult);
        QVERIFY(header->isSortIndicatorShown());
        // The click was on the text column and the mark sits on the icon column: the two form one
        // heading, and the icon column stands for both.
        QCOMPARE(header->sortIndicatorSection(), int(CompareGridModel::ResultIcon));
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);

        // Reversed by result; rows that say the same keep their name order.
        ClickHeading(grid, CompareGridModel::ResultIcon);
        // The groups change places, but inside a group the names stay in ascending order.
        // /old.bak, /only-src.txt and /tree/a.txt, for example, say the same thing and keep their
        // sequence in both lists.
        QCOMPARE(ShownNames(model),
            (std::vector<std::string> {"/same.txt", "/tree", "/newer.txt", "/only-tgt.txt",
                "/tree/c.txt", "/lone", "/tree/deep", "/old.bak", "/only-src.txt", "/tree/a.txt"}));
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

        // A click on a fix cell ticks the row under the mouse.
        for (const char* name : {"/newer.txt", "/only-src.txt", "/lone"})
            ClickCell(grid, GridRow(model, name), CompareGridModel::FixTarget);
        for (const char* name : {"/newer.txt", "/only-src.txt", "/lone"})
            QCOMPARE(model->Rows()[static_cast<size_t>(RowOf(model, name))].fixTarget, FixMark::On);
        // Counted over all rows, so a click that went to the wrong row of the sorted grid would be
        // noticed even if the three expected ticks were there too.
        int ticked = 0;
        for (const ComparisonRow& row : model->Rows())
            ticked += row.fixTarget == FixMark::On || row.fixSource == FixMark::On;
        QCOMPARE(ticked, 3);

        // The report is the comparison's, in its order, whatever the grid shows.
        window->PrintData();
        QCOMPARE(ReadBytes(Q(GetTempFolder() + "dir_compare.htm")), report);
        test::WaitForOpeners();

        // The name heading: natural order (the comparison's, with no numbers in the names), then
        // reversed.
        ClickHeading(grid, CompareGridModel::Name);
        QCOMPARE(ShownNames(model), byName);
        QCOMPARE(header->sortIndicatorSection(), int(CompareGridModel::KindIcon));
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        ClickHeading(grid, CompareGridModel::KindIcon);
        // No two names are equal here, so reversing gives the exact mirror of the first order.
        QCOMPARE(ShownNames(model), std::vector<std::string>(byName.rbegin(), byName.rend()));
        // A fix heading does not sort, and the mark stays where it was.
        ClickHeading(grid, CompareGridModel::FixSource);
        QCOMPARE(ShownNames(model), std::vector<std::string>(byName.rbegin(), byName.rend()));
        QCOMPARE(header->sortIndicatorSection(), int(CompareGridModel::KindIcon));

        // The repair copies in the comparison's order.
        test::ScopedFaultyFileSystem fs;
        QSignalSpy repaired(window, &frmCompare::RepairFinished);
        QTest::mouseClick(Child<QPushButton>(window, "cmdFix"), Qt::LeftButton);
        QVERIFY(repaired.wait(30000));
        QStringList copied; // the rows' copies, not those of a folder's contents
        for (const test::FaultyFileSystem::Call& call : fs->Calls()) {
            // The paths of src and tgt are equally long, so cutting off that many characters
            // leaves the part below the root for a path on either side.
            const QString below = Q(call.path).mid(static_cast<int>((*dir_)("src").size()));
            // A slash at position 0 and nowhere later means an item directly below the root:
            // "/lone" counts, "/lone/x.txt" does not.
            if ((call.op == FsOp::CopyFile || call.op == FsOp::CopyFolder)
                && below.lastIndexOf(QLatin1Char('/')) == 0)
                copied << below;
        }
        // Neither the reversed grid nor the order of the clicks affects the sequence of the
        // copies.
        QCOMPARE(copied, QStringList({"/lone", "/newer.txt", "/only-src.txt"}));
        QCOMPARE(Asked().asked.back().text, QStringLiteral("3 files/folders have been fixed."));
    }

    void differencesOnlyHidesTheSameRowsButTheyStayInTheReport()
    {
        frmCompare* window = OpenWindow();
        QVERIFY(RunCompare(window));
        auto* grid = Child<QTableView>(window, "grdCompare");
        const CompareGridModel* model = window->GridModel();
        auto* differencesOnly = Child<QCheckBox>(window, "chkDifferencesOnly");
        QCOMPARE(differencesOnly->text(), QStringLiteral("Show differences only"));
        QCOMPARE(Child<QLabel>(window, "MESSAGE")->text(), QStringLiteral("10 items, 8 differ"));
        window->PrintData();
        const QByteArray report = ReadBytes(Q(GetTempFolder() + "dir_compare.htm"));
        // The current cell is put on a row whose number changes when /same.txt and /tree above it
        // are hidden, so keeping the number would not be enough to keep the row.
        grid->setCurrentIndex(model->index(GridRow(model, "/tree/c.txt"), CompareGridModel::Name));

        ClickCheckBox(differencesOnly);
        QVERIFY(differencesOnly->isChecked());
        QCOMPARE(ShownNames(model),
            (std::vector<std::string> {"/lone", "/newer.txt", "/old.bak", "/only-src.txt",
                "/only-tgt.txt", "/tree/a.txt", "/tree/c.txt", "/tree/deep"}));
        // Hiding affects the view. The model still has all ten rows, and that is why the report
        // comes out unchanged.
        QCOMPARE(model->Rows().size(), size_t(10));
        // The current row stays the one the user was on.
        QCOMPARE(grid->currentIndex().row(), GridRow(model, "/tree/c.txt"));
        window->PrintData();
        QCOMPARE(ReadBytes(Q(GetTempFolder() + "dir_compare.htm")), report);
        test::WaitForOpeners();

        // Sorting keeps them hidden, and so does the next comparison.
        ClickHeading(grid, CompareGridModel::ResultText);
        QCOMPARE(model->rowCount(), 8);
        QVERIFY(RunCompare(window));
        QCOMPARE(model->rowCount(), 8);
        // The new comparison keeps both the filter and the sorting by result: in name order /lone
        // would be first.
        QCOMPARE(ShownNames(model).front(), std::string("/old.bak"));

        ClickCheckBox(differencesOnly);
        QCOMPARE(model->rowCount(), 10);
    }

    void tickAllAndUntickAllFromTheHeadingsAndTheGrid()
    {
        frmCompare* window = OpenWindow();
        QVERIFY(RunCompare(window));
        auto* grid = Child<QTableView>(window, "grdCompare");
        const CompareGridModel* model = window->GridModel();
        const auto& rows = model->Rows();
        const ComparisonRow& newer = rows[static_cast<size_t>(RowOf(model, "/newer.txt"))];
        // One tick in the other direction, to see what Tick All for the target does with a row
        // that is already ticked for the source.
        ClickCell(grid, GridRow(model, "/newer.txt"), CompareGridModel::FixSource);
        QCOMPARE(newer.fixSource, FixMark::On);

        // On the Fix Target heading: that direction, on every row that offers it.
        QHeaderView* header = grid->horizontalHeader();
        QMenu* menu = OpenContextMenu(window, header->viewport(),
            QPoint(header->sectionViewportPosition(CompareGridModel::FixTarget) + 5,
                header->height() / 2));
        QCOMPARE(ActionTexts(menu), QStringList({"Tick All (not newer files)", "Untick All"}));
        // Nothing is ticked in the direction of this heading yet, and the tick on the source side
        // does not count for it.
        QVERIFY(!MenuAction(menu, QStringLiteral("Untick All"))->isEnabled());
        ClickMenuItem(menu, QStringLiteral("Tick All (not newer files)"));
        int targets = 0;
        for (const ComparisonRow& row : rows) {
            QVERIFY(row.fixTarget != FixMark::Off);
            targets += row.fixTarget == FixMark::On;
            QVERIFY(row.fixSource != FixMark::On); // one direction a row
        }
        // The six rows with a target box are /lone, /newer.txt, /old.bak, /only-src.txt,
        // /tree/a.txt and /tree/deep. /newer.txt is among them because its source is the newer
        // file, and it loses its source tick in exchange.
        QCOMPARE(targets, 6);
        QCOMPARE(newer.fixSource, FixMark::Off);

        // Anywhere else on the grid: both directions.
        const QRect nameCell = grid->visualRect(model->index(0, CompareGridModel::Name));
        menu = OpenContextMenu(window, grid->viewport(), nameCell.center());
        QCOMPARE(ActionTexts(menu), QStringList({"Fix Source", "Fix Target"}));
        // The inner call opens the submenu for the direction and returns it; the outer call clicks
        // the item in it.
        ClickMenuItem(
            ClickMenuItem(menu, QStringLiteral("Fix Target")), QStringLiteral("Untick All"));
        for (const ComparisonRow& row : rows)
            QVERIFY(row.fixTarget != FixMark::On);

        // From the keyboard on a Fix Source cell: that direction.
        grid->setFocus();
        grid->setCurrentIndex(
            model->index(GridRow(model, "/only-tgt.txt"), CompareGridModel::FixSource));
        // An event from the keyboard carries no useful position, so the window has to take the
        // direction from the current cell.
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), QPoint());
        QApplication::sendEvent(grid, &key);
        ClickMenuItem(OpenTickMenu(window), QStringLiteral("Tick All (not newer files)"));
        int sources = 0;
        for (const ComparisonRow& row : rows)
            sources += row.fixSource == FixMark::On;
        // /only-tgt.txt and /tree/c.txt; not /newer.txt, whose newer source the older target
        // would replace. One by one it can still be ticked.
        QCOMPARE(sources, 2);
        QCOMPARE(newer.fixSource, FixMark::Off);
        ClickCell(grid, GridRow(model, "/newer.txt"), CompareGridModel::FixSource);
        QCOMPARE(newer.fixSource, FixMark::On);

        // After Fix nothing is offered.
        QTest::mouseClick(Child<QPushButton>(window, "cmdFix"), Qt::LeftButton);
        QTRY_VERIFY(!Child<QPushButton>(window, "cmdFix")->isVisible());
        menu = OpenContextMenu(window, header->viewport(),
            QPoint(header->sectionViewportPosition(CompareGridModel::FixTarget) + 5,
                header->height() / 2));
        // The menu still opens after the repair but its item is disabled, in line with the boxes
        // that are gone from the grid.
        QVERIFY(!MenuAction(menu, QStringLiteral("Tick All (not newer files)"))->isEnabled());
        menu->close();
    }

    // While the walk is held the status counts the entries read; Stop ends it, and the grid is
    // the one before the run, repaired between its own roots.
    void stopMidWalkShowsTheCountAndLeavesTheGridAsBefore()
    {
        for (int i = 0; i < 5; ++i)
            dir_->MakeFile("src/f" + std::to_string(i) + ".txt", "x");
        dir_->MakeFile("src/zzz/z.txt", "z");
        frmCompare* window = OpenWindow();
        QVERIFY(RunCompare(window));
        auto* grid = Child<QTableView>(window, "grdCompare");
        const CompareGridModel* model = window->GridModel();
        ClickCell(grid, GridRow(model, "/newer.txt"), CompareGridModel::FixTarget);
        // Names and ticks are copied, because the rows in the model are cleared while the next
        // comparison runs.
        std::vector<std::pair<std::string, FixMark>> before;
        for (const ComparisonRow& row : model->Rows())
            before.emplace_back(row.displayName, row.fixTarget);

        // Another target, where zzz is too, so the walk goes into it.
        dir_->MakeFolder("elsewhere/zzz");
        SetFolders(window, (*dir_)("src"), (*dir_)("elsewhere"));
        auto gate = std::make_unique<GateFileSystem>(GateFileSystem::Hold::Listing, "/src/zzz");
        GateFileSystem* walk = gate.get();
        // Kept in an optional so that it can be removed in the middle of the test; the repair
        // further down runs on the ordinary file system again.
        std::optional<test::ScopedFileSystem> installed(std::in_place, std::move(gate));
        auto* stop = Child<QPushButton>(window, "cmdStop");
        QCOMPARE(stop->text(), QStringLiteral("&Stop"));
        QVERIFY(!stop->isEnabled());
        QSignalSpy finished(window, &frmCompare::ComparisonFinished);
        QTest::mouseClick(Child<QPushButton>(window, "cmdCompare"), Qt::LeftButton);
        QTRY_VERIFY(walk->entered);
        QVERIFY(stop->isEnabled());
        QVERIFY(!Child<QPushButton>(window, "cmdCompare")->isEnabled());
        QCOMPARE(model->rowCount(), 0);

        // The path is escaped because a temporary folder's name may contain characters that mean
        // something in a pattern. The first group captures the number of entries.
        const QRegularExpression counted(QStringLiteral("^(\\d+) entries \u00b7 Checking %1/")
                                             .arg(QRegularExpression::escape(Q((*dir_)("src")))));
        auto* status = Child<QLabel>(window, "MESSAGE");
        QTRY_VERIFY2(counted.match(status->text()).hasMatch(), qPrintable(status->text()));
        // The files f0.txt to f4.txt come before zzz and have been counted by the time the walk is
        // held there.
        QVERIFY(counted.match(status->text()).captured(1).toInt() >= 5);

        // Stop is clicked while the walk is still held, and the gate opens afterwards. In the
        // other order the walk could finish before the request arrived.
        QTest::mouseClick(stop, Qt::LeftButton);
        walk->Release();
        QVERIFY(finished.wait(30000));
        installed.reset();
        QCOMPARE(status->text(), QStringLiteral("The comparison was stopped."));
        QVERIFY(!stop->isEnabled());
        std::vector<std::pair<std::string, FixMark>> after;
        for (const ComparisonRow& row : model->Rows())
            after.emplace_back(row.displayName, row.fixTarget);
        // The earlier rows return together with their ticks, so the stopped run has cost the user
        // nothing.
        QVERIFY(after == before);
        QCOMPARE(model->rowCount(), static_cast<int>(before.size()));
        auto* fix = Child<QPushButton>(window, "cmdFix");
        QVERIFY(fix->isVisible() && fix->isEnabled());

        QSignalSpy repaired(window, &frmCompare::RepairFinished);
        QTest::mouseClick(fix, Qt::LeftButton);
        QVERIFY(repaired.wait(30000));
        // The selectors still name elsewhere, but the rows restored came from src and tgt, and the
        // repair goes there.
        QCOMPARE(dir_->Read("tgt/newer.txt"), std::string("source, newer"));
        QVERIFY(!dir_->Exists("elsewhere/newer.txt"));
    }

    // Stop during a repair ends it after the copy in hand; the rest stays ticked and Fix goes on
    // with it.
    void stopDuringARepairEndsAfterTheCurrentCopy()
    {
        for (int i = 0; i < 4; ++i)
            dir_->MakeFile("src/only-" + std::to_string(i) + ".txt", "x", kOld);
        frmCompare* window = OpenWindow();
        QVERIFY(RunCompare(window));
        auto* grid = Child<QTableView>(window, "grdCompare");
        const CompareGridModel* model = window->GridModel();
        for (int i = 0; i < 4; ++i)
            ClickCell(grid, GridRow(model, "/only-" + std::to_string(i) + ".txt"),
                CompareGridModel::FixTarget);

        // Holds the first copy whatever its path, so the repair stands still inside row 1 of 4
        // while Stop is clicked.
        auto gate = std::make_unique<GateFileSystem>(GateFileSystem::Hold::Copy);
        GateFileSystem* copy = gate.get();
        std::optional<test::ScopedFileSystem> installed(std::in_place, std::move(gate));
        QSignalSpy repaired(window, &frmCompare::RepairFinished);
        QTest::mouseClick(Child<QPushButton>(window, "cmdFix"), Qt::LeftButton);
        QTRY_VERIFY(copy->entered);
        auto* status = Child<QLabel>(window, "MESSAGE");
        QTRY_COMPARE(status->text(), QStringLiteral("1 of 4 \u00b7 Fixing /only-0.txt"));
        auto* stop = Child<QPushButton>(window, "cmdStop");
        QVERIFY(stop->isEnabled());
        // Requested during the copy and before its release. The copy in hand is finished, and the
        // request is seen ahead of the next one.
        QTest::mouseClick(stop, Qt::LeftButton);
        copy->Release();
        QVERIFY(repaired.wait(30000));
        installed.reset();

        QCOMPARE(status->text(),
            QStringLiteral("The repair was stopped. 1 files/folders have been fixed."));
        // A stopped repair reports in the status line alone; the closing message box is for a run
        // that went to its end.
        QVERIFY(Asked().asked.empty());
        QVERIFY(dir_->Exists("tgt/only-0.txt"));
        QVERIFY(!dir_->Exists("tgt/only-1.txt"));
        const auto& rows = model->Rows();
        QCOMPARE(
            rows[static_cast<size_t>(RowOf(model, "/only-0.txt"))].resultIcon, IconKey::Checkmark);
        QCOMPARE(rows[static_cast<size_t>(RowOf(model, "/only-1.txt"))].fixTarget, FixMark::On);

        auto* fix = Child<QPushButton>(window, "cmdFix");
        QVERIFY(fix->isVisible() && fix->isEnabled());
        QTest::mouseClick(fix, Qt::LeftButton);
        // The same spy serves again, because wait() looks for a further emission and not for the
        // one it has recorded.
        QVERIFY(repaired.wait(30000));
        // Three, not four: the row done before the stop is not repaired or counted a second time.
        QCOMPARE(Asked().asked.back().text, QStringLiteral("3 files/folders have been fixed."));
        QVERIFY(dir_->Exists("tgt/only-3.txt"));
    }

    void comparingAFolderWithItselfOrInsideItselfAsksFirst_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("question"); // empty: none
        // The cases name one folder in different ways: with a slash at the end, through "..", and
        // through a link. Comparing the texts would miss them, so what counts is the folder they
        // lead to.
        const QString same = QString::fromLatin1(kSameFolderQuestion);
        const QString targetInside = QString::fromLatin1(kTargetInsideSourceQuestion);
        QTest::newRow("the same path") << "src"
                                       << "src" << same;
        QTest::newRow("a trailing slash") << "src"
                                          << "src/" << same;
        QTest::newRow("through ..") << "src"
                                    << "tgt/../src" << same;
        QTest::newRow("through a link") << "src"
                                        << "link-to-src" << same;
        QTest::newRow("target inside") << "src"
                                       << "src/tree" << targetInside;
        QTest::newRow("source inside, through a link")
            << "link-to-tree"
            << "src" << QString::fromLatin1(kSourceInsideTargetQuestion);
        QTest::newRow("two folders") << "src"
                                     << "tgt" << QString();
        // "src-copy" begins with "src" but does not lie inside it. A plain comparison of
        // beginnings would ask here without cause.
        QTest::newRow("a name that begins with the other") << "src"
                                                           << "src-copy" << QString();
    }

    void comparingAFolderWithItselfOrInsideItselfAsksFirst()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, question);
        // The links are made here because the data function has no tree yet. link-to-tree leads
        // into src, which makes the source lie inside the target in the case that uses it.
        QCOMPARE(::symlink((*dir_)("src").c_str(), (*dir_)("link-to-src").c_str()), 0);
        QCOMPARE(::symlink((*dir_)("src/tree").c_str(), (*dir_)("link-to-tree").c_str()), 0);
        dir_->MakeFolder("src-copy");
        frmCompare* window = OpenWindow();
        SetFolders(window, (*dir_)(source.toStdString()), (*dir_)(target.toStdString()));
        if (question.isEmpty()) {
            QVERIFY(RunCompare(window));
            QVERIFY(Asked().asked.empty());
            return;
        }

        Asked().answers = {MsgAnswer::No};
        QTest::mouseClick(Child<QPushButton>(window, "cmdCompare"), Qt::LeftButton);
        QCOMPARE(Asked().asked.size(), size_t(1));
        const MessageRequest& asked = Asked().asked.front();
        QCOMPARE(asked.title, kTitle);
        QCOMPARE(asked.text, question);
        QCOMPARE(asked.icon, MsgIcon::Question);
        QCOMPARE(asked.buttons, MsgButtons::YesNo);
        QVERIFY(!window->IsComparing()); // a No: nothing walked
        // The status line is still empty, so no walk had even begun when the question was answered
        // with No.
        QCOMPARE(Child<QLabel>(window, "MESSAGE")->text(), QString());

        Asked().answers = {MsgAnswer::Yes};
        QVERIFY(RunCompare(window));
        // Two in total: the question is asked again at the second click, so the earlier No is not
        // remembered, and nothing else is asked.
        QCOMPARE(Asked().asked.size(), size_t(2));
        QVERIFY(window->GridModel()->rowCount() > 0);
    }

    // The selectors take a typed folder, checked when the field is left; the window's own check
    // names a missing one at Compare. Tab goes through each field and its button.
    void typedFoldersAndTheTabOrder()
    {
        frmCompare* window = OpenWindow();
        // Key events and the Tab order depend on the focus, and a widget has the focus only while
        // its window is active.
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto* source = Child<uctSelectDir>(window, "uctSelSource");
        auto* field = Child<QLineEdit>(source, "lblDirectory");
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, Q((*dir_)("missing")));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(source->FolderMissing());
        QCOMPARE(source->Folder(), Q((*dir_)("missing")));
        QTest::mouseClick(Child<QPushButton>(window, "cmdCompare"), Qt::LeftButton);
        // Leaving the field marked the folder as missing without a message. The one message comes
        // from the click on Compare.
        QCOMPARE(Asked().asked.size(), size_t(1));
        QCOMPARE(Asked().asked[0].text, QStringLiteral("The source folder does not exist."));

        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, Q((*dir_)("src")));
        QTest::keyClick(field, Qt::Key_Tab); // leaving the field checks it
        QVERIFY(!source->FolderMissing());
        QVERIFY(RunCompare(window));
        QCOMPARE(window->GridModel()->rowCount(), 10);

        field->setFocus();
        QStringList visited;
        for (int step = 0; step < 9; ++step) {
            // Sent to whatever has the focus at that moment, so each step starts where the one
            // before it ended.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            // Both selectors use the same names for their parts, so the parent's name is needed to
            // tell them apart. cmdStop is not in the list because it is disabled between runs, and
            // Tab skips disabled controls.
            visited << (focus->parentWidget()->objectName() + QLatin1Char('.')
                + focus->objectName());
        }
        QCOMPARE(visited,
            QStringList({"uctSelSource.cmdSelect", "frmCompare.cmdSwap",
                "uctSelTarget.lblDirectory", "uctSelTarget.cmdSelect", "frmCompare.chkShowOptions",
                "frmCompare.chkDifferencesOnly", "frmCompare.cmdFix", "frmCompare.cmdCompare",
                "frmCompare.cmdClose"}));
    }

    void closingTheWindowDuringAWalkStopsItSafely()
    {
        // Folders on both sides, so that the walk would go into each of the forty if it were not
        // stopped.
        for (int i = 0; i < 40; ++i) {
            dir_->MakeFile("src/f" + std::to_string(i) + "/x.txt", "x");
            dir_->MakeFile("tgt/f" + std::to_string(i) + "/x.txt", "x");
        }
        frmCompare* window = OpenInArea();
        auto* subWindow = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        // Snaps back to the window's least size: 600 by 400, or what its controls need.
        subWindow->resize(200, 150);
        QCOMPARE(subWindow->size(), subWindow->minimumSize());
        QVERIFY(subWindow->width() >= 600 && subWindow->height() >= 400);
        QVERIFY(window->width() >= window->minimumSizeHint().width());

        auto gate = std::make_unique<GateFileSystem>();
        GateFileSystem* walk = gate.get();
        test::ScopedFileSystem installed(std::move(gate));
        QTest::mouseClick(Child<QPushButton>(window, "cmdCompare"), Qt::LeftButton);
        QTRY_VERIFY(walk->entered);
        QVERIFY(window->IsComparing());
        QVERIFY(!Child<QPushButton>(window, "cmdCompare")->isEnabled());
        QVERIFY(QGuiApplication::overrideCursor());

        QPointer<frmCompare> alive(window);
        QTest::mouseClick(Child<QPushButton>(window, "cmdClose"), Qt::LeftButton);
        // The window goes away while the walk is still held in its listing, so closing does not
        // wait for the worker, and the worker must not need the window afterwards.
        QTRY_VERIFY(alive.isNull());
        QCOMPARE(Setting("SourceFolder"), Q((*dir_)("src")));
        QVERIFY(!QGuiApplication::overrideCursor());

        walk->Release();
        // The worker has to be finished before the count is read, and also before the gate and the
        // trees it uses are taken away at the end of the test.
        ToolWorkers().waitForDone();
        // The walk ended after the entry it was on, not after the 40 folders.
        QVERIFY2(walk->listings <= 2, qPrintable(QString::number(walk->listings)));
    }

    void closingTheWindowWhileThePlanIsReadStopsItSafely()
    {
        frmCompare* window = OpenInArea();
        QVERIFY(RunCompare(window));
        auto* grid = Child<QTableView>(window, "grdCompare");
        ClickCell(grid, GridRow(window->GridModel(), "/lone"), CompareGridModel::FixTarget);
        WriteSetting(QStringLiteral("Compare"), QStringLiteral("ShowFixPlan"), QStringLiteral("1"));
        // The plan has to look into the ticked folder to list its files, and this is where it is
        // held. The comparison is over by then, so its own listings do not meet the gate.
        auto gate = std::make_unique<GateFileSystem>(GateFileSystem::Hold::Listing, "/src/lone");
        GateFileSystem* plan = gate.get();
        test::ScopedFileSystem installed(std::move(gate));
        QTest::mouseClick(Child<QPushButton>(window, "cmdFix"), Qt::LeftButton);
        QTRY_VERIFY(plan->entered);
        // Reading the plan counts as a run: the controls that would change the comparison are
        // locked and Stop is offered.
        QVERIFY(!Child<QPushButton>(window, "cmdCompare")->isEnabled());
        QVERIFY(!Child<QPushButton>(window, "cmdSwap")->isEnabled());
        QVERIFY(Child<QPushButton>(window, "cmdStop")->isEnabled());

        QPointer<frmCompare> alive(window);
        QTest::mouseClick(Child<QPushButton>(window, "cmdClose"), Qt::LeftButton);
        QTRY_VERIFY(alive.isNull());
        QVERIFY(!QGuiApplication::overrideCursor());
        plan->Release();
        ToolWorkers().waitForDone();
        QVERIFY(!dir_->Exists("tgt/lone")); // nothing was copied
    }

    void closingTheWindowAtARepairFailureStopsTheRepairThere()
    {
        for (int i = 0; i < 20; ++i)
            dir_->MakeFile("src/only-" + std::to_string(i) + ".txt", "x", kOld);
        frmCompare* window = OpenInArea();
        // Fetched now, because the hook below closes this outer window from within the message.
        auto* subWindow = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        QVERIFY(RunCompare(window));
        auto* grid = Child<QTableView>(window, "grdCompare");
        const auto& rows = window->GridModel()->Rows();
        std::string first;
        for (size_t i = 0; i < rows.size(); ++i) {
            // Off marks a row that offers a target box not yet ticked; None would have nothing to
            // click. The loop index serves as the grid row, since nothing is sorted or hidden.
            if (rows[i].fixTarget != FixMark::Off)
                continue;
            // A copy of the name, not a reference: it must outlive the window and its rows.
            if (first.empty())
                first = rows[i].displayName;
            ClickCell(grid, static_cast<int>(i), CompareGridModel::FixTarget);
        }
        QVERIFY(!first.empty());

        // The first row fails; the user closes the window while its message is up.
        auto acting = std::make_unique<ActingMessages>();
        ActingMessages* asked = acting.get();
        asked->whileShown = [subWindow](const MessageRequest& request) {
            // The failure message is the one with the exclamation mark, so the window closes
            // exactly while the repair waits for that answer.
            if (request.icon == MsgIcon::Exclamation)
                subWindow->close();
        };
        // The earlier service is kept and put back at the end, since the fixture's own messages
        // are in use again from then on.
        std::unique_ptr<Messages> previous = SetMessages(std::move(acting));
        test::ScopedFaultyFileSystem fs;
        // Any operation on the path fails, because the first ticked row may be a folder as well as
        // a file, and the two are copied by different calls.
        fs->Fail(FsOp::Any, (*dir_)("src") + first, ENOSPC);

        QPointer<frmCompare> alive(window);
        QTest::mouseClick(Child<QPushButton>(window, "cmdFix"), Qt::LeftButton);
        // Still true straight after the click: the repair runs in the background, and the event
        // loop has not yet delivered the failure.
        QVERIFY(window->IsRepairing());
        QVERIFY(QGuiApplication::overrideCursor());
        QVERIFY(!Child<QPushButton>(window, "cmdFix")->isEnabled());
        QVERIFY(!Child<QPushButton>(window, "cmdCompare")->isEnabled());
        QTRY_VERIFY(alive.isNull());
        ToolWorkers().waitForDone();

        // The failure was seen and answered before any other copy; none followed the close.
        QCOMPARE(asked->asked.size(), size_t(1));
        QVERIFY(asked->asked[0].text.startsWith(Q("There was a problem fixing ")));
        int copies = 0;
        for (const test::FaultyFileSystem::Call& call : fs->Calls())
            copies += call.op == FsOp::CopyFile || call.op == FsOp::CopyFolder;
        // The one copy counted is the attempt that failed. The record includes failed calls, so a
        // total of one means that no second row was started.
        QCOMPARE(copies, 1);
        for (int i = 0; i < 20; ++i)
            QVERIFY(!dir_->Exists("tgt/only-" + std::to_string(i) + ".txt"));
        SetMessages(std::move(previous));
    }

    // In the frame, the window's own access keys win while it is active: Alt+F is "&Fix" once
    // Fix is offered, the frame's "&File" before; the frame's menus stay reachable with F10.
    void accessKeysInTheFrame()
    {
        frmMain& frame = fixture_->Frame(RegisterCompareTools);
        frame.tlbMain_ButtonClick(QStringLiteral("DirCompare"));
        QTRY_VERIFY(frame.mdiArea()->activeSubWindow());
        auto* window = qobject_cast<frmCompare*>(frame.mdiArea()->activeSubWindow()->widget());
        QVERIFY(window);
        SetFolders(window, (*dir_)("src"), (*dir_)("tgt"));
        auto* fileMenu = Child<QMenu>(&frame, "mnuFile");
        // A closed menu hands the activation back to the frame only later on this platform.
        const auto activateFrame = [&frame] {
            QApplication::setActiveWindow(&frame);
            QTRY_COMPARE(QApplication::activeWindow(), &frame);
        };

        // Before a comparison there is no Fix: Alt+F opens the File menu.
        Child<QPushButton>(window, "cmdCompare")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(fileMenu->isVisible());
        QTest::keyClick(fileMenu, Qt::Key_Escape);
        QTRY_VERIFY(!fileMenu->isVisible());
        activateFrame();

        // Alt+M compares, then Alt+F fixes (nothing ticked: the closing count says so).
        auto* grid = Child<QTableView>(window, "grdCompare");
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_M, Qt::AltModifier);
        // Both conditions are needed: Fix appears when the comparison is over, and Alt+F belongs
        // to the window from that moment.
        QTRY_VERIFY(!window->IsComparing() && Child<QPushButton>(window, "cmdFix")->isVisible());
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F, Qt::AltModifier);
        QTRY_COMPARE(Asked().asked.size(), size_t(1));
        // With no row ticked the repair has nothing to do, but its message proves that Alt+F
        // reached Fix and not the File menu.
        QCOMPARE(Asked().asked[0].text, QStringLiteral("0 files/folders have been fixed."));
        QVERIFY(!fileMenu->isVisible());

        // F10 reaches the frame's menus whatever has the focus.
        activateFrame();
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F10);
        QTRY_VERIFY(fileMenu->isVisible());
        QTest::keyClick(fileMenu, Qt::Key_Escape);
        QTRY_VERIFY(!fileMenu->isVisible());

        // So does Alt pressed and let go alone: the menu bar takes the keyboard.
        activateFrame();
        grid->setFocus();
        // The press alone must not do it. The menu bar reacts to the release when no other key
        // came in between, so the two events are sent one by one.
        QTest::keyPress(grid, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(grid, Qt::Key_Alt);
        QTRY_VERIFY(frame.menuBar()->activeAction());
        QCOMPARE(frame.menuBar()->activeAction(), fileMenu->menuAction());
    }

    void inTheFrameEachRequestOpensAWindowThatPrintsAndClosesMidWalk()
    {
        frmMain& frame = fixture_->Frame(RegisterCompareTools);
        frame.tlbMain_ButtonClick(QStringLiteral("DirCompare"));
        frame.tlbMain_ButtonClick(QStringLiteral("DirCompare"));
        // The same button twice gives two windows; the second request does not bring the first
        // window to the front instead.
        QCOMPARE(frame.mdiArea()->subWindowList().size(), 2);
        QTRY_VERIFY(frame.mdiArea()->activeSubWindow());
        auto* window = qobject_cast<frmCompare*>(frame.mdiArea()->activeSubWindow()->widget());
        QVERIFY(window);
        // Print follows the active window, so the action becomes available once a comparison
        // window is in front.
        QTRY_VERIFY(Child<QAction>(&frame, "mnuFile_Print")->isEnabled());

        SetFolders(window, (*dir_)("src"), (*dir_)("tgt"));
        QVERIFY(RunCompare(window));
        QFile::remove(Q(test::OpenedFilesLog()));
        frame.PrintActiveChild();
        QFile log(Q(test::OpenedFilesLog()));
        QTRY_VERIFY(log.exists() && log.size() > 0);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(
            QString::fromUtf8(log.readAll()).trimmed(), Q(GetTempFolder() + "dir_compare.htm"));

        // Quitting while a walk is held inside its first listing.
        auto gate = std::make_unique<GateFileSystem>();
        GateFileSystem* walk = gate.get();
        test::ScopedFileSystem installed(std::move(gate));
        QTest::mouseClick(Child<QPushButton>(window, "cmdCompare"), Qt::LeftButton);
        QTRY_VERIFY(walk->entered);
        QPointer<frmCompare> alive(window);
        // The frame agrees to close although a walk is held: the window asks for a stop and does
        // not refuse or wait.
        QVERIFY(frame.close());
        QTRY_VERIFY(alive.isNull());
        QTRY_COMPARE(frame.mdiArea()->subWindowList().size(), 0);
        // Opened after the window is gone. The walk then finds the stop request, and the wait on
        // the next line lets it end before the trees are removed.
        walk->Release();
        ToolWorkers().waitForDone();
        QVERIFY(walk->listings <= 2);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // Undo last run after a repair: the file it overwrote back as it was, the file and folder
    // it made gone, and the folders compared again, Fix offered once more.
    void undoLastRunPutsBackWhatTheRepairChanged()
    {
        frmCompare* window = OpenWindow();
        QVERIFY(RunCompare(window));
        auto* undo = Child<QPushButton>(window, "cmdUndoLast");
        // Nothing has been repaired yet, so there is no run to undo.
        QVERIFY(!undo->isEnabled());
        auto* grid = Child<QTableView>(window, "grdCompare");
        const CompareGridModel* model = window->GridModel();
        for (const char* name : {"/newer.txt", "/only-src.txt", "/lone"})
            ClickCell(grid, RowOf(model, name), CompareGridModel::FixTarget);
        QSignalSpy repaired(window, &frmCompare::RepairFinished);
        QTest::mouseClick(Child<QPushButton>(window, "cmdFix"), Qt::LeftButton);
        QVERIFY(repaired.wait(30000));
        QCOMPARE(dir_->Read("tgt/newer.txt"), std::string("source, newer"));
        QVERIFY(undo->isEnabled());

        // Drops the closing message of the repair, so that the conversation compared below is the
        // undo's own.
        Asked().asked.clear();
        // The undo itself starts a new comparison when it has finished, so this signal marks the
        // end of both.
        QSignalSpy compared(window, &frmCompare::ComparisonFinished);
        QTest::mouseClick(undo, Qt::LeftButton);
        QVERIFY(compared.wait(30000));
        QCOMPARE(Asked().Conversation(),
            (QStringList {"question/yesno: Undo the last run? It puts back 3 files.",
                "information/ok: 3 files have been put back."}));
        QCOMPARE(dir_->Read("tgt/newer.txt"), std::string("target"));
        // The date is put back as well as the content. Otherwise the next comparison would take
        // the restored file for a fresh one.
        QCOMPARE(QFileInfo(Q((*dir_)("tgt/newer.txt"))).lastModified().toSecsSinceEpoch(), kOld);
        QVERIFY(!dir_->Exists("tgt/only-src.txt"));
        QVERIFY(!dir_->Exists("tgt/lone"));
        QVERIFY(Child<QPushButton>(window, "cmdFix")->isVisible());
        // The rows are new ones, so the ticks from before the repair are gone and have to be set
        // again.
        QCOMPARE(
            model->Rows()[static_cast<size_t>(RowOf(model, "/newer.txt"))].fixTarget, FixMark::Off);
        // The run has been taken back, and the button does not go on to an earlier one, as this
        // test made no other.
        QVERIFY(!undo->isEnabled());
    }
};

} // namespace parvane

// The test class is declared in a source file and not in a header, so the code moc generates for
// Q_OBJECT has to be included below, after the class, or the program would not link.
PARVANE_WINDOW_TEST_MAIN(parvane::CompareWindowTest)
#include "CompareWindowTest.moc"
