// The directory display window on the offscreen platform: folders chosen in the real tree,
// entries ticked and moved with the mouse and the keyboard, messages answered by the scripted
// service, outputs written to the private temporary folder and opened by the recording opener.

#include "FaultyFileSystem.h"
#include "FindChild.h"
#include "GateFileSystem.h"
#include "ScriptedMessages.h"
#include "TestDir.h"
#include "TestEnvironment.h"
#include "WindowActions.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"
#include "common/FormStuff.h"
#include "common/Settings.h"
#include "common/Shell.h"
#include "controls/BackgroundRun.h"
#include "controls/FolderField.h"
#include "controls/FolderTree.h"
#include "controls/ToolRegistry.h"
#include "dirdisplay/DirDisplayTools.h"
#include "dirdisplay/PropertyListModel.h"
#include "dirdisplay/frmDirDisplay.h"
#include "shell/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <cerrno>
#include <memory>

namespace parvane {

using test::Child;
using test::ClickBox;
using test::ClickFolderOnce;
using test::TestDir;

namespace {

const QString kCaption = QStringLiteral("Directory Display");
const QString kNoFolder = QStringLiteral("Please select the directory that you wish to display");
const QString kNoFormat = QStringLiteral("Please select the display format");
const QString kNothingIncluded = QStringLiteral("You must include either folders, files, or both");
const QString kNoFolderData
    = QStringLiteral("Please identify the folder data to include in the display");
const QString kNoFileData
    = QStringLiteral("Please identify the file data to include in the display");

// The display names in their first-use order. Tests rely on positions here: "Short Path" is row 8
// and "Size" row 9, which the restore test reads with mid(8, 2). A stored list that lacks entries
// gains them in this order too.
const QStringList kFolderCatalogue {"Full Name", "Date Created", "Date Last Accessed",
    "Date Last Modified", "File Quantity", "Is Root", "Parent Folder", "Short Name", "Short Path",
    "Size", "Subfolder Quantity", "Type"};
const QStringList kFileCatalogue {"Name", "Date Created", "Date Last Accessed",
    "Date Last Modified", "Path", "Short Name", "Short Path", "Size", "Type", "Extension"};

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

QString Setting(const char* key)
{
    return ReadSetting(
        QStringLiteral("DirectoryDisplay"), QString::fromLatin1(key), QStringLiteral("<none>"));
}

// Writes a value as if an earlier window had saved it. List and format values must be stored
// before OpenWindow, as the window shows them from the start. TextDelimiter and SaveFormValues
// also take effect while a window is open.
void Store(const char* key, const QString& value)
{
    WriteSetting(QStringLiteral("DirectoryDisplay"), QString::fromLatin1(key), value);
}

QTreeView* List(QWidget* window, const char* name)
{
    return Child<QTreeView>(window, name);
}

// The names come from the model in row order, so the result shows the effect of moves as well as
// the entries themselves.
QStringList Names(const QTreeView* list)
{
    QStringList names;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        names << list->model()->index(row, 0).data().toString();
    return names;
}

QStringList CheckedNames(const QTreeView* list)
{
    QStringList names;
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        if (index.data(Qt::CheckStateRole).toInt() == Qt::Checked)
            names << index.data().toString();
    }
    return names;
}

// Finds the row by its shown name, not its key. A missing name aborts the whole run through
// qFatal, because an invalid index has no rectangle to click and the test would go on with the
// wrong state.
QModelIndex EntryNamed(const QTreeView* list, const QString& name)
{
    const int row = static_cast<int>(Names(list).indexOf(name));
    if (row < 0)
        qFatal("no entry %s", qPrintable(name));
    return list->model()->index(row, 0);
}

// A click on the entry's name selects it (the check box is at the row's left end).
void ClickEntry(QTreeView* list, const QString& name)
{
    // visualRect answers in viewport coordinates, so the click has to go to the viewport and not
    // to the list widget. Nothing scrolls here: the row must already be in view.
    QTest::mouseClick(
        list->viewport(), Qt::LeftButton, {}, list->visualRect(EntryNamed(list, name)).center());
}

// Ticks or unticks an entry with the keyboard: select it, then Space.
void ToggleEntry(QTreeView* list, const QString& name)
{
    // The click makes the entry current, and Space then acts on the current entry. The check is
    // flipped, not set, so a second call for the same name unticks it.
    ClickEntry(list, name);
    QTest::keyClick(list, Qt::Key_Space);
}

void Click(QWidget* window, const char* button)
{
    QTest::mouseClick(Child<QPushButton>(window, button), Qt::LeftButton);
}

// "<missing>" stands for a file that cannot be opened, which lets a test tell an absent output
// from one that exists but is empty.
QString ReadAll(const std::string& path)
{
    QFile file(Q(path));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                          : QStringLiteral("<missing>");
}

// Returns the paths the recording opener has logged, one per line. It waits for running openers
// first, since an early read could miss an entry, and a log that does not exist counts as nothing
// opened. The log grows over a test, so a test with two runs removes it in between.
QStringList Opened()
{
    test::WaitForOpeners();
    QFile log(Q(test::OpenedFilesLog()));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Looks for the output of all three formats, so a run that wrote the wrong one is noticed as well.
// GetTempFolder's result is joined to the names directly and so has to end with a separator.
bool AnyOutputWritten()
{
    for (const char* name : {"dir_display.txt", "dir_display.html", "dir_display.xml"})
        if (QFile::exists(Q(GetTempFolder() + name)))
            return true;
    return false;
}

} // namespace

// Qt Test calls the private slots by name: init and cleanup around each test and each data row,
// and a slot ending in _data to supply the rows. The helpers above the slots are plain methods, so
// they are not run as tests.
class DirDisplayWindowTest : public QObject {
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so window_ goes before the fixture it depends on.
    // dir_ is borrowed from the fixture and is valid only between init and cleanup.
    std::unique_ptr<test::WindowFixture> fixture_;
    TestDir* dir_ = nullptr; // the fixture's tree
    std::unique_ptr<frmDirDisplay> window_;

