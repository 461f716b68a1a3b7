// The image store, the folder selector and the keys a tool window binds to its buttons.

#include "ScriptedChooser.h"
#include "TestDir.h"
#include "WindowTestMain.h"

#include "controls/FolderTree.h"
#include "controls/ToolWindow.h"
#include "controls/frmImages.h"
#include "controls/uctSelectDir.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

using namespace parvane;

using test::ScopedScriptedChooser;

class ControlsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyKeyHasAPictureThatMatchesBack()
    {
        const frmImages& images = frmImages::instance();
        const QStringList keys = images.Keys();
        QCOMPARE(keys.size(), 18);
        // Holds the cache key of each picture, so two keys sharing one pixmap would leave fewer
        // entries than there are keys.
        QSet<qint64> seen;
        for (const QString& key : keys) {
            const QPixmap picture = images.GetPicture(key);
            QVERIFY2(!picture.isNull(), qPrintable(key));
            // The size is measured in device-independent units, so a 32 by 32 pixel picture at a
            // ratio of 2 still counts as 16 by 16.
            QCOMPARE(picture.deviceIndependentSize(), QSizeF(16, 16));
            QCOMPARE(images.MatchPicture(picture), key);
            // An equal cache key on the second call shows that the stored pixmap is handed out
            // again rather than drawn anew, which is also what lets callers compare pictures
            // cheaply.
            QCOMPARE(images.GetPicture(key).cacheKey(), picture.cacheKey());
            QVERIFY2(!images.GetIcon(key).isNull(), qPrintable(key));
            seen.insert(picture.cacheKey());
        }
        QCOMPARE(seen.size(), keys.size());
    }

    void unknownKeysAndForeignPicturesGiveNothing()
    {
        const frmImages& images = frmImages::instance();
        QVERIFY(images.GetPicture(QStringLiteral("file")).isNull()); // keys are exact
        QVERIFY(images.GetIcon(QStringLiteral("Nothing")).isNull());
        QCOMPARE(images.MatchPicture(QPixmap()), QString());
        QPixmap lookalike(16, 16);
        lookalike.fill(Qt::red);
        QCOMPARE(images.MatchPicture(lookalike), QString());
        // The check marks come from the same store but belong to no key, so matching them back
        // gives an empty string.
        QCOMPARE(images.MatchPicture(images.CheckOn()), QString());
        QCOMPARE(images.CheckOn().deviceIndependentSize(), QSizeF(13, 13));
        QCOMPARE(images.CheckOff().deviceIndependentSize(), QSizeF(13, 13));
        QVERIFY(images.CheckOn().cacheKey() != images.CheckOff().cacheKey());
        // Different cache keys only prove two separate pixmaps; comparing the images proves that
        // the two marks also look different.
        QVERIFY(images.CheckOn().toImage() != images.CheckOff().toImage());
    }

    void selectorAsksWithItsCaptionAndStartsAtAnExistingFolder()
    {
        test::TestDir dir;
        ScopedScriptedChooser chooser;
        uctSelectDir selector;
        selector.SetCaption(QStringLiteral("Select folder to search"));
        const QString existing = QString::fromStdString(dir.path());
        selector.SetFolder(existing);
        QCOMPARE(selector.Folder(), existing); // shown as given, nothing appended

        auto* button = selector.findChild<QPushButton*>(QStringLiteral("cmdSelect"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Select..."));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(chooser->requests.size(), size_t(1));
        QCOMPARE(chooser->requests[0].title, QStringLiteral("Select Folder"));
        QCOMPARE(chooser->requests[0].prompt, QStringLiteral("Select the Select folder to search"));
        QCOMPARE(chooser->requests[0].startFolder, existing);
        QCOMPARE(selector.Folder(), existing); // cancelled: unchanged

        selector.SetFolder(existing + QStringLiteral("/gone"));
        auto* field = selector.findChild<QLineEdit*>(QStringLiteral("lblDirectory"));
        QVERIFY(field);
        // A screen reader names the field by its heading and reads the folder as its value.
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(field);
        QVERIFY(access);
        QCOMPARE(access->text(QAccessible::Name), QStringLiteral("Select folder to search"));
        QCOMPARE(access->text(QAccessible::Value), existing + QStringLiteral("/gone"));
        // It also says what Enter does there: it checks the folder and starts nothing.
        QCOMPARE(access->text(QAccessible::Description),
            QStringLiteral("This folder does not exist. ") + FolderField::kEnterHint);
        QVERIFY(FolderField::kEnterHint.contains(QStringLiteral("Enter checks")));
        const auto labelledBy = access->relations(QAccessible::Label);
        QVERIFY(!labelledBy.isEmpty());
        QCOMPARE(labelledBy.first().first->text(QAccessible::Name),
            QStringLiteral("Select folder to search"));
        QTest::mouseDClick(field, Qt::LeftButton);
        QCOMPARE(chooser->requests.size(), size_t(2));
        QCOMPARE(chooser->requests[1].startFolder, QString());
    }

    // Typed or pasted, a folder is taken on Enter or when the field is left, as typed; one that
    // does not exist is red, and says so to a screen reader and in its tooltip.
    void typedAndPastedFoldersAreCheckedWhenTheFieldIsLeft()
    {
        test::TestDir dir;
        const QString existing = QString::fromStdString(dir.MakeFolder("docs"));
        QWidget host;
        auto* selector = new uctSelectDir(&host);
        selector->SetCaption(QStringLiteral("Source Directory"));
        // A second field in the same window gives the focus somewhere to go, which is how leaving
        // the selector's field is simulated later.
        auto* other = new QLineEdit(&host);
        auto* layout = new QVBoxLayout(&host);
        layout->addWidget(selector);
        layout->addWidget(other);
        host.show();
        // Focus changes reach widgets only in the active window, so without this the check on
        // leaving the field would not run.
        QApplication::setActiveWindow(&host);
        QVERIFY(QTest::qWaitForWindowActive(&host));
        auto* field = selector->findChild<QLineEdit*>(QStringLiteral("lblDirectory"));
        // Taken while the field is still empty, as the colour that has to return once a valid
        // folder replaces the red one.
        const QColor normal = field->palette().color(QPalette::Text);
        QSignalSpy changed(selector, &uctSelectDir::FolderChanged);

        field->setFocus();
        QTest::keyClicks(field, existing + QStringLiteral("/nothing here"));
        QVERIFY(!selector->FolderMissing()); // not checked while typing
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(selector->FolderMissing());
        QCOMPARE(field->palette().color(QPalette::Text), QColor(Qt::red));
        QVERIFY(field->toolTip().endsWith(QStringLiteral("This folder does not exist.")));
        QCOMPARE(selector->Folder(), existing + QStringLiteral("/nothing here"));
        // A missing folder still counts as a change and is announced; the red text is only a
        // warning and does not hold the value back.
        QCOMPARE(changed.count(), 1);

        // Pasted as a file manager copies it, and taken when the focus moves on.
        field->selectAll();
        // The clipboard holds a file URL, while the folder expected below is the plain local path,
        // so the selector has to convert the text. Selecting everything first makes the paste
        // replace the old path instead of being inserted into it.
        QGuiApplication::clipboard()->setText(QUrl::fromLocalFile(existing).toString());
        QTest::keySequence(field, QKeySequence::Paste);
        other->setFocus();
        QTRY_COMPARE(selector->Folder(), existing);
        QVERIFY(!selector->FolderMissing());
        QCOMPARE(field->palette().color(QPalette::Text), normal);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(1).at(0).toString(), existing);

        // Enter on the same text checks it again without a change; an empty field is not red.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(changed.count(), 2);
        field->clear();
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(!selector->FolderMissing());
    }

    // A folder pasted from a terminal or a file manager comes with a line break or blanks around
    // it, and "~" stands for the home folder: the folder meant is taken. A text that names an
    // existing folder as it stands is never changed, and one that names nothing stays as typed.
    void pastedFolderIsTakenAsMeant_data()
    {
        QTest::addColumn<QString>("pasted"); // {dir}: the test folder
        QTest::addColumn<QString>("taken");
        QTest::newRow("line break") << "{dir}/docs\n"
                                    << "{dir}/docs";
        QTest::newRow("CR LF of a URI list") << "file://{dir}/docs\r\n"
                                             << "{dir}/docs";
        QTest::newRow("blanks") << "  {dir}/docs\t "
                                << "{dir}/docs";
        QTest::newRow("home") << "~"
                              << "{home}";
        QTest::newRow("below home") << "~/docs/"
                                    << "{home}/docs/";
        QTest::newRow("a name ending in a blank") << "{dir}/trail "
                                                  << "{dir}/trail ";
        QTest::newRow("nothing there") << " {dir}/none "
                                       << " {dir}/none ";
    }
    void pastedFolderIsTakenAsMeant()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, taken);
        test::TestDir dir;
        dir.MakeFolder("docs");
        dir.MakeFolder("trail ");
        dir.MakeFolder("home/docs");
        const QString root = QString::fromStdString(dir.path());
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
        const auto expand = [&root](QString text) {
            return text.replace(QStringLiteral("{home}"), root + QStringLiteral("/home"))
                .replace(QStringLiteral("{dir}"), root);
        };
        uctSelectDir selector;
        selector.show();
        auto* field = selector.findChild<QLineEdit*>(QStringLiteral("lblDirectory"));
        QSignalSpy changed(&selector, &uctSelectDir::FolderChanged);
        field->setFocus();
        QGuiApplication::clipboard()->setText(expand(pasted));
        QTest::keySequence(field, QKeySequence::Paste);
        QTest::keyClick(field, Qt::Key_Return);
        qputenv("HOME", home);
        QCOMPARE(selector.Folder(), expand(taken));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), expand(taken));
    }

    // What a file manager's drag brings: one local folder is taken (never as a move), anything
    // else is refused, on the field and on the rest of the selector.
    void droppedFolders_data()
    {
        // The test joins each name to a fresh temporary folder, because the real paths are not
        // known when the rows are built.
        QTest::addColumn<QStringList>("dragged"); // relative to the test folder; "remote" a URL
        QTest::addColumn<bool>("onField");
        QTest::addColumn<bool>("taken");
        QTest::newRow("a folder on the field") << QStringList {"docs"} << true << true;
        QTest::newRow("a folder on the heading") << QStringList {"docs"} << false << true;
        QTest::newRow("a file") << QStringList {"docs/a.txt"} << true << false;
        QTest::newRow("two folders") << QStringList {"docs", "more"} << true << false;
        QTest::newRow("a remote folder") << QStringList {"remote"} << true << false;
        // Nothing creates this name, so the row checks that a local path must also exist, here
        // while dragging over the heading.
        QTest::newRow("a missing folder") << QStringList {"gone"} << false << false;
    }

    void droppedFolders()
    {
        QFETCH(QStringList, dragged);
        QFETCH(bool, onField);
        QFETCH(bool, taken);
        test::TestDir dir;
        // Making the file also provides the "docs" folder around it, which the accepted rows drag.
        dir.MakeFile("docs/a.txt", "a");
        dir.MakeFolder("more");
        uctSelectDir selector;
        selector.SetCaption(QStringLiteral("Target Directory"));
        // A recognisable starting value: the refused rows must leave it exactly as it is.
        selector.SetFolder(QStringLiteral("/before/"));
        selector.resize(400, selector.sizeHint().height());
        selector.show();
        QVERIFY(QTest::qWaitForWindowExposed(&selector));
        // Created after the folder is set, so only changes made by the drop are counted.
        QSignalSpy changed(&selector, &uctSelectDir::FolderChanged);

        QList<QUrl> urls;
        for (const QString& name : dragged)
            urls << (name == QStringLiteral("remote")
                    ? QUrl(QStringLiteral("sftp://host/home/ann/docs"))
                    : QUrl::fromLocalFile(QString::fromStdString(dir(name.toStdString()))));
        QMimeData data;
        data.setUrls(urls);
        data.setText(urls.front().toString()); // as file managers add
        // The cast gives both branches a common type, since a line edit pointer and a label
        // pointer do not convert to each other.
        QWidget* target = onField
            ? static_cast<QWidget*>(selector.findChild<QLineEdit*>(QStringLiteral("lblDirectory")))
            : selector.findChild<QLabel*>(QStringLiteral("hdgDirectory"));
        // Delivered where the platform delivers a drop: the widget under the mouse that takes
        // drops.
        while (!target->acceptDrops())
            target = target->parentWidget();
        // Worked out after the search for the widget that takes drops, because an event's position
        // is in the coordinates of the widget that receives it.
        const QPoint at = target->rect().center();
        // Both actions are offered, so a copy at the end is the selector's own choice and not the
        // only one it had.
        const Qt::DropActions offered = Qt::MoveAction | Qt::CopyAction;
        // Enter, move and drop are sent in the order of a real drag. Sending is synchronous, so
        // each event's accepted state can be read at once, and a refusal has to hold at all three
        // stages.
        QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        QCOMPARE(enter.isAccepted(), taken);
        QDragMoveEvent move(at, offered, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &move);
        QCOMPARE(move.isAccepted(), taken);
        QDropEvent drop(at, offered, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        QCOMPARE(drop.isAccepted(), taken);
        if (!taken) {
            QCOMPARE(selector.Folder(), QStringLiteral("/before/"));
            QCOMPARE(changed.count(), 0);
            return;
        }
        QCOMPARE(drop.dropAction(), Qt::CopyAction); // a move would have the source removed
        // A dropped folder is shown with a slash at its end, unlike a typed or pasted one, which
        // stays as it was entered.
        const QString folder = QString::fromStdString(dir("docs")) + QLatin1Char('/');
        QCOMPARE(selector.Folder(), folder);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), folder);
    }

    void chosenFolderGetsOneTrailingSlash_data()
    {
        QTest::addColumn<QString>("reported");
        QTest::addColumn<QString>("shown");
        QTest::newRow("without") << "/home/ann/docs"
                                 << "/home/ann/docs/";
        QTest::newRow("with") << "/home/ann/docs/"
                              << "/home/ann/docs/";
        // The root is already its own slash, so blindly adding one would give "//".
        QTest::newRow("root") << "/"
                              << "/";
    }

    void chosenFolderGetsOneTrailingSlash()
    {
        QFETCH(QString, reported);
        QFETCH(QString, shown);
        ScopedScriptedChooser chooser;
        // Set before the click, since the chooser is asked and answers during it.
        chooser->answer = reported;
        uctSelectDir selector;
        selector.SetCaption(QStringLiteral("Source Directory"));
        QSignalSpy changed(&selector, &uctSelectDir::FolderChanged);
        QTest::mouseClick(
            selector.findChild<QPushButton*>(QStringLiteral("cmdSelect")), Qt::LeftButton);
        QCOMPARE(chooser->requests.at(0).prompt, QStringLiteral("Select the Source Directory"));
        QCOMPARE(selector.Folder(), shown);
        QCOMPARE(changed.count(), 1);
        // The signal must carry the folder as shown, with its slash, and not the text the chooser
        // reported: "/home/ann/docs" is announced as "/home/ann/docs/".
        QCOMPARE(changed.at(0).at(0).toString(), shown);
    }

    // A folder removed on disk above the selected one makes the selection model report a
    // selection that did not change; a window listing the selected folder must not hear of a new
    // choice, or it would drop the user's work on the list.
    void folderTreeTellsOfAnotherFolderOnly()
    {
        test::TestDir dir;
        dir.MakeFolder("parent/only");
        dir.MakeFolder("parent/a soon gone");
        dir.MakeFolder("other");
        FolderTree tree;
        tree.show();
        auto* folders = qobject_cast<QFileSystemModel*>(tree.model());
        QSignalSpy loaded(folders, &QFileSystemModel::directoryLoaded);
        QSignalSpy selected(&tree, &FolderTree::FolderSelected);
        const QString parent = QString::fromStdString(dir("parent"));
        const QString only = QString::fromStdString(dir("parent/only"));
        tree.Reveal(only);
        QTRY_VERIFY(loaded.contains({parent}));
        tree.setCurrentIndex(tree.IndexOf(only));
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected[0][0].toString(), only);

        QSignalSpy reported(tree.selectionModel(), &QItemSelectionModel::selectionChanged);
        QVERIFY(QDir(QString::fromStdString(dir("parent/a soon gone"))).removeRecursively());
        QTRY_COMPARE(folders->rowCount(tree.IndexOf(parent)), 1);
        QVERIFY(!reported.isEmpty()); // the selection model did speak
        QCOMPARE(selected.size(), 1);
        QCOMPARE(tree.SelectedFolder(), only);

        const QString other = QString::fromStdString(dir("other"));
        tree.setCurrentIndex(tree.IndexOf(other));
        tree.setCurrentIndex(tree.IndexOf(only));
        QCOMPARE(selected.size(), 3);
        QCOMPARE(selected[2][0].toString(), only);
    }

    // Closing a window while the user is typing a folder: the field loses the focus as the
    // selector goes, and the selector must not take the half-typed folder then.
    void aSelectorGoingAwayWhileTypedInSaysNothing()
    {
        QWidget host;
        auto* selector = new uctSelectDir(&host);
        (new QVBoxLayout(&host))->addWidget(selector);
        host.show();
        QApplication::setActiveWindow(&host);
        QVERIFY(QTest::qWaitForWindowActive(&host));
        auto* field = selector->findChild<QLineEdit*>(QStringLiteral("lblDirectory"));
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("/half/typ"));
        QSignalSpy changed(selector, &uctSelectDir::FolderChanged);
        delete selector;
        QCOMPARE(changed.count(), 0);
    }

    // Ctrl+Z bound to a window's button: pressed from anywhere in the window but a text field,
    // which keeps its own undo; never while the button is disabled, never from another window.
    void aKeyBoundToAButtonGivesWayToTextFields()
    {
        ToolWindowDesign design;
        design.objectName = QStringLiteral("frmKeys");
        design.innerSize = QSize(300, 200);
        ToolWindow window(design);
        auto* field = new QLineEdit(&window);
        auto* list = new QTreeView(&window);
        auto* undo = new QPushButton(QStringLiteral("&Undo last run"), &window);
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* control : std::initializer_list<QWidget*> {field, list, undo})
            layout->addWidget(control);
        window.PressOnKey(QKeySequence::Undo, undo);
        QWidget other;
        auto* otherList = new QTreeView(&other);
        (new QVBoxLayout(&other))->addWidget(otherList);
        QSignalSpy pressed(undo, &QPushButton::clicked);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));

        field->setText(QStringLiteral("kept"));
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral(" typed"));
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(field->text(), QStringLiteral("kept")); // the field's own undo
        QCOMPARE(pressed.count(), 0);

        list->setFocus();
        QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(pressed.count(), 1);

        undo->setEnabled(false);
        QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(pressed.count(), 1);
        undo->setEnabled(true);

        other.show();
        QApplication::setActiveWindow(&other);
        QVERIFY(QTest::qWaitForWindowActive(&other));
        otherList->setFocus();
        QTest::keyClick(otherList, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(pressed.count(), 1);
    }

    void buttonStaysAtTheRightEdge()
    {
        uctSelectDir selector;
        // The 200 extra characters make the text wider than both widths tried below, so a field
        // sized by its text would push the button out.
        selector.SetFolder(QStringLiteral("/a/very/long/path/that/should/not/widen/the/control/")
            + QString(200, QLatin1Char('x')));
        selector.resize(460, selector.sizeHint().height());
        selector.show();
        QVERIFY(QTest::qWaitForWindowExposed(&selector));
        auto* button = selector.findChild<QPushButton*>(QStringLiteral("cmdSelect"));
        auto* field = selector.findChild<QLineEdit*>(QStringLiteral("lblDirectory"));
        for (const int width : {460, 240}) {
            selector.resize(width, selector.height());
            // Retried because a window's resize and the layout that follows may settle only after
            // further events.
            QTRY_COMPARE(selector.width(), width);
            // A rectangle's right edge is its left plus its width minus 1, so the last column of a
            // 460 wide selector is 459, and a margin of 8 puts the button's edge at 451. At 240 it
            // is 231.
            QTRY_COMPARE(button->geometry().right(), width - 1 - 8);
            // The field has to give up the width when the selector shrinks, ending before the
            // button rather than running beneath it.
            QVERIFY(field->geometry().right() < button->geometry().left());
        }
    }
};

PARVANE_WINDOW_TEST_MAIN(ControlsTest)
#include "ControlsTest.moc"
