// The image renamer window on the offscreen platform: folders chosen in the real tree, boxes
// ticked and rows moved with the mouse and the keyboard, messages answered by the scripted
// service, and the files renamed or copied on disk.

#include "FaultyFileSystem.h"
#include "FindChild.h"
#include "GateFileSystem.h"
#include "PhotoFixtures.h"
#include "ScriptedMessages.h"
#include "TestDir.h"
#include "TestEnvironment.h"
#include "WindowActions.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"
#include "common/FormStuff.h"
#include "common/Settings.h"
#include "controls/BackgroundRun.h"
#include "controls/FolderTree.h"
#include "controls/ToolRegistry.h"
#include "rename/RenameListModel.h"
#include "rename/RenameTools.h"
#include "rename/frmRename.h"
#include "shell/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <cerrno>
#include <chrono>
#include <memory>

namespace parvane {

using test::Child;
using test::ClickBox;
using test::ClickFolderOnce;
using test::MakeJpeg;
using test::TestDir;

namespace {

const QString kCaption = QStringLiteral("Rename Image Files");
const QString kNoPrefix = QStringLiteral("Please specify the prefix for the new filenames.");
const QString kNotANumber = QStringLiteral("The filename starting number must be a valid number "
                                           "preceeded with the number of zeroes you desire.");
const QString kNothing = QStringLiteral("There is nothing to rename!");
const QString kSure = QStringLiteral("Are you sure you want to rename these files?");
// The position in this list is also the number in the tick box's object name, so JPEG at index 8
// is chkExtension_8, JPG is 9, PNG is 14 and WMF is 19. The tests use these numbers directly, so
// inserting or reordering an entry shifts their meaning.
const QStringList kExtensions {"BMP", "CAM", "CGM", "DIB", "EMF", "FPX", "GIF", "IMG", "JPEG",
    "JPG", "KDC", "PCD", "PCX", "PIC", "PNG", "PSD", "PSP", "TGA", "TIFF", "WMF"};

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

QString Setting(const QString& key)
{
    return ReadSetting(QStringLiteral("Rename"), key, QStringLiteral("<none>"));
}

// Builds the object name of one member of a numbered control group, for instance "cmdCheck" and 1
// give "cmdCheck_1". The window must name its controls in the same way, or the lookups built on
// this find nothing.
QString Indexed(const char* name, size_t index)
{
    return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index);
}

QCheckBox* ExtensionBox(QWidget* window, size_t index)
{
    return Child<QCheckBox>(window, qPrintable(Indexed("chkExtension", index)));
}

QLineEdit* OtherBox(QWidget* window, size_t index)
{
    return Child<QLineEdit>(window, qPrintable(Indexed("txtOtherExtension", index)));
}

QToolButton* SmallButton(QWidget* window, const char* name, size_t index)
{
    return Child<QToolButton>(window, qPrintable(Indexed(name, index)));
}

QTreeView* List(QWidget* window)
{
    return Child<QTreeView>(window, "lvwFiles");
}

// Each row as "x original > new" ("-" for an unticked row).
QStringList Rows(QWidget* window)
{
    // The rows are read through the view's own model, so the text shows what the user would see
    // after sorting, moving or ticking. A row without a new name ends in "> " with the trailing
    // blank, and the expected strings must keep that blank.
    const QAbstractItemModel* model = List(window)->model();
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex original = model->index(row, 0);
        // All three values go in with one arg call, so a percent sign followed by a digit in a
        // file name is not taken for a further placeholder.
        rows << QStringLiteral("%1 %2 > %3")
                    .arg(original.data(Qt::CheckStateRole).toInt() == Qt::Checked ? "x" : "-",
                        original.data().toString(), model->index(row, 1).data().toString());
    }
    return rows;
}

// A click on the row's name selects it; one on its box (at the row's left end) ticks it.
void ClickRow(QTreeView* list, int row, int column = 1)
{
    // visualRect gives viewport coordinates, which is why the click goes to the viewport and not
    // to the view itself. Column 1 is the default because the middle of that cell lies clear of
    // the tick box in column 0.
    const QRect rect = list->visualRect(list->model()->index(row, column));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

void ClickBoxOfRow(QTreeView* list, int row)
{
    // The click lands 10 pixels in from the left edge of the name cell and halfway down the row,
    // where the tick box is drawn. A change of style or indentation that moves the box would make
    // this select the row without ticking it.
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(
        list->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 10, rect.center().y()));
}

// Replaces the content through real key events, so the window reacts as it does to a user. The
// field is first emptied and then filled one character at a time, so the window sees each
// intermediate text, and an empty argument just leaves the field cleared.
void Type(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

// Finds push buttons only. The small picture buttons are QToolButtons and are reached through
// SmallButton, with the mouse click sent by the test itself.
void Click(QWidget* window, const char* button)
{
    QTest::mouseClick(Child<QPushButton>(window, button), Qt::LeftButton);
}

} // namespace

// Drives a real frmRename through its controls and compares the list, the messages and the files
// on disk with what is expected. Each test gets its own fixture from init. Most then write
// settings before opening the window, since it reads them when it is built, choose a folder, and
// wait for the listing before touching the rows. Listing and renaming run beside the event loop,
// so their results are awaited through signals or QTRY macros. Tests that need a file operation to
// hang or fail install another file system for their own scope.
class RenameWindowTest : public QObject {
    Q_OBJECT

private:
    // Owns the test folder tree and the scripted messages that the other members and helpers refer
    // to, so it has to outlive the window.
    std::unique_ptr<test::WindowFixture> fixture_;
    TestDir* dir_ = nullptr; // the fixture's tree
    // Declared after fixture_ so that it is destroyed first, the same order cleanup uses. It stays
    // null in the tests that open their window inside an MDI area, where the area's sub-window
    // holds it.
    std::unique_ptr<frmRename> window_;

    test::ScriptedMessages& Asked() { return fixture_->Messages(); }
    QStringList Conversation() const { return fixture_->Messages().Conversation(); }

    // The new window is built before the assignment destroys the previous one. Tests that reopen
    // therefore reset window_ first, so that the second window starts from what the first one left
    // in the settings.
    frmRename* OpenWindow()
    {
        window_ = std::make_unique<frmRename>();
        window_->show();
        // The wait matters because later clicks use row and control positions, which need a window
        // that has been laid out. The function returns a value, so QVERIFY, which returns nothing
        // on failure, cannot be used here and qFatal ends the run instead.
        if (!QTest::qWaitForWindowExposed(window_.get()))
            qFatal("window not exposed");
        return window_.get();
    }

    // The folder clicked in the tree, and its listing waited for.
    void ChooseFolder(frmRename* window, const std::string& path)
    {
        // The click is retried until it reports success, because the folder may not be in the tree
        // yet. The label is compared at once, since it must name the folder as soon as it is
        // clicked, while the rows are usable only after the listing has ended.
        QTRY_VERIFY(ClickFolderOnce(Child<FolderTree>(window, "FolderTree"), Q(path)));
        QCOMPARE(Child<QLabel>(window, "FOLDER")->text(), Q(path));
        QTRY_VERIFY(!window->IsListing());
    }