    // The messages shown so far in this test, in order. They are not cleared between steps, so the
    // tests compare sizes and indexes counted from the start of the test.
    test::ScriptedMessages& Asked() { return fixture_->Messages(); }

    // Opens the window on its own, outside the main frame. QVERIFY cannot be used in a function
    // that returns a value, so a failure to appear ends the run through qFatal. The assignment
    // would build the new window before destroying an old one, which is why Reopen resets window_
    // first.
    frmDirDisplay* OpenWindow()
    {
        window_ = std::make_unique<frmDirDisplay>();
        window_->show();
        if (!QTest::qWaitForWindowExposed(window_.get()))
            qFatal("window not exposed");
        return window_.get();
    }

    // Closes the window as its Close button does, then opens a fresh one.
    frmDirDisplay* Reopen()
    {
        // Closing stores the choices, and the old window is gone before the new one is built, so
        // the new one can know them only from the settings.
        window_->close();
        window_.reset();
        return OpenWindow();
    }

    // The click is retried until it succeeds, because the tree may not show the path at once. The
    // check on the field then confirms that the choice arrived there. A failed check returns from
    // this helper only, and the calling test goes on.
    void ChooseFolder(frmDirDisplay* window, const std::string& path)
    {
        auto* tree = Child<FolderTree>(window, "FolderTree");
        QTRY_VERIFY(ClickFolderOnce(tree, Q(path)));
        QCOMPARE(Child<QLineEdit>(window, "lblDirectory")->text(), Q(path));
    }

    // Display pressed with everything needed: the folder, the format and one entry of each list.
    void PrepareDisplay(frmDirDisplay* window, const std::string& folder, int format)
    {
        // Formats are 0 for text, 1 for the HTML table and 2 for XML, matching the option buttons'
        // names. The entries are toggled, so this expects a window in which none of the three is
        // ticked yet. A second call would untick them.
        ChooseFolder(window, folder);
        ClickBox(
            Child<QRadioButton>(window, qPrintable(QStringLiteral("optFormat_%1").arg(format))));
        ToggleEntry(List(window, "lvwFolderInfo"), QStringLiteral("Full Name"));
        ToggleEntry(List(window, "lvwFileInfo"), QStringLiteral("Name"));
        ToggleEntry(List(window, "lvwFileInfo"), QStringLiteral("Size"));
    }

    // Presses Display and waits up to 30 seconds, returning false if no end is signalled. The wait
    // counts only signals that arrive after it starts, so this relies on the run ending through
    // the event loop and not inside the click itself.
    bool RunDisplay(frmDirDisplay* window)
    {
        QSignalSpy finished(window, &frmDirDisplay::DisplayFinished);
        Click(window, "cmdDisplay");
        return finished.wait(30000);
    }

private Q_SLOTS:
    void init()
    {
        fixture_ = std::make_unique<test::WindowFixture>();
        dir_ = &fixture_->Dir();
        // The opener's log and the outputs lie outside the fixture's tree and would otherwise
        // carry over from the previous test, where Opened and AnyOutputWritten would take them for
        // results of this one.
        QFile::remove(Q(test::OpenedFilesLog()));
        for (const char* name : {"dir_display.txt", "dir_display.html", "dir_display.xml"})
            QFile::remove(Q(GetTempFolder() + name));
        // The lengths matter: "hello" gives a.txt the size 5 and "mark" gives b.md the size 4,
        // which are the numbers expected in the outputs.
        dir_->MakeFile("root/a.txt", "hello");
        dir_->MakeFile("root/sub/b.md", "mark");
    }

    // Runs after failed tests too, and the order matters. The window goes first, then the workers
    // and openers are waited for, since they may still be reading the tree, and only then is the
    // fixture released. A wait cursor left behind fails the test that caused it.
    void cleanup()
    {
        window_.reset();
        ToolWorkers().waitForDone();
        test::WaitForOpeners();
        fixture_.reset();
        dir_ = nullptr;
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void firstUseShowsTheDefaultsAndTheControlsAsDesigned()
    {
        frmDirDisplay* window = OpenWindow();
        QCOMPARE(window->windowTitle(), kCaption);
        QCOMPARE(
            Child<QLabel>(window, "hdgDirectory")->text(), QStringLiteral("&Select Directory"));
        QCOMPARE(Child<QLineEdit>(window, "lblDirectory")->text(), QString());
        QCOMPARE(Child<QGroupBox>(window, "fraFolders")->title(), QStringLiteral("Folders"));
        QCOMPARE(Child<QGroupBox>(window, "fraFiles")->title(), QStringLiteral("Files"));
        QCOMPARE(Child<QGroupBox>(window, "fraFormat")->title(), QStringLiteral("Display Format"));
        QCOMPARE(Child<QLabel>(window, "hdgFolderInfo")->text(),
            QStringLiteral("Show this folder data"));
        QCOMPARE(
            Child<QLabel>(window, "hdgFileInfo")->text(), QStringLiteral("Show this file data"));
        for (const char* box : {"chkIncludeFolders", "chkSubfolders", "chkIncludeFiles"})
            QVERIFY2(Child<QCheckBox>(window, box)->isChecked(), box);
        QCOMPARE(Child<QCheckBox>(window, "chkSubfolders")->text(),
            QStringLiteral("Include subfolders?"));
        const QStringList formats {"Text", "HTML Table", "XML"};
        for (int i = 0; i < 3; ++i) {
            auto* option
                = Child<QRadioButton>(window, qPrintable(QStringLiteral("optFormat_%1").arg(i)));
            QCOMPARE(option->text(), formats[i]);
            QVERIFY(!option->isChecked());
        }
        QCOMPARE(Names(List(window, "lvwFolderInfo")), kFolderCatalogue);
        QCOMPARE(Names(List(window, "lvwFileInfo")), kFileCatalogue);
        QVERIFY(CheckedNames(List(window, "lvwFolderInfo")).isEmpty());
        QVERIFY(CheckedNames(List(window, "lvwFileInfo")).isEmpty());
        // The shown name and the key differ: "Full Name" has the key "Path". The settings store
        // keys for the ticked entries, so a change of key would lose choices that users have
        // saved.
        QCOMPARE(
            List(window, "lvwFolderInfo")->model()->index(0, 0).data(PropertyListModel::KeyRole),
            QVariant(QStringLiteral("Path")));

        // Screen readers find the tree, the lists and the picture buttons by name.
        QCOMPARE(Child<FolderTree>(window, "FolderTree")->accessibleName(),
            QStringLiteral("Select Directory"));
        QCOMPARE(
            List(window, "lvwFileInfo")->accessibleName(), QStringLiteral("Show this file data"));
        QCOMPARE(Child<QPushButton>(window, "cmdMoveFolderInfo_0")->accessibleName(),
            QStringLiteral("Move selected item up"));
        QCOMPARE(Child<QPushButton>(window, "cmdMoveFileInfo_1")->accessibleName(),
            QStringLiteral("Move selected item down"));

        // The tab order runs down the window: tree, folders, files, formats, buttons. The move
        // buttons are off until an entry is selected, so they are passed over.
        QStringList order;
        QWidget* at = Child<FolderTree>(window, "FolderTree");
        at->setFocus();
        // Ten stops are recorded, starting with the tree itself. The focus chain also contains
        // widgets that Tab does not reach, so the inner loop steps over those without Tab focus
        // and those that are disabled. The chain is a ring, so that loop ends at the tree at the
        // latest.
        for (int i = 0; i < 10; ++i) {
            order << at->objectName();
            at = at->nextInFocusChain();
            while (!(at->focusPolicy() & Qt::TabFocus) || !at->isEnabled())
                at = at->nextInFocusChain();
        }
        QCOMPARE(order,
            (QStringList {"FolderTree", "lblDirectory", "chkIncludeFolders", "chkSubfolders",
                "lvwFolderInfo", "chkIncludeFiles", "lvwFileInfo", "optFormat_0", "optFormat_1",
                "optFormat_2"}));
    }

    // One row per check. A format of -1 means that no option is clicked, and the last column names
    // the widget that must hold the focus after the message. Only the missing format moves it, to
    // the first option; the other refusals leave it on the button.
    void theChecksRunInOrderAndTheFirstFailureIsShown_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("folders");
        QTest::addColumn<bool>("files");
        QTest::addColumn<QStringList>("folderData");
        QTest::addColumn<QStringList>("fileData");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        const QStringList none;
        const QStringList name {"Name"};
        const QStringList fullName {"Full Name"};
        // Everything else missing as well: the first check speaks.
        QTest::newRow("no folder")
            << false << -1 << false << false << none << none << kNoFolder << "cmdDisplay";
        QTest::newRow("no format")
            << true << -1 << true << true << fullName << name << kNoFormat << "optFormat_0";
        QTest::newRow("neither folders nor files")
            << true << 1 << false << false << fullName << name << kNothingIncluded << "cmdDisplay";
        QTest::newRow("first use with a folder and a format")
            << true << 0 << true << true << none << none << kNoFolderData << "cmdDisplay";
        QTest::newRow("folder data but no file data")
            << true << 2 << true << true << fullName << none << kNoFileData << "cmdDisplay";
        // Unticked folder entries do not matter when folders are left out.
        QTest::newRow("only files, without file data")
            << true << 2 << false << true << none << none << kNoFileData << "cmdDisplay";
    }