    // A folder of three JPG files listed, prefix H and starting number 1.
    frmRename* ThreePhotos()
    {
        // Each file holds its own original name as content. After a rename, reading H1.JPG and
        // getting "a.jpg" proves which source file ended up there, which the new name alone could
        // not show. These are not real pictures.
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            dir_->MakeFile(std::string("photos/") + name, name);
        // Has to be written before OpenWindow, because the window takes its ticked extensions from
        // the settings as it opens.
        WriteSetting(QStringLiteral("Rename"), QStringLiteral("JPG"), QStringLiteral("1"));
        frmRename* window = OpenWindow();
        ChooseFolder(window, (*dir_)("photos"));
        Type(Child<QLineEdit>(window, "txtPrefix"), QStringLiteral("H"));
        // Replaces the initial "001", so the names made from this setup have no leading zeroes:
        // H1.JPG, H2.JPG, H3.JPG.
        Type(Child<QLineEdit>(window, "txtStartNum"), QStringLiteral("1"));
        return window;
    }

    // Starts a renaming and returns when both it and any listing that follows are over. The
    // confirming question must be answered with yes, and names must have been set, or no renaming
    // starts and the wait runs out.
    void RunRename(frmRename* window)
    {
        // The spy exists before the click, but wait counts only an emission that arrives after it
        // was called. This relies on the result being delivered through the event loop and not
        // from within the click.
        QSignalSpy finished(window, &frmRename::RenameFinished);
        Click(window, "cmdRename");
        QVERIFY(finished.wait(30000));
        // A completed run lists the folder again, and rows read before that ends could be the old
        // ones. After a refused run there may be no listing, and the check passes at once.
        QTRY_VERIFY(!window->IsListing());
    }

private Q_SLOTS:
    // QTest calls this before each test function and again before each row of a data-driven one,
    // so no window, message or file carries over.
    void init()
    {
        fixture_ = std::make_unique<test::WindowFixture>();
        dir_ = &fixture_->Dir();
    }

    // Runs after a failed test too. The window goes before the fixture because it works on the
    // fixture's folders and messages, and dir_ is cleared last since it only points into the
    // fixture.
    void cleanup()
    {
        window_.reset();
        fixture_.reset();
        dir_ = nullptr;
        // The override cursor belongs to the whole application, so one left behind by a busy
        // window would still be there in the next test. Checking it here covers each test without
        // a line of its own.
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void opensWithTheRememberedChoicesAndTheControlsAsDesigned()
    {
        // Two ticked extensions and one free one are stored, so the test can tell a remembered
        // choice from a default: boxes 8 (JPEG) and 19 (WMF) must be ticked, the other eighteen
        // not, and only the second free field filled.
        WriteSetting(QStringLiteral("Rename"), QStringLiteral("JPEG"), QStringLiteral("1"));
        WriteSetting(QStringLiteral("Rename"), QStringLiteral("WMF"), QStringLiteral("1"));
        WriteSetting(QStringLiteral("Rename"), QStringLiteral("other1"), QStringLiteral("tif"));
        frmRename* window = OpenWindow();
        QCOMPARE(window->windowTitle(), kCaption);
        QCOMPARE(Child<QGroupBox>(window, "fraExtension")->title(),
            QStringLiteral("Include these extensions"));
        for (size_t i = 0; i < 20; ++i) {
            QCheckBox* box = ExtensionBox(window, i);
            QCOMPARE(box->text(), kExtensions[static_cast<int>(i)]);
            QCOMPARE(box->isChecked(), i == 8 || i == 19);
        }
        // Filled column by column: BMP to FPX, GIF to PCD, PCX to PSD, PSP to WMF.
        for (const auto& [first, last] : {std::pair {0, 5}, {6, 11}, {12, 15}, {16, 19}}) {
            // The first and last box of a column must share a left edge with the last one lower,
            // and the tops of all four columns must be level. Together this fixes the fill
            // direction without tying the test to pixel positions.
            const QRect top = ExtensionBox(window, first)->geometry();
            QCOMPARE(ExtensionBox(window, last)->geometry().left(), top.left());
            QVERIFY(ExtensionBox(window, last)->geometry().top() > top.top());
            QCOMPARE(top.top(), ExtensionBox(window, 0)->geometry().top());
        }
        QCOMPARE(Child<QLabel>(window, "hdgOtherExtension")->text(), QStringLiteral("Other"));
        QCOMPARE(OtherBox(window, 0)->text(), QString());
        QCOMPARE(OtherBox(window, 1)->text(), QStringLiteral("tif"));
        QCOMPARE(Child<QLabel>(window, "hdgPrefix")->text(), QStringLiteral("Filename Prefix"));
        QCOMPARE(Child<QLineEdit>(window, "txtPrefix")->text(), QString());
        QCOMPARE(Child<QLabel>(window, "hdgStartNum")->text(), QStringLiteral("Starting Number"));
        // The number of characters sets the width of the numbers, so this default yields names
        // such as H001.
        QCOMPARE(Child<QLineEdit>(window, "txtStartNum")->text(), QStringLiteral("001"));
        QCOMPARE(Child<QCheckBox>(window, "chkPreserve")->text(),
            QStringLiteral("Preserve original files"));
        QVERIFY(!Child<QCheckBox>(window, "chkPreserve")->isChecked());
        QCOMPARE(
            Child<QPushButton>(window, "cmdSetNames")->text(), QStringLiteral("Set New Names"));
        // Being the default button is what makes Enter in a text field set the names, which
        // enterInAFieldPressesSetNewNames relies on.
        QVERIFY(Child<QPushButton>(window, "cmdSetNames")->isDefault());
        QCOMPARE(Child<QPushButton>(window, "cmdRename")->text(), QStringLiteral("&Rename"));
        QCOMPARE(Child<QPushButton>(window, "cmdClose")->text(), QStringLiteral("&Close"));
        QCOMPARE(Child<QLabel>(window, "hdgFiles")->text(), QStringLiteral("Files"));
        QHeaderView* header = List(window)->header();
        QCOMPARE(header->model()->headerData(0, Qt::Horizontal).toString(),
            QStringLiteral("Original File"));
        QCOMPARE(
            header->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("New File"));
        QCOMPARE(List(window)->model()->rowCount(), 0);
        QCOMPARE(Child<QLabel>(window, "FOLDER")->text(), QString());
        QCOMPARE(Child<QLabel>(window, "MESSAGE")->text(), QString());

        // The picture buttons and the fields are found by name; the move buttons start off.
        const QStringList tips {
            "Check All", "Uncheck All", "Move selected item up", "Move selected item down"};
        // The order matters for the loop below: the two tick buttons come first and are enabled
        // even with an empty list, the two move buttons follow and are off because no row is
        // selected.
        const QList<QToolButton*> small {SmallButton(window, "cmdCheck", 0),
            SmallButton(window, "cmdCheck", 1), SmallButton(window, "cmdMoveItem", 0),
            SmallButton(window, "cmdMoveItem", 1)};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(small[i]->toolTip(), tips[i]);
            QCOMPARE(small[i]->accessibleName(), tips[i]);
            QCOMPARE(small[i]->isEnabled(), i < 2);
        }
        QCOMPARE(List(window)->accessibleName(), QStringLiteral("Files"));
        QCOMPARE(Child<QLineEdit>(window, "txtStartNum")->accessibleName(),
            QStringLiteral("Starting Number"));
        // The spoken name counts from 1 while the object name counts from 0, so
        // txtOtherExtension_1 is "Other extension 2".
        QCOMPARE(OtherBox(window, 1)->accessibleName(), QStringLiteral("Other extension 2"));

        // The tab order runs as designed; the move buttons are passed over while they are off.
        QStringList order;
        QWidget* at = Child<FolderTree>(window, "FolderTree");
        at->setFocus();
        // The list starts and ends with FolderTree. With twenty boxes and the controls after them
        // it has 37 entries, so the last one proves that the chain closes on itself and that
        // nothing else takes part in it.
        QStringList expected {"FolderTree"};
        for (size_t i = 0; i < 20; ++i)
            expected << Indexed("chkExtension", i);
        expected << "txtOtherExtension_0"
                 << "txtOtherExtension_1"
                 << "txtPrefix"
                 << "txtStartNum"
                 << "chkPreserve"
                 << "txtPattern"
                 << "cboExtensionCase"
                 << "cmdSetNames"
                 << "cboOrder"
                 << "chkThumbnails"
                 << "lvwFiles"
                 << "cmdCheck_0"
                 << "cmdCheck_1"
                 << "cmdRename"
                 << "cmdClose"
                 << "FolderTree";
        for (qsizetype i = 0; i < expected.size(); ++i) {
            order << at->objectName();
            // Follows the chain as the Tab key would, skipping widgets that do not accept tab
            // focus, such as labels, and those that are disabled. At least one step is made each
            // time, or the walk would stay on the same control.
            do
                at = at->nextInFocusChain();
            while (!(at->focusPolicy() & Qt::TabFocus) || !at->isEnabled());
        }
        QCOMPARE(order, expected);
    }

    void extensionChoicesAreSavedAsTheyChangeAndRelistTheFolder()
    {
        // Each name covers one case: a lower-case and an upper-case extension, an ordinary text
        // file, a file with no extension, and "jpeg", which must not match JPG. The folder sub.jpg
        // added next has a matching name but must never be listed as a file.
        for (const char* name : {"a.jpg", "b.PNG", "c.txt", "noext", "photo.jpeg"})
            dir_->MakeFile(std::string("mixed/") + name);
        dir_->MakeFolder("mixed/sub.jpg");
        frmRename* window = OpenWindow();
        ChooseFolder(window, (*dir_)("mixed"));
        // With no box ticked and both free fields empty nothing matches, so the list is empty and
        // not the whole folder.
        QCOMPARE(Rows(window), QStringList());

        ClickBox(ExtensionBox(window, 9)); // JPG
        QCOMPARE(Setting(QStringLiteral("JPG")), QStringLiteral("1"));
        // The box says JPG and the file ends in .jpg, so the comparison ignores case, while
        // photo.jpeg stays out because the whole extension has to match.
        QTRY_COMPARE(Rows(window), QStringList {"x a.jpg > "});
        ClickBox(ExtensionBox(window, 9));
        // Unticking stores "0" and does not remove the key, so the choice is remembered as a
        // choice.
        QCOMPARE(Setting(QStringLiteral("JPG")), QStringLiteral("0"));
        QTRY_COMPARE(Rows(window), QStringList());

        Type(OtherBox(window, 0), QStringLiteral("png"));
        QCOMPARE(Setting(QStringLiteral("other0")), QStringLiteral("png"));
        QTRY_COMPARE(Rows(window), QStringList {"x b.PNG > "});
        // A star stands for any extension and also for none, which is why noext appears now. The
        // folder sub.jpg is still absent.
        Type(OtherBox(window, 1), QStringLiteral("*"));
        QCOMPARE(Setting(QStringLiteral("other1")), QStringLiteral("*"));
        QTRY_COMPARE(Rows(window),
            (QStringList {
                "x a.jpg > ", "x b.PNG > ", "x c.txt > ", "x noext > ", "x photo.jpeg > "}));

        // A key that changes nothing keeps the list and the names set on it.
        Type(Child<QLineEdit>(window, "txtPrefix"), QStringLiteral("P"));
        Click(window, "cmdSetNames");
        // photo.jpeg is the fifth ticked row and the number starts at 001, which gives P005. The
        // extension is written in capitals by default.
        QCOMPARE(Rows(window).last(), QStringLiteral("x photo.jpeg > P005.JPEG"));
        OtherBox(window, 1)->setFocus();
        // The Left key moves the cursor but leaves the text alone. A listing started for each key
        // press would drop the names just set, so the test checks both that none is running and
        // that the last name is still there.
        QTest::keyClick(OtherBox(window, 1), Qt::Key_Left);
        QVERIFY(!window->IsListing());
        QCOMPARE(Rows(window).last(), QStringLiteral("x photo.jpeg > P005.JPEG"));

        // Destroying the window before opening another shows that the choices were saved when they
        // were made. JPG was ticked and unticked again, so it must come back unticked.
        window_.reset();
        frmRename* again = OpenWindow();
        QCOMPARE(OtherBox(again, 0)->text(), QStringLiteral("png"));
        QCOMPARE(OtherBox(again, 1)->text(), QStringLiteral("*"));
        QVERIFY(!ExtensionBox(again, 9)->isChecked());
        QVERIFY(Asked().asked.empty());
    }

    void theMoveButtonsFollowTheSelectedRowAndAMoveRenumbers()
    {
        // The GIF is in the folder from the start but not in the list while only JPG is ticked. It
        // serves as the one-row list at the end of the test.
        dir_->MakeFile("photos/only.gif");
        frmRename* window = ThreePhotos();
        QToolButton* up = SmallButton(window, "cmdMoveItem", 0);
        QToolButton* down = SmallButton(window, "cmdMoveItem", 1);
        QTreeView* list = List(window);
        // Returns the state of both buttons as (up, down), so the first row gives (false, true),
        // the last (true, false) and one in between (true, true).
        const auto buttons = [&] { return std::pair {up->isEnabled(), down->isEnabled()}; };
        ClickRow(list, 0);
        QCOMPARE(buttons(), std::pair(false, true));
        ClickRow(list, 2);
        QCOMPARE(buttons(), std::pair(true, false));
        ClickRow(list, 1);
        QCOMPARE(buttons(), std::pair(true, true));

        Click(window, "cmdSetNames");
        QCOMPARE(Rows(window),
            (QStringList {"x a.jpg > H1.JPG", "x b.jpg > H2.JPG", "x c.jpg > H3.JPG"}));
        // b.jpg, the selected middle row, trades places with c.jpg. The numbers belong to the
        // positions and not to the files, so c.jpg takes H2 and b.jpg takes H3.
        QTest::mouseClick(down, Qt::LeftButton);
        QCOMPARE(Rows(window),
            (QStringList {"x a.jpg > H1.JPG", "x c.jpg > H2.JPG", "x b.jpg > H3.JPG"}));
        QCOMPARE(list->currentIndex().row(), 2); // the selection went with the row
        QCOMPARE(buttons(), std::pair(true, false));
        QCOMPARE(QApplication::focusWidget(), list); // the pressed button went off
        // Two steps bring b.jpg from row 2 to row 0: a, c, b becomes a, b, c and then b, a, c. The
        // second click works only because the selection moves with the row.
        QTest::mouseClick(up, Qt::LeftButton);
        QTest::mouseClick(up, Qt::LeftButton);
        QCOMPARE(Rows(window),
            (QStringList {"x b.jpg > H1.JPG", "x a.jpg > H2.JPG", "x c.jpg > H3.JPG"}));
        QCOMPARE(buttons(), std::pair(false, true));
        QTest::mouseClick(up, Qt::LeftButton); // off at the top: nothing moves
        QCOMPARE(Rows(window).first(), QStringLiteral("x b.jpg > H1.JPG"));

        // The keyboard selects too; a one-row list has both buttons off.
        list->setFocus();
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(buttons(), std::pair(true, false));
        // JPG was ticked by ThreePhotos, so this click unticks it. With "gif" typed next, only.gif
        // is the one file left.
        ClickBox(ExtensionBox(window, 9));
        Type(OtherBox(window, 0), QStringLiteral("gif"));
        QTRY_COMPARE(Rows(window), QStringList {"x only.gif > "});
        QCOMPARE(buttons(), std::pair(false, false)); // a new list has no selection
        // The single row is first and last at once, so selecting it enables neither button.
        ClickRow(list, 0);
        QCOMPARE(buttons(), std::pair(false, false));
    }