    void theChecksRunInOrderAndTheFirstFailureIsShown()
    {
        QFETCH(bool, folder);
        QFETCH(int, format);
        QFETCH(bool, folders);
        QFETCH(bool, files);
        QFETCH(QStringList, folderData);
        QFETCH(QStringList, fileData);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        frmDirDisplay* window = OpenWindow();
        if (folder)
            ChooseFolder(window, (*dir_)("root"));
        // Minus one skips this step, which leaves all three options off as in a first use.
        if (format >= 0)
            ClickBox(Child<QRadioButton>(
                window, qPrintable(QStringLiteral("optFormat_%1").arg(format))));
        // Both include boxes start ticked, so one click turns them off.
        if (!folders)
            ClickBox(Child<QCheckBox>(window, "chkIncludeFolders"));
        if (!files)
            ClickBox(Child<QCheckBox>(window, "chkIncludeFiles"));
        for (const QString& name : folderData)
            ToggleEntry(List(window, "lvwFolderInfo"), name);
        for (const QString& name : fileData)
            ToggleEntry(List(window, "lvwFileInfo"), name);

        auto* display = Child<QPushButton>(window, "cmdDisplay");
        // The focus is put on the button beforehand so that the later check can tell a refusal
        // that leaves it alone from one that moves it.
        display->setFocus();
        Click(window, "cmdDisplay");
        // Exactly one message, even in the row where everything is missing: the first failing
        // check has to end the attempt before the later ones can speak.
        QCOMPARE(Asked().asked.size(), size_t(1));
        const MessageRequest& asked = Asked().asked.front();
        QCOMPARE(asked.title, kCaption);
        QCOMPARE(asked.text, message);
        QCOMPARE(asked.icon, MsgIcon::Exclamation);
        QCOMPARE(asked.buttons, MsgButtons::Ok);
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        // A refusal must come before any work starts, so there is no run, no opened file and no
        // output of any format.
        QVERIFY(!window->IsRunning());
        QVERIFY(Opened().isEmpty());
        QVERIFY(!AnyOutputWritten());
    }

    void theMoveButtonsFollowTheSelectedEntryAndKeepItsCheck()
    {
        frmDirDisplay* window = OpenWindow();
        QTreeView* list = List(window, "lvwFolderInfo");
        auto* up = Child<QPushButton>(window, "cmdMoveFolderInfo_0");
        auto* down = Child<QPushButton>(window, "cmdMoveFolderInfo_1");
        QVERIFY(!up->isEnabled());
        QVERIFY(!down->isEnabled());

        // "Date Created" is row 1, with a neighbour on both sides, so both buttons come on. One
        // move up brings it to row 0, where the check, the current row and the selection must all
        // have gone with it.
        ToggleEntry(list, QStringLiteral("Date Created"));
        QVERIFY(up->isEnabled());
        QVERIFY(down->isEnabled());
        QTest::mouseClick(up, Qt::LeftButton);
        QCOMPARE(Names(list).mid(0, 3),
            (QStringList {"Date Created", "Full Name", "Date Last Accessed"}));
        QCOMPARE(CheckedNames(list), QStringList {"Date Created"});
        QCOMPARE(list->currentIndex().row(), 0);
        QVERIFY(list->selectionModel()->isRowSelected(0, {}));
        QVERIFY(!up->isEnabled());
        QVERIFY(down->isEnabled());
        QCOMPARE(QApplication::focusWidget(), list); // the spent button hands the keyboard back

        // Down twice, then the last entry: only up is offered there.
        QTest::mouseClick(down, Qt::LeftButton);
        // Two moves down from row 0 end at row 2, so "Full Name" and "Date Last Accessed" each
        // shift up by one.
        QTest::mouseClick(down, Qt::LeftButton);
        QCOMPARE(Names(list).mid(0, 3),
            (QStringList {"Full Name", "Date Last Accessed", "Date Created"}));
        QVERIFY(up->isEnabled());
        ClickEntry(list, QStringLiteral("Type"));
        QVERIFY(up->isEnabled());
        QVERIFY(!down->isEnabled());
        QTest::mouseClick(down, Qt::LeftButton); // disabled: nothing moves
        QCOMPARE(Names(list).last(), QStringLiteral("Type"));

        // Selecting with the keyboard enables them the same way; the file list is its own.
        QTest::keyClick(list, Qt::Key_Home);
        // Home makes the first row current without a mouse click, so the buttons have to follow
        // the selection itself and not the clicks.
        QVERIFY(!up->isEnabled());
        QVERIFY(down->isEnabled());
        QVERIFY(!Child<QPushButton>(window, "cmdMoveFileInfo_0")->isEnabled());
        QVERIFY(!Child<QPushButton>(window, "cmdMoveFileInfo_1")->isEnabled());
        QCOMPARE(Names(List(window, "lvwFileInfo")), kFileCatalogue);
    }