    void untickingRenumbersTheRowsBelowAndTellsTheViewOnce()
    {
        dir_->MakeFile("photos/d.jpg");
        frmRename* window = ThreePhotos();
        QTreeView* list = List(window);
        Click(window, "cmdSetNames");
        // Created after the names are set, so that only the signals caused by the single untick
        // are counted.
        QSignalSpy changed(list->model(), &QAbstractItemModel::dataChanged);
        ClickBoxOfRow(list, 1);
        QCOMPARE(Rows(window),
            (QStringList {
                "x a.jpg > H1.JPG", "- b.jpg > ", "x c.jpg > H2.JPG", "x d.jpg > H3.JPG"}));
        // One row for the tick, then the rows whose name changed.
        QCOMPARE(changed.size(), 2);
        // Unpacks one dataChanged signal into first row, last row, first column and last column,
        // since the arguments are recorded as variants.
        const auto span = [&](int i) {
            const auto first = changed[i][0].value<QModelIndex>();
            const auto last = changed[i][1].value<QModelIndex>();
            return QList<int> {first.row(), last.row(), first.column(), last.column()};
        };
        QCOMPARE(span(0), (QList<int> {1, 1, 0, 0}));
        // Row 1 loses its name, c.jpg goes from H3 to H2 and d.jpg from H4 to H3, hence rows 1 to
        // 3 of column 1 in one signal. Row 0 keeps H1 and is left out of the span.
        QCOMPARE(span(1), (QList<int> {1, 3, 1, 1}));

        // Space on the row ticks it again, on whichever column the focus is.
        ClickRow(list, 1, 1);
        QTest::keyClick(list, Qt::Key_Space);
        // With b.jpg ticked again four rows are numbered, so d.jpg is back at H4 without Set New
        // Names being pressed.
        QCOMPARE(Rows(window)[3], QStringLiteral("x d.jpg > H4.JPG"));

        QTest::mouseClick(SmallButton(window, "cmdCheck", 1), Qt::LeftButton);
        QCOMPARE(
            Rows(window), (QStringList {"- a.jpg > ", "- b.jpg > ", "- c.jpg > ", "- d.jpg > "}));
        // The number is changed while no row is ticked. Ticking them all must then use the new
        // text: 0099 is four characters wide, so the count goes on as 0100 and not as 100.
        Type(Child<QLineEdit>(window, "txtStartNum"), QStringLiteral("0099"));
        QTest::mouseClick(SmallButton(window, "cmdCheck", 0), Qt::LeftButton);
        QCOMPARE(Rows(window),
            (QStringList {"x a.jpg > H0099.JPG", "x b.jpg > H0100.JPG", "x c.jpg > H0101.JPG",
                "x d.jpg > H0102.JPG"}));
    }