    void closingStoresTheChoicesAndTheNextWindowRestoresThem()
    {
        frmDirDisplay* window = OpenWindow();
        ClickBox(Child<QRadioButton>(window, "optFormat_1"));
        ClickBox(Child<QCheckBox>(window, "chkSubfolders"));
        QTreeView* folders = List(window, "lvwFolderInfo");
        ToggleEntry(folders, QStringLiteral("Size"));
        ToggleEntry(folders, QStringLiteral("Full Name"));
        // Ticking "Full Name" moved the selection there. The move button acts on the selected
        // entry, so "Size" is selected again, by a plain click that leaves its check alone.
        ClickEntry(folders, QStringLiteral("Size"));
        QTest::mouseClick(Child<QPushButton>(window, "cmdMoveFolderInfo_0"), Qt::LeftButton);
        ToggleEntry(List(window, "lvwFileInfo"), QStringLiteral("Short Path"));
        window = Reopen();

        QCOMPARE(Setting("DisplayFormat"), QStringLiteral("1"));
        QCOMPARE(Setting("FolderInclude"), QStringLiteral("1"));
        QCOMPARE(Setting("FolderSubs"), QStringLiteral("0"));
        QCOMPARE(Setting("FileInclude"), QStringLiteral("1"));
        // The list is stored as name|key pairs, each ended by a semicolon. The expected text is
        // the first-use order with one swap applied: the move up took "Size" from row 9 to row 8,
        // ahead of "Short Path".
        QCOMPARE(Setting("FolderInfo"),
            QStringLiteral("Full Name|Path;Date Created|DateCreated;Date Last Accessed|"
                           "DateLastAccessed;Date Last Modified|DateLastModified;File Quantity|"
                           "Files;Is Root|IsRootFolder;Parent Folder|ParentFolder;Short Name|"
                           "ShortName;Short Path|ShortPath;Size|Size;Subfolder Quantity|"
                           "Subfolders;Type|Type;")
                .replace(QStringLiteral("Short Path|ShortPath;Size|Size;"),
                    QStringLiteral("Size|Size;Short Path|ShortPath;")));
        // Ticked keys are stored in list order, not in the order of ticking: "Size" was ticked
        // first, yet "Path" comes first.
        QCOMPARE(Setting("FolderSelected"), QStringLiteral("Path;Size;"));
        QCOMPARE(Setting("FileSelected"), QStringLiteral("ShortPath;"));

        QVERIFY(Child<QRadioButton>(window, "optFormat_1")->isChecked());
        QVERIFY(!Child<QCheckBox>(window, "chkSubfolders")->isChecked());
        QVERIFY(Child<QCheckBox>(window, "chkIncludeFolders")->isChecked());
        QCOMPARE(
            Names(List(window, "lvwFolderInfo")).mid(8, 2), (QStringList {"Size", "Short Path"}));
        QCOMPARE(CheckedNames(List(window, "lvwFolderInfo")), (QStringList {"Full Name", "Size"}));
        // Only "Short Path" again: "Path" is another key.
        QCOMPARE(CheckedNames(List(window, "lvwFileInfo")), QStringList {"Short Path"});
        QCOMPARE(Child<QLineEdit>(window, "lblDirectory")->text(), QString()); // not remembered

        // With saving turned off, a close leaves the stored values as they were.
        Store("SaveFormValues", QStringLiteral("0"));
        // These changes are made in a window that is already open, after saving was turned off.
        // The close has to honour the new value, so format 1 and the old file selection must
        // survive.
        ClickBox(Child<QRadioButton>(window, "optFormat_2"));
        ToggleEntry(List(window, "lvwFileInfo"), QStringLiteral("Short Path"));
        window = Reopen();
        QCOMPARE(Setting("DisplayFormat"), QStringLiteral("1"));
        QCOMPARE(Setting("FileSelected"), QStringLiteral("ShortPath;"));
        QVERIFY(Child<QRadioButton>(window, "optFormat_1")->isChecked());
    }

    void aStoredListKeepsItsOrderGainsWhatItLacksAndSkipsMalformedEntries()
    {
        // No "|", an empty key, a repeated key, and a name no document could carry.
        Store("FolderInfo",
            QStringLiteral("Type|Type;Size|Size;broken;Nameless|;Again|Size;1st|Files;Is Root|"
                           "IsRootFolder;"));
        // Keys are matched whatever their case, so "isrootfolder" ticks "Is Root", and "Missing",
        // which no entry has, is ignored.
        Store("FolderSelected", QStringLiteral("Size;isrootfolder;Missing;"));
        // A single pair without the closing semicolon is still read. The other nine file entries
        // are then added behind it.
        Store("FileInfo", QStringLiteral("Extension|Extension"));
        // There are options 0 to 2, so 7 matches none and all three must stay off.
        Store("DisplayFormat", QStringLiteral("7"));
        Store("FolderSubs", QStringLiteral("0"));
        frmDirDisplay* window = OpenWindow();
        // Three of the seven stored entries survive: Type, Size and Is Root. The nine that are
        // lacking follow in first-use order. "File Quantity" is among them under its usual name,
        // because the stored entry with its key Files was dropped for the name "1st".
        QCOMPARE(Names(List(window, "lvwFolderInfo")),
            (QStringList {"Type", "Size", "Is Root", "Full Name", "Date Created",
                "Date Last Accessed", "Date Last Modified", "File Quantity", "Parent Folder",
                "Short Name", "Short Path", "Subfolder Quantity"}));
        QCOMPARE(CheckedNames(List(window, "lvwFolderInfo")), (QStringList {"Size", "Is Root"}));
        QCOMPARE(Names(List(window, "lvwFileInfo")).first(), QStringLiteral("Extension"));
        QCOMPARE(Names(List(window, "lvwFileInfo")).size(), kFileCatalogue.size());
        for (int i = 0; i < 3; ++i)
            QVERIFY(!Child<QRadioButton>(window, qPrintable(QStringLiteral("optFormat_%1").arg(i)))
                         ->isChecked());
        QVERIFY(!Child<QCheckBox>(window, "chkSubfolders")->isChecked());
    }

    void displayWritesTheChosenFormatAndOpensIt()
    {
        frmDirDisplay* window = OpenWindow();
        const std::string root = (*dir_)("root");
        PrepareDisplay(window, root, 2);
        QVERIFY(RunDisplay(window));
        const std::string xml = GetTempFolder() + "dir_display.xml";
        QCOMPARE(Opened(), QStringList {Q(xml)});
        // The elements nest as the folders do, and inside a folder its subfolders come before its
        // own files, so sub with b.md stands ahead of a.txt. Element names come from the shown
        // names: "Full Name" becomes full_name.
        QCOMPARE(ReadAll(xml),
            Q("<directory_display style=\"element\" path=\"" + root
                + "\">\n  <folder>\n"
                  "    <full_name>"
                + root
                + "</full_name>\n    <folder>\n"
                  "      <full_name>"
                + root
                + "/sub</full_name>\n      <file>\n"
                  "        <name>b.md</name>\n        <size>4</size>\n      </file>\n"
                  "    </folder>\n    <file>\n      <name>a.txt</name>\n      <size>5</size>\n"
                  "    </file>\n  </folder>\n</directory_display>\n"));
        QVERIFY(Asked().asked.empty());
        QVERIFY(Child<QPushButton>(window, "cmdDisplay")->isEnabled());

        // The separator is read when Display is pressed: the options dialog may have changed it.
        Store("TextDelimiter", QStringLiteral("CHR-124"));
        // Subfolders were on for the first run. This click turns them off, so sub and b.md are
        // absent from the text below.
        ClickBox(Child<QCheckBox>(window, "chkSubfolders"));
        ClickBox(Child<QRadioButton>(window, "optFormat_0"));
        // The log still holds the XML output from the first run, and it has to go for the next
        // check to see just the text file.
        QFile::remove(Q(test::OpenedFilesLog()));
        QVERIFY(RunDisplay(window));
        const std::string text = GetTempFolder() + "dir_display.txt";
        QCOMPARE(Opened(), QStringList {Q(text)});
        // CHR-124 is the vertical bar. Folders and files share one set of columns, so the folder's
        // row leaves Name and Size empty (the path, then "||") and the file's row leaves Full Name
        // empty ("|a.txt|5").
        QCOMPARE(ReadAll(text), Q("Full Name|Name|Size\n" + root + "||\n|a.txt|5\n"));
    }

    void aMissingStylesheetIsReportedThenTheEmptyOutputIsOpened()
    {
        TestDir data; // no xml folder
        // The variable belongs to the whole process, so it would reach later tests as well. The
        // result of the run is therefore kept in a variable and checked only after the unset,
        // because a failing QVERIFY returns from the test at once.
        qputenv("PARVANE_DATA_DIR", Q(data.path()).toUtf8());
        frmDirDisplay* window = OpenWindow();
        PrepareDisplay(window, (*dir_)("root"), 0);
        const bool finished = RunDisplay(window);
        qunsetenv("PARVANE_DATA_DIR");
        QVERIFY(finished);
        QCOMPARE(Asked().asked.size(), size_t(1));
        QCOMPARE(Asked().asked[0].title, QStringLiteral("XmlApplyXsl"));
        QCOMPARE(Asked().asked[0].icon, MsgIcon::Critical);
        QVERIFY(Asked().asked[0].text.startsWith(
            QStringLiteral("There was an error in XmlApplyXsl:\r\n")));
        const std::string text = GetTempFolder() + "dir_display.txt";
        QCOMPARE(Opened(), QStringList {Q(text)});
        // Empty text, not "<missing>": the output file exists with nothing in it, and it was
        // opened all the same.
        QCOMPARE(ReadAll(text), QString());
    }

    void whatCouldNotBeReadIsToldAfterTheOutputIsOpened()
    {
        test::ScopedFaultyFileSystem fs;
        // Listing root/sub fails with EACCES while root itself can still be read. The run must
        // therefore finish, with a.txt in the output and one message that names the folder left
        // out.
        fs->Fail(test::FsOp::ListFolder, (*dir_)("root/sub"), EACCES);
        frmDirDisplay* window = OpenWindow();
        PrepareDisplay(window, (*dir_)("root"), 1);
        QVERIFY(RunDisplay(window));
        QCOMPARE(Opened(), QStringList {Q(GetTempFolder() + "dir_display.html")});
        QCOMPARE(Asked().asked.size(), size_t(1));
        const MessageRequest& asked = Asked().asked[0];
        QCOMPARE(asked.title, kCaption);
        QCOMPARE(asked.icon, MsgIcon::Exclamation);
        QVERIFY2(asked.text.contains(Q((*dir_)("root/sub"))), qPrintable(asked.text));
        QVERIFY(ReadAll(GetTempFolder() + "dir_display.html").contains(QStringLiteral("a.txt")));
    }