    // The column names must match the QFETCH calls in the test. In the first row both fields are
    // wrong, and only the prefix may be complained about, which fixes the order of the two checks.
    void setNamesChecksThePrefixThenTheNumber_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("no prefix, whatever the number")
            << QString() << QStringLiteral("x1") << kNoPrefix << QStringLiteral("txtPrefix");
        QTest::newRow("not a number") << QStringLiteral("H") << QStringLiteral("12a") << kNotANumber
                                      << QStringLiteral("txtStartNum");
        QTest::newRow("nothing wrong") << QStringLiteral("H") << QStringLiteral(" 7") << QString()
                                       << QStringLiteral("cmdSetNames");
    }

    void setNamesChecksThePrefixThenTheNumber()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, start);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        frmRename* window = ThreePhotos();
        Type(Child<QLineEdit>(window, "txtPrefix"), prefix);
        Type(Child<QLineEdit>(window, "txtStartNum"), start);
        // The focus is put on the button first, so that a later focus on txtPrefix or txtStartNum
        // can only come from the window pointing at the faulty field. When nothing is wrong it
        // must stay on the button.
        Child<QPushButton>(window, "cmdSetNames")->setFocus();
        Click(window, "cmdSetNames");
        if (message.isEmpty()) {
            QVERIFY(Asked().asked.empty());
            // The start " 7" is two characters long, so the number is padded to two digits and
            // becomes 07.
            QCOMPARE(Rows(window).first(), QStringLiteral("x a.jpg > H07.JPG")); // the blank counts
        } else {
            QCOMPARE(Conversation(), QStringList {QStringLiteral("exclamation/ok: ") + message});
            QCOMPARE(Asked().asked[0].title, kCaption);
            // A refused attempt leaves the list without new names; nothing is filled in partly.
            QCOMPARE(Rows(window).first(), QStringLiteral("x a.jpg > "));
        }
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    }

    void enterInAFieldPressesSetNewNames()
    {
        frmRename* window = ThreePhotos();
        QLineEdit* prefix = Child<QLineEdit>(window, "txtPrefix");
        prefix->setFocus();
        QTest::keyClick(prefix, Qt::Key_Return);
        QCOMPARE(Rows(window).last(), QStringLiteral("x c.jpg > H3.JPG"));
        // On a focused button Enter presses that button.
        Child<QPushButton>(window, "cmdRename")->setFocus();
        // The No keeps the files as they are. The question alone is enough proof, because Set New
        // Names, the default button, would have asked nothing.
        Asked().answers = {MsgAnswer::No};
        QTest::keyClick(Child<QPushButton>(window, "cmdRename"), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(Conversation(), QStringList {QStringLiteral("question/yesno: ") + kSure});
    }

    void renameAsksFirstThenRenamesInPlaceAndListsAgain()
    {
        frmRename* window = ThreePhotos();
        // No names have been set yet, so Rename stops at the notice and does not go on to the
        // question.
        Click(window, "cmdRename");
        QCOMPARE(Conversation(), QStringList {QStringLiteral("exclamation/ok: ") + kNothing});
        QCOMPARE(Asked().asked[0].title, kCaption);

        Click(window, "cmdSetNames");
        Asked().asked.clear();
        Asked().answers = {MsgAnswer::No};
        Click(window, "cmdRename");
        QCOMPARE(Conversation(), QStringList {QStringLiteral("question/yesno: ") + kSure});
        QVERIFY(!window->IsRenaming());
        QVERIFY(dir_->Exists("photos/a.jpg"));
        // Saying no starts nothing and keeps the names that were set, so the same plan can be
        // confirmed later without setting them again.
        QCOMPARE(Rows(window).first(), QStringLiteral("x a.jpg > H1.JPG"));

        Asked().asked.clear();
        // The No scripted above was used up by the earlier question. The script now holds no
        // answer, and the run is expected to go ahead.
        RunRename(window);
        QCOMPARE(Conversation(),
            (QStringList {QStringLiteral("question/yesno: ") + kSure,
                QStringLiteral("information/ok: 3 files have been renamed.")}));
        QCOMPARE(dir_->Read("photos/H1.JPG"), std::string("a.jpg"));
        QCOMPARE(dir_->Read("photos/H3.JPG"), std::string("c.jpg"));
        QVERIFY(!dir_->Exists("photos/a.jpg"));
        // The rows are the files under their new names, ticked and with the second column empty,
        // because the folder was read again after the run.
        QCOMPARE(Rows(window), (QStringList {"x H1.JPG > ", "x H2.JPG > ", "x H3.JPG > "}));
        QVERIFY(Child<QPushButton>(window, "cmdRename")->isEnabled());
    }

    void renameWithPreserveCopiesIntoRenamedFiles()
    {
        frmRename* window = ThreePhotos();
        ClickBox(Child<QCheckBox>(window, "chkPreserve"));
        // Done before the names are set, so the numbers start at the first ticked row: b.jpg
        // becomes H1, c.jpg becomes H2, and there is no H3.
        ClickBoxOfRow(List(window), 0); // a.jpg stays as it is
        Click(window, "cmdSetNames");
        RunRename(window);
        QCOMPARE(Conversation().last(),
            QStringLiteral("information/ok: Files have been renamed and can be found in the "
                           "'Renamed Files' sub-folder.\n\n2 files have been renamed."));
        // The content shows that H1 came from b.jpg. The copies sit in the sub-folder while the
        // originals stay in place, as the reading of all three files below confirms.
        QCOMPARE(dir_->Read("photos/Renamed Files/H1.JPG"), std::string("b.jpg"));
        QCOMPARE(dir_->Read("photos/Renamed Files/H2.JPG"), std::string("c.jpg"));
        QVERIFY(!dir_->Exists("photos/Renamed Files/H3.JPG"));
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            QCOMPARE(dir_->Read(std::string("photos/") + name), std::string(name));
        // The source files again, all ticked, without new names.
        QCOMPARE(Rows(window), (QStringList {"x a.jpg > ", "x b.jpg > ", "x c.jpg > "}));
    }

    void aClashIsRefusedWithNothingMovedAndTheListKept()
    {
        dir_->MakeFile("photos/H2.JPG", "keep me");
        frmRename* window = ThreePhotos();
        // The row is the fourth because capitals and small letters sort together, placing H2.JPG
        // after c.jpg. Unticked, it keeps its name, which the second new name then runs into.
        ClickBoxOfRow(List(window), 3); // H2.JPG is not renamed, and b.jpg would take its name
        Click(window, "cmdSetNames");
        const QStringList planned = Rows(window);
        QCOMPARE(planned[1], QStringLiteral("x b.jpg > H2.JPG"));
        // A refusal also ends with RenameFinished, so the same helper serves here. The question is
        // still answered first, which is why only the last message is compared.
        RunRename(window);
        QCOMPARE(Conversation().last(),
            QStringLiteral("exclamation/ok: Nothing has been renamed:\nH2.JPG is already the name "
                           "of a file that is not being renamed."));
        QCOMPARE(QApplication::focusWidget(), List(window));
        // The existing file is not overwritten, and a.jpg is still there although H1.JPG was free.
        // The whole plan is checked before the first file moves, so there is no half-done run to
        // repair.
        QCOMPARE(dir_->Read("photos/H2.JPG"), std::string("keep me"));
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            QVERIFY(dir_->Exists(std::string("photos/") + name));
        QCOMPARE(Rows(window), planned);
    }

    void anUnreadableFolderIsSaidAndTheWindowStaysUsable()
    {
        dir_->MakeFile("locked/a.jpg");
        dir_->MakeFile("open/b.jpg");
        WriteSetting(QStringLiteral("Rename"), QStringLiteral("JPG"), QStringLiteral("1"));
        test::ScopedFaultyFileSystem fs;
        // Only the listing of this one folder fails, with the error for denied permission. The
        // folder "open" goes through as usual, which shows that the window recovers.
        fs->Fail(test::FsOp::ListFolder, (*dir_)("locked"), EACCES);
        frmRename* window = OpenWindow();
        ChooseFolder(window, (*dir_)("locked"));
        QTRY_COMPARE(Conversation(),
            QStringList {QStringLiteral("critical/ok: Cannot access specified folder.")});
        QCOMPARE(Rows(window), QStringList());
        // The message box speaks of the folder in general terms; the label in the window carries
        // the path.
        QVERIFY2(Child<QLabel>(window, "MESSAGE")->text().contains(Q((*dir_)("locked"))),
            qPrintable(Child<QLabel>(window, "MESSAGE")->text()));
        ChooseFolder(window, (*dir_)("open"));
        QCOMPARE(Rows(window), QStringList {"x b.jpg > "});
        // A successful listing clears the earlier error, so the label never describes a folder
        // that is no longer shown.
        QCOMPARE(Child<QLabel>(window, "MESSAGE")->text(), QString());
    }

    void aListingOutIsNotStartedAgainAndAFolderThatDoesNotAnswerIsSaid()
    {
        dir_->MakeFile("far/a.jpg");
        dir_->MakeFile("far/b.png");
        dir_->MakeFile("near/c.jpg");
        WriteSetting(QStringLiteral("Rename"), QStringLiteral("JPG"), QStringLiteral("1"));
        frmRename* window = OpenWindow();
        // Shortened so that the test does not have to sit through the normal limit before the
        // window gives up on the folder.
        window->SetListingTimeLimit(std::chrono::milliseconds(300));
        // The listing of "far" hangs, as on a mount that does not answer.
        auto gate
            = std::make_unique<test::GateFileSystem>(test::GateFileSystem::Hold::Listing, "/far");
        // The ownership passes to the scoped installer in the next line, so this plain pointer is
        // kept to watch and release the gate. It is valid only as long as the installer is.
        test::GateFileSystem* hanging = gate.get();
        test::ScopedFileSystem installed(std::move(gate));
        QSignalSpy listed(window, &frmRename::ListingFinished);
        // ChooseFolder cannot be used here, because it waits for the listing to end and this one
        // hangs until the gate is released.
        QTRY_VERIFY(ClickFolderOnce(Child<FolderTree>(window, "FolderTree"), Q((*dir_)("far"))));
        QTRY_VERIFY(hanging->entered);
        QVERIFY(window->IsListing());
        for (const char* control : {"lvwFiles", "cmdSetNames", "cmdRename", "cmdCheck_0"})
            QVERIFY2(!Child<QWidget>(window, control)->isEnabled(), control);
        // Choices made meanwhile start no listing of their own.
        ClickBox(ExtensionBox(window, 14));
        Type(OtherBox(window, 0), QStringLiteral("gif"));
        QCOMPARE(hanging->listings, 1);

        // ListingFinished is sent when the time runs out as well, not only when the files have
        // arrived.
        QVERIFY(listed.wait(30000));
        const QString told = QStringLiteral("exclamation/ok: The folder ") + Q((*dir_)("far"))
            + QStringLiteral(" did not answer within 2 seconds; the drive it is on may not be "
                             "reachable.");
        QCOMPARE(Conversation(), QStringList {told}); // told once, for all the choices
        // Giving up does not start the listing again for the choices made in the meantime either.
        QCOMPARE(hanging->listings, 1);
        QCOMPARE(Rows(window), QStringList());
        QVERIFY(
            Child<QLabel>(window, "MESSAGE")->text().contains(QStringLiteral("did not answer")));
        // The controls come back although the call itself has not returned, so one dead folder
        // does not lock the window.
        QVERIFY(Child<QWidget>(window, "lvwFiles")->isEnabled());
        QVERIFY(!QGuiApplication::overrideCursor());

        // Another folder lists at once, the hanging one still out.
        ChooseFolder(window, (*dir_)("near"));
        QCOMPARE(Rows(window), QStringList {"x c.jpg > "});
        // Lets the held call return. The wait after it is needed because the gate is destroyed at
        // the end of this scope, and a worker still inside it would be using a dead object.
        hanging->Release();
        QTRY_VERIFY(!ListingOutstanding((*dir_)("far"))); // out of the layer before it goes
    }

    void closingMidRenameStopsAfterTheFileInHand()
    {
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"})
            dir_->MakeFile(std::string("photos/") + name, name);
        WriteSetting(QStringLiteral("Rename"), QStringLiteral("JPG"), QStringLiteral("1"));
        // Opened inside an MDI area and not through OpenWindow, because the test closes it by its
        // own button and checks that the sub-window around it goes too.
        auto* window = fixture_->OpenInArea<frmRename>();
        // A QPointer turns null when the sub-window is deleted, which is how the close is detected
        // without touching a dead object.
        QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        ChooseFolder(window, (*dir_)("photos"));
        Type(Child<QLineEdit>(window, "txtPrefix"), QStringLiteral("H"));
        Click(window, "cmdSetNames");

        // The gate holds file moves only and is installed after the listing, so the run stops
        // inside its first move and the state of the window in mid-run can be examined.
        auto gate = std::make_unique<test::GateFileSystem>(test::GateFileSystem::Hold::Move);
        test::GateFileSystem* moves = gate.get();
        test::ScopedFileSystem installed(std::move(gate));
        Click(window, "cmdRename");
        QTRY_VERIFY(moves->entered);
        QVERIFY(window->IsRenaming());
        QVERIFY(QGuiApplication::overrideCursor());
        for (const char* control :
            {"FolderTree", "fraExtension", "lvwFiles", "cmdSetNames", "cmdRename", "cmdCheck_1"})
            QVERIFY2(!Child<QWidget>(window, control)->isEnabled(), control);
        // Close is the way out of a long run, so unlike the controls above it stays usable.
        QVERIFY(Child<QWidget>(window, "cmdClose")->isEnabled());

        Click(window, "cmdClose");
        // The window is gone while the move is still held, which proves that closing does not wait
        // for the worker. The busy cursor has to be taken back at this point too.
        QTRY_VERIFY(!sub);
        QVERIFY(!QGuiApplication::overrideCursor());
        moves->Release();
        // Waits until the workers are idle, so the files are in their final state before they are
        // read and nobody is left inside the gate when it is destroyed.
        ToolWorkers().waitForDone();
        // The move already begun is completed and not abandoned, and the default start 001 gives
        // H001. The four files after it must be untouched.
        QCOMPARE(dir_->Read("photos/H001.JPG"), std::string("a.jpg")); // the file in hand
        for (const char* name : {"b.jpg", "c.jpg", "d.jpg", "e.jpg"})
            QCOMPARE(dir_->Read(std::string("photos/") + name), std::string(name));
        // Only the question was asked. With the window closed there is no closing report.
        QCOMPARE(Conversation(), QStringList {QStringLiteral("question/yesno: ") + kSure});
    }

    // Stop, enabled only while the renaming goes on: the file in hand is finished, the closing
    // message says how far it got, and the folder is listed as it now is.
    void stopEndsARenamingAfterTheFileInHand()
    {
        frmRename* window = ThreePhotos();
        Click(window, "cmdSetNames");
        auto* stop = Child<QPushButton>(window, "cmdStop");
        // With names set but nothing running there is nothing to stop, so the button is off.
        QVERIFY(!stop->isEnabled());

        auto gate = std::make_unique<test::GateFileSystem>(test::GateFileSystem::Hold::Move);
        test::GateFileSystem* moves = gate.get();
        test::ScopedFileSystem installed(std::move(gate));
        Click(window, "cmdRename");
        QTRY_VERIFY(moves->entered);
        QVERIFY(stop->isEnabled());
        // Created after the start, which is early enough here: the first move is held at the gate,
        // so the run cannot have finished yet.
        QSignalSpy finished(window, &frmRename::RenameFinished);
        // The stop is requested while the first move is held, and only then is the gate opened. In
        // the other order the worker could go on to b.jpg before the request arrives, and the
        // counts in the message would vary.
        Click(window, "cmdStop");
        moves->Release();
        QVERIFY(finished.wait(10000));
        QVERIFY(!stop->isEnabled());
        QCOMPARE(Conversation(),
            (QStringList {QStringLiteral("question/yesno: ") + kSure,
                QStringLiteral("exclamation/ok: The renaming was stopped.\n\n"
                               "1 of 3 files have been renamed. 2 files were not reached.")}));
        // a.jpg was finished as H1.JPG and now sorts after the two files that were not reached.
        QTRY_COMPARE(Rows(window), (QStringList {"x b.jpg > ", "x c.jpg > ", "x H1.JPG > "}));
    }

    void theOrderThePatternAndTheExtensionCaseNameTheFiles()
    {
        dir_->MakeFolder("photos");
        // The three names sort differently by plain text, by number and by date, and the sizes
        // differ, so each order and each placeholder gives a result of its own.
        MakeJpeg((*dir_)("photos/IMG_10.jpg"), 40, 30, "2020:01:03 10:00:00");
        MakeJpeg((*dir_)("photos/IMG_2.jpg"), 20, 10, "2020:01:01 09:30:00");
        MakeJpeg((*dir_)("photos/IMG_1.jpg"), 20, 10); // no date taken: its time stands in
        // This time is 2 January 2020, 00:00 UTC. It falls between the two dates taken, 1 January
        // 09:30 and 3 January 10:00, in whatever time zone the test runs.
        dir_->SetModified("photos/IMG_1.jpg", 1577923200);
        WriteSetting(QStringLiteral("Rename"), QStringLiteral("JPG"), QStringLiteral("1"));
        frmRename* window = OpenWindow();
        ChooseFolder(window, (*dir_)("photos"));
        QTreeView* list = List(window);
        QVERIFY(list->isColumnHidden(RenameListModel::DateColumn));
        // Compared character by character, "IMG_10" comes before "IMG_2" because 1 is less than 2.
        // This is the order before any choice is made.
        QCOMPARE(
            Rows(window), (QStringList {"x IMG_1.jpg > ", "x IMG_10.jpg > ", "x IMG_2.jpg > "}));

        auto* order = Child<QComboBox>(window, "cboOrder");
        QCOMPARE(order->accessibleName(), QStringLiteral("Order"));
        QSignalSpy sorted(window, &frmRename::FactsRead);
        // Here the digits count as a number, so 2 comes before 10. The change is complete only
        // when FactsRead arrives, and the rows are not read before that.
        order->setCurrentIndex(static_cast<int>(RenameOrder::Natural));
        QVERIFY(sorted.wait(30000));
        QCOMPARE(Setting(QStringLiteral("Order")), QStringLiteral("natural"));
        QCOMPARE(
            Rows(window), (QStringList {"x IMG_1.jpg > ", "x IMG_2.jpg > ", "x IMG_10.jpg > "}));

        order->setCurrentIndex(static_cast<int>(RenameOrder::Taken));
        // The same spy serves again, since wait looks for an emission after the call and does not
        // count the earlier one.
        QVERIFY(sorted.wait(30000));
        QVERIFY(!list->isColumnHidden(RenameListModel::DateColumn));
        QCOMPARE(
            list->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Date taken"));
        QCOMPARE(
            Rows(window), (QStringList {"x IMG_2.jpg > ", "x IMG_1.jpg > ", "x IMG_10.jpg > "}));
        QCOMPARE(
            list->model()->index(0, 2).data().toString(), QStringLiteral("2020-01-01 09:30:00"));
        // IMG_1 has no date taken and is placed by its modification time. The mark in the date
        // column keeps the two kinds of date apart.
        QVERIFY(
            list->model()->index(1, 2).data().toString().endsWith(QStringLiteral("(modified)")));

        // The prefix field is still empty, and the conversation checked below stays empty as well,
        // so a pattern removes the need for a prefix.
        Type(Child<QLineEdit>(window, "txtPattern"), QStringLiteral("{n}_{width}x{height}"));
        Type(Child<QLineEdit>(window, "txtStartNum"), QStringLiteral("1"));
        Child<QComboBox>(window, "cboExtensionCase")->setCurrentIndex(1); // lower case
        Click(window, "cmdSetNames");
        // The numbers follow the order by date, so IMG_2 gets 1, and the sizes are those of each
        // picture, 20x10 or 40x30. The comparison is retried because the names need not be there
        // right after the click.
        QTRY_COMPARE(Rows(window),
            (QStringList {"x IMG_2.jpg > 1_20x10.jpg", "x IMG_1.jpg > 2_20x10.jpg",
                "x IMG_10.jpg > 3_40x30.jpg"}));
        QCOMPARE(Conversation(), QStringList());

        // A row dragged to the top takes the first number.
        RenameListModel* model = qobject_cast<RenameListModel*>(list->model());
        // The drag is played through the model's own functions, with no mouse involved. mimeData
        // hands its object to the caller, which is why it is deleted after the drop.
        QMimeData* dragged = model->mimeData({model->index(2, 0)});
        // Row 0 as the target means before the first row. IMG_10 moves from the third place to the
        // first and the other two slide down, each keeping its own size in the new name.
        model->dropMimeData(dragged, Qt::MoveAction, 0, 0, {});
        delete dragged;
        QCOMPARE(Rows(window),
            (QStringList {"x IMG_10.jpg > 1_40x30.jpg", "x IMG_2.jpg > 2_20x10.jpg",
                "x IMG_1.jpg > 3_20x10.jpg"}));
        QCOMPARE(list->currentIndex().row(), 0);

        // Reopened, the window starts in the order chosen.
        window_.reset();
        window = OpenWindow();
        QCOMPARE(Child<QComboBox>(window, "cboOrder")->currentIndex(),
            static_cast<int>(RenameOrder::Taken));
    }

    void setNamesRefusesWhatNoFileNameCanHoldAndAsksBeforeHiding()
    {
        frmRename* window = ThreePhotos();
        const QStringList before = Rows(window);
        // The slash would split the name into a folder and a file, so the whole pattern is
        // refused, the focus goes to the field at fault, and no row gets a name.
        Type(Child<QLineEdit>(window, "txtPattern"), QStringLiteral("{n}/{name}"));
        Click(window, "cmdSetNames");
        QTRY_COMPARE(Conversation(),
            QStringList {QStringLiteral(
                "exclamation/ok: The pattern holds \"/\", which a file name cannot hold.")});
        QCOMPARE(QApplication::focusWidget(), Child<QLineEdit>(window, "txtPattern"));
        QCOMPARE(Rows(window), before);

        // Emptying the pattern brings back naming by prefix and number, so the next check concerns
        // the prefix alone.
        Type(Child<QLineEdit>(window, "txtPattern"), QString());
        Type(Child<QLineEdit>(window, "txtPrefix"), QStringLiteral("."));
        // A leading dot hides a file on Unix-like systems. Such names are allowed, but only after
        // a question; No leaves the rows as they were, and Yes gives ".1.JPG".
        Asked().answers.push_back(MsgAnswer::No);
        Click(window, "cmdSetNames");
        QTRY_COMPARE(Conversation().size(), 2);
        QVERIFY(Conversation().last().startsWith(
            QStringLiteral("question/yesno: The new names begin with \".\"")));
        QCOMPARE(Rows(window), before);
        Asked().answers.push_back(MsgAnswer::Yes);
        Click(window, "cmdSetNames");
        QTRY_COMPARE(Rows(window).first(), QStringLiteral("x a.jpg > .1.JPG"));
    }

    void thumbnailsAreReadForTheRowsInViewAndTheChoiceIsKept()
    {
        dir_->MakeFolder("photos");
        MakeJpeg((*dir_)("photos/a.jpg"), 64, 48, "2020:01:01 00:00:00");
        // Has the right extension but no picture inside, so it is listed like the other file and
        // must simply stay without a thumbnail.
        dir_->MakeFile("photos/b.jpg", "not a picture");
        WriteSetting(QStringLiteral("Rename"), QStringLiteral("JPG"), QStringLiteral("1"));
        frmRename* window = OpenWindow();
        ChooseFolder(window, (*dir_)("photos"));
        QTreeView* list = List(window);
        QVERIFY(!list->model()->index(0, 0).data(Qt::DecorationRole).isValid());
        ClickBox(Child<QCheckBox>(window, "chkThumbnails"));
        QCOMPARE(Setting(QStringLiteral("Thumbnails")), QStringLiteral("1"));
        // Thumbnails are read for rows the view has asked about, so painting is forced here and
        // the picture is then awaited, because it arrives later.
        list->viewport()->repaint(); // the view asks for the rows it shows
        QTRY_VERIFY(list->model()->index(0, 0).data(Qt::DecorationRole).canConvert<QPixmap>());
        const QPixmap picture
            = list->model()->index(0, 0).data(Qt::DecorationRole).value<QPixmap>();
        QVERIFY(!picture.isNull());
        QVERIFY(picture.width() <= list->iconSize().width());
        // The source is 64 by 48, or 4 to 3. Three times the width therefore equals four times the
        // height, for instance 32 by 24 gives 96 on both sides, whatever size the icon has.
        QCOMPARE(picture.width() * 3, picture.height() * 4); // its own proportions
        QVERIFY(!list->model()->index(1, 0).data(Qt::DecorationRole).isValid());
        window_.reset();
        window = OpenWindow();
        QVERIFY(Child<QCheckBox>(window, "chkThumbnails")->isChecked());
    }

    void afterARenameTheChosenFolderStaysSelectedAndInView()
    {
        // Eighty folders, padded to f00 up to f79, make the tree longer than its viewport, so f70
        // is visible only if the tree has been scrolled to it.
        for (int i = 0; i < 80; ++i)
            dir_->MakeFolder(
                QStringLiteral("many/f%1").arg(i, 2, 10, QLatin1Char('0')).toStdString());
        dir_->MakeFile("many/f70/a.jpg", "A");
        WriteSetting(QStringLiteral("Rename"), QStringLiteral("JPG"), QStringLiteral("1"));
        frmRename* window = OpenWindow();
        ChooseFolder(window, (*dir_)("many/f70"));
        auto* tree = Child<FolderTree>(window, "FolderTree");
        Type(Child<QLineEdit>(window, "txtPrefix"), QStringLiteral("H"));
        // Copying creates a new sub-folder inside the chosen folder, so the tree itself has
        // changed by the end of the run.
        ClickBox(Child<QCheckBox>(window, "chkPreserve"));
        Click(window, "cmdSetNames");
        RunRename(window);
        QTRY_COMPARE(tree->SelectedFolder(), Q((*dir_)("many/f70")));
        // The index is looked up after the run and not before, because an index taken earlier may
        // no longer be valid once the tree has been refreshed. The folder's row must then lie
        // wholly inside the viewport.
        const QModelIndex chosen = tree->IndexOf(Q((*dir_)("many/f70")));
        QTRY_VERIFY(tree->viewport()->rect().contains(tree->visualRect(chosen)));
    }

    void theLayoutFollowsTheWindowsSize()
    {
        frmRename* window = ThreePhotos();
        const double twips = TwipsPerPixel(window);
        // The margins are given in twips and rounded to pixels at the window's own scale. At 15
        // twips to a pixel, 120 becomes 8 and 60 becomes 4.
        const auto px = [twips](int length) { return qRound(length / twips); };
        auto* close = Child<QPushButton>(window, "cmdClose");
        auto* rename = Child<QPushButton>(window, "cmdRename");
        auto* setNames = Child<QPushButton>(window, "cmdSetNames");
        auto* list = List(window);
        auto* tree = Child<FolderTree>(window, "FolderTree");
        auto* frame = Child<QGroupBox>(window, "fraExtension");
        auto* bar = Child<QStatusBar>(window, "stbRename");
        const QRect frameAtFirst = frame->geometry();
        const int setNamesTop = setNames->geometry().top();
        // Both sizes are worked out before the first resize, so the second is the original one.
        // The layout must hold when growing and again when shrinking back.
        for (const QSize size : {window->size() + QSize(300, 200), window->size()}) {
            window->resize(size);
            // QRect's right and bottom name the last pixel inside the rectangle, hence the 1 taken
            // off in this and the following comparisons.
            QTRY_COMPARE(close->geometry().right(), size.width() - 1 - px(120));
            const int barTop = bar->geometry().top();
            QCOMPARE(bar->geometry().bottom(), size.height() - 1);
            QCOMPARE(close->geometry().bottom(), barTop - 1 - px(120));
            QCOMPARE(rename->geometry().top(), close->geometry().top());
            QCOMPARE(rename->geometry().right(), close->geometry().left() - 1 - px(120));
            QCOMPARE(setNames->geometry().top(), setNamesTop);
            QCOMPARE(setNames->geometry().right(), size.width() - 1 - px(120));
            QCOMPARE(list->geometry().right(), size.width() - 1 - px(60));
            QCOMPARE(list->geometry().bottom(), close->geometry().top() - 1 - px(120));
            for (QToolButton* small :
                {SmallButton(window, "cmdCheck", 0), SmallButton(window, "cmdMoveItem", 1)})
                QCOMPARE(small->geometry().top(), list->geometry().bottom() + 1);
            QCOMPARE(frame->geometry().bottom(), barTop - 1 - px(60));
            // The frame keeps its size and left edge and only moves down with the status bar. The
            // tree above it takes up the change in height.
            QCOMPARE(frame->size(), frameAtFirst.size());
            QCOMPARE(frame->geometry().left(), frameAtFirst.left());
            QCOMPARE(tree->geometry().bottom(), frame->geometry().top() - 1 - px(60));
            QCOMPARE(tree->geometry().top(), 0);
            // The two columns share the width equally; an odd width leaves one pixel over.
            QVERIFY(qAbs(list->header()->sectionSize(0) - list->header()->sectionSize(1)) <= 1);
        }

        // Made as small as it goes, the window keeps the room its controls need: none is cut.
        window->resize(200, 150);
        QCoreApplication::processEvents();
        // The request is far below the minimum, so the window must have refused it. The size alone
        // would not show that the controls fit, so each one is also checked to lie inside the
        // window and to be as wide as it needs.
        QVERIFY(window->width() >= 600 && window->height() >= 400 - 40);
        for (QWidget* control : std::initializer_list<QWidget*> {close, rename, setNames, frame,
                 Child<QCheckBox>(window, "chkPreserve"), Child<QLabel>(window, "hdgStartNum")}) {
            QVERIFY2(
                window->rect().contains(control->geometry()), qPrintable(control->objectName()));
            QVERIFY2(
                control->width() >= control->sizeHint().width(), qPrintable(control->objectName()));
        }
        QVERIFY(
            !setNames->geometry().intersects(Child<QCheckBox>(window, "chkPreserve")->geometry()));
    }

    void inTheFrameItsButtonOpensANewWindowEachTime()
    {
        // Written before the frame opens any child window, so that the first one already comes up
        // maximized.
        WriteSetting(
            QStringLiteral("General"), QStringLiteral("ChildMaximized"), QStringLiteral("1"));
        frmMain& frame = fixture_->Frame(RegisterRenameTools);
        auto* item = Child<QAction>(&frame, "mnuTools_RenameImages");
        QVERIFY(item->isEnabled());
        // One window is opened from the menu and one from the toolbar button. Two sub-windows must
        // result, since an open window is not brought forward in place of a new one.
        item->trigger();
        frame.tlbMain_ButtonClick(QStringLiteral("RenImages"));
        QCOMPARE(frame.mdiArea()->subWindowList().size(), 2);
        QTRY_VERIFY(frame.mdiArea()->activeSubWindow());
        QMdiSubWindow* sub = frame.mdiArea()->activeSubWindow();
        auto* window = qobject_cast<frmRename*>(sub->widget());
        QVERIFY(window);
        QVERIFY(sub->isMaximized());
        QVERIFY(!Child<QAction>(&frame, "mnuFile_Print")->isEnabled()); // nothing to print

        // Alt+R presses Rename, not the frame's menu; Esc closes the window.
        auto* prefix = Child<QLineEdit>(window, "txtPrefix");
        prefix->setFocus();
        QTest::keyClick(prefix, Qt::Key_R, Qt::AltModifier);
        QTRY_COMPARE(Conversation(), QStringList {QStringLiteral("exclamation/ok: ") + kNothing});
        // Sent to whichever widget has the focus after the message was answered, so the key takes
        // the path it would take for a user. One of the two windows closes and the other remains
        // for the frame to close.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(frame.mdiArea()->subWindowList().size(), 1);
        QVERIFY(frame.close());
        QTRY_COMPARE(frame.mdiArea()->subWindowList().size(), 0);
    }

    // Undo last run gives every file its old name back and lists the folder again.
    void undoLastRunGivesTheOldNamesBack()
    {
        frmRename* window = ThreePhotos();
        auto* undo = Child<QPushButton>(window, "cmdUndoLast");
        // No run has been made in this test's own folders yet, so there is nothing to undo.
        QVERIFY(!undo->isEnabled());
        Click(window, "cmdSetNames");
        RunRename(window);
        QVERIFY(dir_->Exists("photos/H2.JPG"));
        QVERIFY(undo->isEnabled());

        // Drops the question and the report of the renaming, so that only what the undo says is
        // compared.
        Asked().asked.clear();
        QSignalSpy listed(window, &frmRename::ListingFinished);
        QTest::mouseClick(undo, Qt::LeftButton);
        // An undo ends by listing the folder again. Once that signal has come, the question, the
        // report and the files are all in place.
        QVERIFY(listed.wait(30000));
        QCOMPARE(Conversation(),
            (QStringList {
                QStringLiteral("question/yesno: Undo the last run? It puts back 3 files."),
                QStringLiteral("information/ok: 3 files have been put back.")}));
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            QCOMPARE(dir_->Read(std::string("photos/") + name), std::string(name));
        QCOMPARE(Rows(window), (QStringList {"x a.jpg > ", "x b.jpg > ", "x c.jpg > "}));
        // The run can be put back only once; afterwards the button is off again.
        QVERIFY(!undo->isEnabled());
    }
};

} // namespace parvane

// The moc include below is needed because the class with Q_OBJECT is declared in a .cpp file, and
// its generated code has to be compiled together with it.
PARVANE_WINDOW_TEST_MAIN(parvane::RenameWindowTest)
#include "RenameWindowTest.moc"