    void aTypedOrPastedFolderIsCheckedAndTheTreeFollowsIt()
    {
        frmDirDisplay* window = OpenWindow();
        auto* field = Child<FolderField>(window, "lblDirectory");
        auto* tree = Child<FolderTree>(window, "FolderTree");
        QCOMPARE(field->accessibleName(), QStringLiteral("Directory to display"));
        // Not a folder: red, and the description says so; the tree keeps no selection.
        field->setFocus();
        // Return makes the field check what was typed. Until a key such as Return or Tab commits
        // it, the text is still being edited.
        QTest::keyClicks(field, Q((*dir_)("root/missing")));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(field->FolderMissing());
        QVERIFY(field->accessibleDescription().startsWith(
            QStringLiteral("This folder does not exist.")));
        QCOMPARE(tree->SelectedFolder(), QString());
        // A folder pasted as a file manager copies it: taken as its path, the tree selects it and
        // the field keeps what was typed.
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("file://") + Q((*dir_)("root/sub")) + "/");
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(field->text(), Q((*dir_)("root/sub")) + "/");
        QVERIFY(!field->FolderMissing());
        QTRY_COMPARE(tree->SelectedFolder(), Q((*dir_)("root/sub")));
        // Display takes the field's folder, also when its access key is pressed from the field.
        ClickBox(Child<QRadioButton>(window, "optFormat_0"));
        ToggleEntry(List(window, "lvwFolderInfo"), QStringLiteral("Full Name"));
        ToggleEntry(List(window, "lvwFileInfo"), QStringLiteral("Name"));
        field->setFocus();
        field->selectAll();
        // This time nothing commits the text before Alt+D is pressed, so Display itself has to
        // take over the pending entry. The field then shows the plain path, and b.md in the output
        // shows that sub was read.
        QTest::keyClicks(field, QStringLiteral("file://") + Q((*dir_)("root/sub")));
        QSignalSpy finished(window, &frmDirDisplay::DisplayFinished);
        QTest::keyClick(field, Qt::Key_D, Qt::AltModifier);
        QVERIFY(finished.wait(30000));
        QCOMPARE(field->text(), Q((*dir_)("root/sub")));
        QVERIFY(ReadAll(GetTempFolder() + "dir_display.txt").contains(QStringLiteral("b.md")));
        // A folder chosen in the tree replaces what was typed.
        QTRY_VERIFY(ClickFolderOnce(tree, Q((*dir_)("root"))));
        QCOMPARE(field->text(), Q((*dir_)("root")));
    }

    void whileTheWalkRunsDisplayIsOffAndTheFolderBeingReadIsShown()
    {
        frmDirDisplay* window = OpenWindow();
        const std::string root = (*dir_)("root");
        PrepareDisplay(window, root, 2);
        // The gate is installed after the folder was chosen, so it holds up the walk and not the
        // tree's own reading. The pointer is taken before the move, as the unique_ptr is empty
        // afterwards, and it can be used as long as the scoped object lives.
        auto gate = std::make_unique<test::GateFileSystem>();
        test::GateFileSystem* walk = gate.get();
        test::ScopedFileSystem installed(std::move(gate));
        QSignalSpy finished(window, &frmDirDisplay::DisplayFinished);
        Click(window, "cmdDisplay");
        // Waits until the walk has reached the gate. From here to Release the run cannot finish,
        // so the checks in between do not depend on timing.
        QTRY_VERIFY(walk->entered);
        QVERIFY(window->IsRunning());
        QVERIFY(!Child<QPushButton>(window, "cmdDisplay")->isEnabled());
        QVERIFY(QGuiApplication::overrideCursor());
        QTRY_COMPARE(Child<QLabel>(window, "lblStatus")->toolTip(), Q("Reading " + root));
        Click(window, "cmdDisplay"); // refused while the run goes on
        walk->Release();
        QVERIFY(finished.wait(30000));
        // One signal in all: the second press, made while the button was off, must not have queued
        // another run.
        QCOMPARE(finished.size(), 1);
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(Child<QPushButton>(window, "cmdDisplay")->isEnabled());
        QCOMPARE(Child<QLabel>(window, "lblStatus")->text(), QString());
        QCOMPARE(Opened(), QStringList {Q(GetTempFolder() + "dir_display.xml")});
    }

    void closingTheWindowMidWalkWritesAndOpensNothing()
    {
        // With sub and root itself this makes 32 folders to list, enough to tell an abandoned walk
        // from a complete one.
        for (int i = 0; i < 30; ++i)
            dir_->MakeFile("root/f" + std::to_string(i) + "/x.txt", "x");
        auto* window = fixture_->OpenInArea<frmDirDisplay>();
        PrepareDisplay(window, (*dir_)("root"), 0);

        auto gate = std::make_unique<test::GateFileSystem>();
        test::GateFileSystem* walk = gate.get();
        test::ScopedFileSystem installed(std::move(gate));
        Click(window, "cmdDisplay");
        QTRY_VERIFY(walk->entered);
        // The frame's area holds this window, not window_, so the test keeps a guarded pointer,
        // which turns null once the window is destroyed.
        QPointer<frmDirDisplay> alive(window);
        Click(window, "cmdClose");
        QTRY_VERIFY(alive.isNull());
        // The walk is still held at the gate here, so the cursor has to be restored by the closing
        // and not by the end of the run.
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(Setting("DisplayFormat"), QStringLiteral("0")); // the choices were still saved

        // The worker goes on only now, with its window already gone. Waiting for the pool before
        // the checks gives it the chance to write, open or report something, which it must not do.
        walk->Release();
        ToolWorkers().waitForDone();
        // The listing held at the gate may complete, and one more may have begun before the walk
        // notices that it was given up. Anything beyond two would mean that it carried on.
        QVERIFY2(walk->listings <= 2, qPrintable(QString::number(walk->listings)));
        QVERIFY(Opened().isEmpty());
        QVERIFY(!AnyOutputWritten());
        QVERIFY(Asked().asked.empty());
    }

    void enlargingMovesTheButtonsToTheCornerAndLengthensTheTree()
    {
        frmDirDisplay* window = OpenWindow();
        // The margin is 120 twips in pixels: at 15 twips per pixel it is 8. A rectangle's right
        // edge is its last pixel, so in a width of 600 the button ends at 600 - 1 - 8 = 591,
        // leaving pixels 592 to 599 free.
        const double twips = TwipsPerPixel(window);
        const int margin = qRound(120 / twips);
        auto* close = Child<QPushButton>(window, "cmdClose");
        auto* display = Child<QPushButton>(window, "cmdDisplay");
        auto* tree = Child<FolderTree>(window, "FolderTree");
        auto* folders = Child<QGroupBox>(window, "fraFolders");
        // Both sizes are worked out before the first resize, so the second is the starting size
        // plus 300 by 200.
        for (const QSize size : {window->size(), window->size() + QSize(300, 200)}) {
            window->resize(size);
            QTRY_COMPARE(close->geometry().right(), size.width() - 1 - margin);
            QCOMPARE(close->geometry().bottom(), size.height() - 1 - margin);
            QCOMPARE(display->geometry().top(), close->geometry().top());
            // The gap between the two buttons is the same margin: with Close starting at 500 and a
            // margin of 8, Display ends at 491.
            QCOMPARE(display->geometry().right(), close->geometry().left() - 1 - margin);
            QCOMPARE(tree->geometry().bottom(), size.height() - 1);
        }
        const QRect frame = folders->geometry();
        const int treeWidth = tree->width();
        // Growth goes to the tree's height alone; the tree's width and the folder frame must come
        // out exactly as they were.
        window->resize(window->size() + QSize(200, 100));
        QTRY_COMPARE(tree->geometry().bottom(), window->height() - 1);
        QCOMPARE(folders->geometry(), frame);
        QCOMPARE(tree->width(), treeWidth);

        // Made as small as it goes, every control is still whole and inside the window.
        window->resize(200, 150);
        // Qt holds a resize to the window's minimum size, so the real height may be more than 150.
        // The comparison uses what the window reports.
        QTRY_COMPARE(tree->geometry().bottom(), window->height() - 1);
        for (QWidget* control : std::initializer_list<QWidget*> {close, display, folders,
                 Child<QGroupBox>(window, "fraFiles"), Child<QGroupBox>(window, "fraFormat")}) {
            QVERIFY2(
                window->rect().contains(control->geometry()), qPrintable(control->objectName()));
            // A control squeezed by the layout would be smaller than its size hint, even if it
            // still lay inside the window.
            QCOMPARE(control->size(), control->sizeHint().expandedTo(control->minimumSize()));
        }
    }

    void inTheFrameItsButtonOpensANewWindowEachTimeWithItsAccessKeys()
    {
        frmMain& frame = fixture_->Frame(RegisterDirDisplayTools);
        QVERIFY(Child<QAction>(&frame, "mnuTools_DirDisplay")->isEnabled());
        Child<QAction>(&frame, "mnuTools_DirDisplay")->trigger();
        // The menu action and the toolbar button are two ways to the same tool, and each must open
        // a window of its own, hence the count of two.
        frame.tlbMain_ButtonClick(QStringLiteral("DirDisplay"));
        QCOMPARE(frame.mdiArea()->subWindowList().size(), 2);
        QTRY_VERIFY(frame.mdiArea()->activeSubWindow());
        auto* window = qobject_cast<frmDirDisplay*>(frame.mdiArea()->activeSubWindow()->widget());
        QVERIFY(window);
        QVERIFY(!Child<QAction>(&frame, "mnuFile_Print")->isEnabled()); // nothing to print

        // Alt+S goes to the tree, Alt+D presses Display.
        auto* close = Child<QPushButton>(window, "cmdClose");
        // Starting on Close makes sure that the move to the tree is the work of the access key.
        close->setFocus();
        QTest::keyClick(close, Qt::Key_S, Qt::AltModifier);
        QTRY_COMPARE(QApplication::focusWidget(), Child<FolderTree>(window, "FolderTree"));
        // The key goes to the tree, which has the focus, so a view that swallowed Alt+D as typed
        // text would fail here. No folder is chosen, so the first check's message proves the press
        // without starting a run.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
        QTRY_COMPARE(Asked().asked.size(), size_t(1));
        QCOMPARE(Asked().asked[0].text, kNoFolder);
        QVERIFY(frame.close());
        QTRY_COMPARE(frame.mdiArea()->subWindowList().size(), 0);
    }
};

} // namespace parvane

// Supplies the program's entry point for the test class. The class with Q_OBJECT is defined in
// this source and not in a header, so the moc output is included below it, where the full
// definition is known.
PARVANE_WINDOW_TEST_MAIN(parvane::DirDisplayWindowTest)
#include "DirDisplayWindowTest.moc"
