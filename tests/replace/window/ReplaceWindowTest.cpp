// The find and replace window: its input checks, runs, settings, report and closing mid-run.

#include "FaultyFileSystem.h"
#include "FindChild.h"
#include "ScriptedMessages.h"
#include "TestDir.h"
#include "TestEnvironment.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include "common/Settings.h"
#include "common/Shell.h"
#include "controls/BackgroundRun.h"
#include "controls/ToolRegistry.h"
#include "controls/uctSelectDir.h"
#include "replace/ReplaceTools.h"
#include "replace/frmMatches.h"
#include "replace/frmReplace.h"
#include "shell/frmMain.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QThreadPool>
#include <QTimer>
#include <QTreeView>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

using namespace parvane;
using test::ScopedScriptedMessages;

namespace {

// The tests compare these texts in full, so a change to the window's wording has to be made here
// too. The warnings reach the conversation behind the prefix "exclamation/ok: ", which each test
// adds itself.
const QString kNoFolder = QStringLiteral("Please select the path to find files in.");
const QString kFolderMissing = QStringLiteral("Please path you selected does not exist.");
const QString kNoExtensions
    = QStringLiteral("Please select the extensions of the files you want to search in.");
const QString kAsterisk
    = QStringLiteral("Do not use the asterisk wildcard when specifying extensions.");
const QString kComma
    = QStringLiteral("Separate multiple file extensions with semi-colons, not commas.");
const QString kNoPhrase = QStringLiteral("Please specify the text string to find.");
// Asked as a yes/no question, unlike its neighbours, which are plain warnings: a Yes lets the
// replace go on to its closing question.
const QString kReplaceWithNothing
    = QStringLiteral("Are you sure you want to replace the 'find string' with nothing?");
const QString kSame = QStringLiteral("Your find and replace text strings are the same.");
const QString kVerify = QStringLiteral("Please verify that you want to do the replacement.");

// The closing question before a replace, with what the replace will do.
QString Verify(int matches, int files)
{
    // kVerify is appended after both arg calls, so only the two numbers are filled in. Verify(2,
    // 1) gives "question/okcancel: Replace 2 matches in 1 files?", an empty line and kVerify; the
    // word "files" stays plural for one file.
    return QStringLiteral("question/okcancel: Replace %1 matches in %2 files?\n\n")
               .arg(matches)
               .arg(files)
        + kVerify;
}

QString Utf8(const std::string& text)
{
    // Paths and file contents are std::string in the helpers and QString in the window.
    // fromStdString reads the bytes as UTF-8, so names outside ASCII compare correctly as well.
    return QString::fromStdString(text);
}

// Holds the first rewrite until the test releases it, and counts them all.
class HeldRewrites : public test::FaultyFileSystem {
public:
    // Runs on the threads that do the rewriting, so everything it shares with the test is atomic
    // or behind the mutex. It only delays the first call; each call, the held one included, ends
    // in the base class and does the real work there.
    std::unique_ptr<RewriteHandle> OpenRewriteAt(
        const TreePath& file, const FileIdentity& expected, ReadHandle* counted) override
    {
        // fetch_add returns the count before this call, so exactly one caller sees 0 and waits,
        // however many threads arrive together. The others go straight on and may finish files
        // while the first is held.
        if (rewrites.fetch_add(1) == 0) {
            // Set before the wait begins, so a test that sees it may call Release before this
            // thread sleeps. That is harmless: the wait checks open_ first and returns at once
            // when it is already true.
            held = true;
            std::unique_lock lock(mutex_);
            released_.wait(lock, [this] { return open_; });
        }
        return FaultyFileSystem::OpenRewriteAt(file, expected, counted);
    }
    // Must be called before a test waits for the run or its threads to end, because the held
    // thread does not wake by itself.
    void Release()
    {
        // open_ changes under the mutex, so the change cannot fall between the waiting thread's
        // look at open_ and its going to sleep, where the notification would be lost.
        std::lock_guard lock(mutex_);
        open_ = true;
        released_.notify_all();
    }
    std::atomic<bool> held {false};
    // Counts calls, not successes: a call is added before it waits or opens anything. Comparing it
    // with the number of changed files therefore shows whether a started rewrite was left
    // unfinished.
    std::atomic<int> rewrites {0};

private:
    std::mutex mutex_;
    std::condition_variable released_;
    // Guarded by mutex_ and never set back to false, so one object serves for one hold only.
    bool open_ = false;
};

// A find and replace window, driven through its controls.
class Window {
public:
    // Without a parent the form is a window of its own. Tests of the frame hand it to an QMdiArea
    // afterwards, which makes the subwindow its owner.
    explicit Window(QWidget* parent = nullptr)
        : form(new frmReplace(parent))
    { }
    // The form may be gone by now, destroyed together with its subwindow. The QPointer is then
    // null and the delete does nothing; otherwise the form is destroyed here, and a parent it
    // still has forgets it.
    ~Window() { delete form.data(); }

    template<typename T> T* Find(const char* name) const { return test::Child<T>(form, name); }
    QLineEdit* Text(const char* name) const { return Find<QLineEdit>(name); }
    // The status panels are labels found by their key: MESSAGE holds the status text, while NUM1,
    // OF and NUM2 together read like "4 of 4".
    QString Panel(const char* key) const { return Find<QLabel>(key)->text(); }

    // Sends key events rather than calling setText, so the box emits textEdited as it does for a
    // user, and whatever hangs on typing happens too.
    void Type(const char* box, const QString& text) const
    {
        QLineEdit* edit = Text(box);
        // Selecting everything and pressing Delete empties the box first, so a second call
        // replaces the text instead of adding to it, and an empty text leaves the box empty.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    void SetFolder(const std::string& folder) const
    {
        Find<uctSelectDir>("uctSelectDir")->SetFolder(Utf8(folder));
    }
    // Clicks a button and, when that started a run, waits for it to end.
    void Click(const char* button) const
    {
        // The click is handled before mouseClick returns, including any scripted message it leads
        // to. A refused command therefore has no run to wait for and the next line passes at once.
        QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton);
        // Keeps the event loop turning for up to 20 seconds, which the run needs to report back.
        // The form is used after the click, so this helper suits no button that destroys it, and a
        // test that must act during a run sends its own click instead.
        QTRY_VERIFY_WITH_TIMEOUT(!form->IsRunning(), 20000);
    }

    // The model behind the list as it is shown, so rows hidden by "Show only files with matches"
    // are missing from it and from Rows.
    QAbstractItemModel* Results() const { return Find<QTreeView>("lvwResults")->model(); }
    QString ResultCaption() const
    {
        // Column 1 is the result column. Its caption tells which kind of run filled the list:
        // "Replacements" before any run, "Finds" after a Find Only and "Replaces" after a Find and
        // Replace.
        return Results()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    // Each row as "path | result".
    QStringList Rows() const
    {
        // Tests that care only for the result cut a row with section(" | ", 1), which keeps what
        // follows the first separator.
        QStringList rows;
        QAbstractItemModel* model = Results();
        for (int row = 0; row < model->rowCount(); ++row)
            rows << model->index(row, 0).data().toString() + QStringLiteral(" | ")
                    + model->index(row, 1).data().toString();
        return rows;
    }

    // Turns null by itself when the form is destroyed, which lets the tests of closing ask whether
    // the form is really gone, and the destructor avoid a second delete.
    QPointer<frmReplace> form;
};

std::string ReadAll(const std::string& path)
{
    // A missing file gives an empty string and no error. Tests rely on this when they poll for a
    // file that another process has yet to write. Binary mode keeps the line ends as they are on
    // the disk.
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

} // namespace

// Qt Test runs each private slot as a test of its own. A slot whose name ends in _data is not run
// as one but supplies the rows for the slot it is named after, which then runs once a row.
class ReplaceWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function and again before each row of a data-driven one, so stored
    // texts, ticked boxes and switches never pass from one case to the next.
    void init() { test::ClearSettings(); }

    // The checks run in order and stop at the first failure, with its message and focus move;
    // a refused command leaves list, caption and files as they were.
    void inputChecks_data()
    {
        // The order of these columns is the order of the values in each row below, and QFETCH
        // finds them by name and type; a new column needs a value in each row and a QFETCH in
        // inputChecks.
        QTest::addColumn<QString>("folder"); // "" none, "missing", "tree"
        QTest::addColumn<QString>("extensions");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QString>("focus"); // the control with the focus afterwards, or ""
        QTest::addColumn<QString>("closing"); // MESSAGE after a run; "" when nothing ran

        const auto warn
            = [](const QString& text) { return QStringLiteral("exclamation/ok: ") + text; };
        // Two names differ only in case: yes is the text of the question about an empty
        // replacement, Yes the answer that accepts it.
        const QString yes = QStringLiteral("question/yesno: ") + kReplaceWithNothing;
        // The answers travel through the table as int, the element type of its column, and
        // inputChecks casts them back to MsgAnswer.
        const int Yes = static_cast<int>(MsgAnswer::Yes);
        const int No = static_cast<int>(MsgAnswer::No);
        const int Ok = static_cast<int>(MsgAnswer::Ok);
        const int Cancel = static_cast<int>(MsgAnswer::Cancel);

        // All the boxes are empty, so several checks would fail; the single warning about the
        // folder shows that it comes first and that nothing is checked after it.
        QTest::newRow("nothing entered")
            << ""
            << ""
            << ""
            << ""
            << "cmdFind" << QList<int> {} << QStringList {warn(kNoFolder)} << ""
            << "";
        // The replacement is empty as well, yet the question about replacing with nothing is not
        // asked: the folder is checked before it.
        QTest::newRow("folder missing")
            << "missing"
            << "txt"
            << "foo"
            << ""
            << "cmdReplace" << QList<int> {} << QStringList {warn(kFolderMissing)} << ""
            << "";
        QTest::newRow("no extensions")
            << "tree"
            << ""
            << "foo"
            << "bar"
            << "cmdReplace" << QList<int> {} << QStringList {warn(kNoExtensions)} << "txtExtensions"
            << "";
        QTest::newRow("asterisk") << "tree"
                                  << "*"
                                  << "foo"
                                  << ""
                                  << "cmdFind" << QList<int> {} << QStringList {warn(kAsterisk)}
                                  << "txtExtensions"
                                  << "";
        // Only Find Only refuses a comma. The last row enters the same extensions with Find and
        // Replace, which accepts them and runs.
        QTest::newRow("comma") << "tree"
                               << "txt,htm"
                               << "foo"
                               << ""
                               << "cmdFind" << QList<int> {} << QStringList {warn(kComma)}
                               << "txtExtensions"
                               << "";
        QTest::newRow("no phrase")
            << "tree"
            << "txt"
            << ""
            << ""
            << "cmdFind" << QList<int> {} << QStringList {warn(kNoPhrase)} << "txtFind"
            << "";
        // No ends the command there: the closing question with the counts is not asked and nothing
        // runs.
        QTest::newRow("nothing as replacement, No")
            << "tree"
            << "txt"
            << "foo"
            << ""
            << "cmdReplace" << QList<int> {No} << QStringList {yes} << ""
            << "";
        // Both questions are asked in turn. The counts come from a.txt alone, where "foo Foo"
        // holds two matches when case is ignored; b.htm is left out by its extension. Cancel then
        // leaves the status empty.
        QTest::newRow("nothing as replacement, Yes then Cancel")
            << "tree"
            << "txt"
            << "foo"
            << ""
            << "cmdReplace" << QList<int> {Yes, Cancel} << QStringList {yes, Verify(2, 1)} << ""
            << "";
        // Match case is off in a new window, so Foo and foo count as the same phrase and the
        // replacement is refused before any question.
        QTest::newRow("same but for case")
            << "tree"
            << "txt"
            << "Foo"
            << "foo"
            << "cmdReplace" << QList<int> {} << QStringList {warn(kSame)} << "txtReplace"
            << "";
        // Find and Replace takes the extension text as it stands: txt,htm is no .txt or .htm.
        QTest::newRow("comma taken literally by Find and Replace")
            << "tree"
            << "txt,htm"
            << "foo"
            << "bar"
            << "cmdReplace" << QList<int> {Ok} << QStringList {Verify(0, 0)} << ""
            << "0 total matches were replaced";
    }
    void inputChecks()
    {
        // Declared before the window, so it is destroyed after it, and the folder, the messages
        // and the faults outlast the form that uses them.
        test::WindowFixture f;
        QFETCH(QString, folder);
        QFETCH(QString, extensions);
        QFETCH(QString, find);
        QFETCH(QString, replacement);
        QFETCH(QString, button);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, asked);
        QFETCH(QString, focus);
        QFETCH(QString, closing);

        test::TestDir& dir = f.Dir();
        dir.MakeFile("a.txt", "foo Foo");
        dir.MakeFile("b.htm", "foo");
        test::ScriptedMessages* messages = &f.Messages();
        // Answers are used up in order, one a question, so a row lists them in the order in which
        // the questions come.
        for (int answer : answers)
            messages->answers.push_back(static_cast<MsgAnswer>(answer));

        Window window;
        window.form->show();
        // QApplication::focusWidget gives a widget only while one of the application's windows is
        // active, so the focus check below needs this window active first.
        QApplication::setActiveWindow(window.form);
        QVERIFY(QTest::qWaitForWindowActive(window.form));
        // "nowhere" is a path inside the test folder that is never created, so it is certain not
        // to exist. Any other word, the empty one included, enters no folder.
        window.SetFolder(folder == QLatin1String("tree") ? dir.path()
                : folder == QLatin1String("missing")     ? dir("nowhere")
                                                         : std::string());
        window.Type("txtExtensions", extensions);
        window.Type("txtFind", find);
        window.Type("txtReplace", replacement);
        // The focus starts outside the text boxes; when it is found in one of them afterwards, the
        // refused command has moved it there.
        window.Find<QPushButton>("cmdSelect")->setFocus();
        window.Click(button.toLatin1().constData());

        QCOMPARE(messages->Conversation(), asked);
        for (const MessageRequest& request : messages->asked)
            QCOMPARE(request.title, QStringLiteral("Find and Replace"));
        // An empty value means that the row makes no claim about the focus, not that no control
        // has it.
        if (!focus.isEmpty())
            QCOMPARE(QApplication::focusWidget(), window.Text(focus.toLatin1().constData()));
        QCOMPARE(window.Panel("MESSAGE"), closing);
        // A caption still at "Replacements" shows that no run touched the list. The one row with a
        // closing text did run a replace, so it expects "Replaces".
        QCOMPARE(window.ResultCaption(),
            closing.isEmpty() ? QStringLiteral("Replacements") : QStringLiteral("Replaces"));
        // Holds for the row that runs as well: its extension text "txt,htm" fits neither file, so
        // the run finds 0 matches in 0 files and writes nothing.
        QCOMPARE(dir.Read("a.txt"), std::string("foo Foo"));
        QCOMPARE(dir.Read("b.htm"), std::string("foo"));
    }

    // A Find Only and then a Find and Replace over the same tree: rows in listing order, the
    // result caption of each mode, the status panels, and the files rewritten.
    void findThenReplace()
    {
        test::WindowFixture f;
        test::TestDir& dir = f.Dir();
        // Each file stands for one case: mixed case in the text, an extension in capitals, no
        // content, another extension, a subfolder with a Windows line end, and a folder that the
        // exclusion text keeps out.
        dir.MakeFile("a.txt", "Foo foo FOO");
        dir.MakeFile("B.TXT", "nothing here");
        dir.MakeFile("empty.txt", "");
        dir.MakeFile("page.htm", "foo");
        dir.MakeFile("sub/c.txt", "line foo\r\nend");
        dir.MakeFile("tmp/d.txt", "foo");
        test::ScriptedMessages* messages = &f.Messages();

        Window window;
        window.form->show();
        QCOMPARE(window.ResultCaption(), QStringLiteral("Replacements"));
        QCOMPARE(window.Panel("OF"), QString()); // empty before any run
        // The folder is entered with a slash at its end, while the rows are expected with a single
        // slash between folder and name.
        window.SetFolder(dir.path() + "/");
        window.Type("txtExtensions", QStringLiteral("txt"));
        // An exclusion is a beginning, not a whole name: "tm" keeps out the folder tmp and with it
        // tmp/d.txt.
        window.Type("txtExclude", QStringLiteral("tm"));
        window.Type("txtFind", QStringLiteral("foo"));

        window.Click("cmdFind");
        QVERIFY(messages->asked.empty());
        QCOMPARE(window.ResultCaption(), QStringLiteral("Finds"));
        const QString root = Utf8(dir.path()) + QLatin1Char('/');
        // The order ignores case, with B.TXT between a.txt and empty.txt, and the subfolder's file
        // comes last. An empty file gets a row and a text of its own instead of a count of 0. The
        // total is 3 + 0 + 1 = 4.
        QCOMPARE(window.Rows(),
            (QStringList {root + "a.txt | 3 matches found", root + "B.TXT | 0 matches found",
                root + "empty.txt | File has 0 size", root + "sub/c.txt | 1 matches found"}));
        QCOMPARE(window.Panel("MESSAGE"),
            QStringLiteral("4 total matches were found. Double-click a row to see its matches."));
        QCOMPARE(window.Panel("NUM1"), QStringLiteral("4"));
        QCOMPARE(window.Panel("OF"), QStringLiteral("of"));
        QCOMPARE(window.Panel("NUM2"), QStringLiteral("4"));
        QCOMPARE(dir.Read("a.txt"), std::string("Foo foo FOO"));

        window.Type("txtReplace", QStringLiteral("Bar"));
        window.Click("cmdReplace");
        // The question counts only files that have matches: a.txt with 3 and sub/c.txt with 1,
        // hence 4 matches in 2 files although four files are listed. No answer is queued, and the
        // run is still expected to go ahead.
        QCOMPARE(messages->Conversation(), QStringList {Verify(4, 2)});
        QCOMPARE(window.ResultCaption(), QStringLiteral("Replaces"));
        QCOMPARE(window.Rows().size(), 4); // the first run's rows are gone
        QCOMPARE(window.Rows().first(), root + "a.txt | 3 matches replaced");
        QCOMPARE(window.Panel("MESSAGE"), QStringLiteral("4 total matches were replaced"));
        // With Preserve case off the replacement goes in as it was typed, whatever the case of the
        // match: Foo, foo and FOO all become Bar.
        QCOMPARE(dir.Read("a.txt"), std::string("Bar Bar Bar"));
        // The bytes around the match stay as they were, the carriage return included.
        QCOMPARE(dir.Read("sub/c.txt"), std::string("line Bar\r\nend"));
        QCOMPARE(dir.Read("B.TXT"), std::string("nothing here"));
        QCOMPARE(dir.Read("page.htm"), std::string("foo"));
        QCOMPARE(dir.Read("tmp/d.txt"), std::string("foo"));
        QVERIFY(window.Find<QPushButton>("cmdFind")->isEnabled());
        QVERIFY(window.Find<QPushButton>("cmdReplace")->isEnabled());
    }

    // What a run could not do is shown: a file that cannot be rewritten at once, with its path
    // (it keeps its content and the run goes on), an unreadable file in its row, and a folder
    // that could not be listed in a message at the end.
    void problemsAreReported()
    {
        test::WindowFixture f;
        test::TestDir& dir = f.Dir();
        dir.MakeFile("a.txt", "foo");
        dir.MakeFile("b.txt", "foo");
        dir.MakeFile("c.txt", "foo");
        dir.MakeFile("locked/d.txt", "foo");
        test::FaultyFileSystem* fs = &f.Faults();
        // The three faults strike at different steps. a.txt can be read and counted and fails only
        // when it is to be rewritten, c.txt fails while it is read, and the folder "locked" fails
        // while it is listed, before its file is seen.
        fs->Fail(test::FsOp::RewriteFile, dir("a.txt"), EACCES);
        fs->Fail(test::FsOp::ReadFile, dir("c.txt"), EACCES);
        fs->Fail(test::FsOp::ListFolder, dir("locked"), EACCES);
        test::ScriptedMessages* messages = &f.Messages();

        Window window;
        window.SetFolder(dir.path());
        window.Type("txtExtensions", QStringLiteral("txt"));
        window.Type("txtFind", QStringLiteral("foo"));
        window.Type("txtReplace", QStringLiteral("bar"));
        window.Click("cmdReplace");

        const QStringList asked = messages->Conversation();
        // The first message is the closing question, the second comes from a.txt during the run,
        // and the third is the summary after it. The order matters because the checks below go by
        // index.
        QCOMPARE(asked.size(), 3);
        QCOMPARE(asked[1],
            "exclamation/ok: Can't open " + Utf8(dir("a.txt"))
                + ". It is possibly open in another application or you don't have "
                  "permissions to modify the file. You have no right to change the file.");
        // Only the beginning, the folder's path and the end are compared; what stands between
        // them, such as the system's reason, is left open.
        QVERIFY2(asked[2].startsWith("exclamation/ok: 1 folder(s) could not be searched:\n")
                && asked[2].contains(Utf8(dir("locked")))
                && asked[2].endsWith("\n1 file(s) could not be read; their rows say why."),
            qPrintable(asked[2]));
        for (const MessageRequest& request : messages->asked)
            QCOMPARE(request.title, QStringLiteral("Find and Replace"));
        QCOMPARE(dir.Read("a.txt"), std::string("foo"));
        QCOMPARE(dir.Read("b.txt"), std::string("bar"));
        // Files are in listing order, so index 2 is c.txt. An unreadable file keeps its row, with
        // the reason in place of a count.
        QVERIFY(window.Rows()[2].contains(QStringLiteral("| Could not read the file: ")));
        // Only b.txt counts: the match in a.txt was found but not replaced, and c.txt was never
        // read.
        QCOMPARE(window.Panel("MESSAGE"), QStringLiteral("1 total matches were replaced"));
    }

    // The extension and exclusion texts are stored as typed and the folder on closing, only
    // while SaveFormValues reads true; a new window restores what was stored.
    void formValues_data()
    {
        QTest::addColumn<QString>("saveFormValues"); // "" when not stored
        QTest::addColumn<bool>("stored");
        QTest::newRow("first use") << "" << true;
        QTest::newRow("on") << "1" << true;
        QTest::newRow("off") << "0" << false;
    }
    void formValues()
    {
        test::WindowFixture f;
        QFETCH(QString, saveFormValues);
        QFETCH(bool, stored);
        // The "first use" row writes nothing, so the window meets a setting that does not exist,
        // and the test expects it to count as true.
        if (!saveFormValues.isEmpty())
            WriteSetting("Replace", "SaveFormValues", saveFormValues);
        test::TestDir& dir = f.Dir();
        {
            // The inner block destroys this window before the settings are read and the next
            // window is made, so what is stored afterwards can come only from closing it.
            Window window;
            window.form->show();
            window.SetFolder(dir.path());
            window.Type("txtExtensions", QStringLiteral("txt;htm"));
            window.Type("txtExclude", QStringLiteral("temp"));
            window.Type("txtFind", QStringLiteral("phrase"));
            const QString unset = QStringLiteral("<unset>");
            QCOMPARE(ReadSetting("Replace", "Folder", unset), unset); // only on closing
            // A window without a frame is only hidden by Close, not destroyed, so the form can
            // still be asked about on the next line.
            window.Click("cmdClose");
            QVERIFY(window.form->isHidden());
        }
        // A default that no one types tells a setting that was never stored from one stored as an
        // empty text.
        const QString none = QStringLiteral("<none>");
        QCOMPARE(
            ReadSetting("Replace", "Extensions", none), stored ? QStringLiteral("txt;htm") : none);
        QCOMPARE(ReadSetting("Replace", "Exclude", none), stored ? QStringLiteral("temp") : none);
        QCOMPARE(ReadSetting("Replace", "Folder", none), stored ? Utf8(dir.path()) : none);

        Window next;
        QCOMPARE(
            next.Text("txtExtensions")->text(), stored ? QStringLiteral("txt;htm") : QString());
        QCOMPARE(next.Find<uctSelectDir>("uctSelectDir")->Folder(),
            stored ? Utf8(dir.path()) : QString());
        // The phrase was typed in the first window but is not among the stored values, so the box
        // is empty in every row. The subfolder box is ticked in a new window whether or not
        // anything was stored.
        QVERIFY(next.Text("txtFind")->text().isEmpty());
        QVERIFY(next.Find<QCheckBox>("chkSubdir")->isChecked());
    }

    // The report: the five texts (escaped), the column captions as they stand and one row per
    // listed file, written to the temporary folder and handed to the opener.
    void printedReport()
    {
        test::WindowFixture f;
        test::TestDir& dir = f.Dir();
        // The angle brackets in the name and in the phrase must come out escaped in the report.
        // The content holds two matches, a<b and A<B, because case is ignored.
        dir.MakeFile("a<1>.txt", "x a<b y A<B");

        Window window;
        window.form->show();
        window.SetFolder(dir.path());
        window.Type("txtExtensions", QStringLiteral("txt"));
        window.Type("txtExclude", QStringLiteral("x&y"));
        window.Type("txtFind", QStringLiteral("a<b"));
        window.Click("cmdFind");
        // Typed after the run, yet expected in the report: PrintData takes the texts as they stand
        // in the boxes when it is called, while the caption and the rows come from the finished
        // run.
        window.Type("txtReplace", QStringLiteral("\"c\""));
        window.form->PrintData();

        const std::string path = GetTempFolder() + "replace.htm";
        // The opener works apart from the window, so the log is polled; until it is written,
        // ReadAll gives an empty string. The exact comparison also shows that the report was
        // opened once only.
        QTRY_COMPARE(Utf8(ReadAll(test::OpenedFilesLog())), Utf8(path) + QLatin1Char('\n'));
        const QString report = Utf8(ReadAll(path));
        const QString folder = Utf8(dir.path());
        QVERIFY(report.startsWith(QStringLiteral("<html><head>")));
        QVERIFY(report.contains(QStringLiteral("<title>Find and Replace</title>")));
        // The folder is put in unescaped, so this comparison needs a test folder whose path has no
        // character that HTML escapes.
        const QString paragraphs = "<body><p><b>Folder to Search</b>: " + folder
            + "</p>"
              "<p><b>Search in files with these extensions</b>: txt</p>"
              "<p><b>Exclude files/subfolders that begin with</b>: x&amp;y</p>"
              "<p><b>Phrase to find within the files</b>: a&lt;b</p>"
              "<p><b>Phrase to replace the found text with</b>: &quot;c&quot;</p><table";
        QVERIFY2(report.contains(paragraphs), qPrintable(report));
        // The widths are matched as any whole percentage, because they follow from the layout and
        // are not what this test is about.
        QVERIFY(report.contains(QRegularExpression(
            "<tr><td width=\"\\d+%\" bgcolor=\"silver\" nowrap=\"nowrap\">File</td>"
            "<td width=\"\\d+%\" bgcolor=\"silver\" nowrap=\"nowrap\">Finds</td></tr>")));
        // The path goes into a regular expression, so it is escaped first; otherwise a dot or a
        // plus sign in the folder's name would be read as part of the pattern.
        QVERIFY2(report.contains(QRegularExpression("<tr><td width=\"\\d+%\" nowrap=\"nowrap\">"
                     + QRegularExpression::escape(folder)
                     + "/a&lt;1&gt;.txt</td><td width=\"\\d+%\" nowrap=\"nowrap\">2 matches "
                       "found&nbsp;</td></tr>")),
            qPrintable(report));
        QVERIFY(report.endsWith(QStringLiteral("</table></body></html>")));
    }

    // Tab walks the controls top to bottom, then the buttons, then the list, and round.
    // The pattern boxes: a regular expression counted, a pattern refused with the library's
    // words and the focus in the phrase, Preserve case only without Match case, and the boxes
    // remembered while SaveFormValues reads true.
    void patternBoxes()
    {
        test::WindowFixture f;
        f.Dir().MakeFile("a.txt", "Colour color colr\nsinging string");
        test::ScriptedMessages* messages = &f.Messages();
        {
            Window window;
            window.form->show();
            QCOMPARE(
                window.Find<QCheckBox>("chkRegex")->text(), QStringLiteral("Regular expression"));
            QCOMPARE(window.Find<QCheckBox>("chkWholeWord")->text(), QStringLiteral("Whole word"));
            auto* preserve = window.Find<QCheckBox>("chkPreserveCase");
            QVERIFY(preserve->isEnabled());
            // Ticks Match case and unticks it again, so Preserve case is seen going off and coming
            // back, and the search below ignores case as in a new window.
            QTest::mouseClick(window.Find<QCheckBox>("chkMatchCase"), Qt::LeftButton);
            QVERIFY(!preserve->isEnabled());
            QTest::mouseClick(window.Find<QCheckBox>("chkMatchCase"), Qt::LeftButton);
            QVERIFY(preserve->isEnabled());

            window.SetFolder(f.Dir().path());
            window.Type("txtExtensions", QStringLiteral("txt"));
            // The u is optional, so Colour and color match and colr does not, which makes 2.
            window.Type("txtFind", QStringLiteral("colou?r"));
            QTest::mouseClick(window.Find<QCheckBox>("chkRegex"), Qt::LeftButton);
            window.Click("cmdFind");
            QCOMPARE(window.Rows().first().section(QStringLiteral(" | "), 1),
                QStringLiteral("2 matches found"));
            // The group is never closed, and the library notices this only at the end of the
            // phrase: "(colour" has 7 characters, hence position 7 in the message.
            window.Type("txtFind", QStringLiteral("(colour"));
            window.Click("cmdFind");
            QCOMPARE(messages->Conversation().last(),
                QStringLiteral("exclamation/ok: The phrase is not a valid regular expression: "
                               "missing closing parenthesis at character 7."));
            QCOMPARE(QApplication::focusWidget(), window.Text("txtFind"));
            // No run follows this click, so the stored value checked below does not depend on one.
            QTest::mouseClick(window.Find<QCheckBox>("chkWholeWord"), Qt::LeftButton);
        }
        QCOMPARE(ReadSetting("Replace", "Regex", QString()), QStringLiteral("1"));
        QCOMPARE(ReadSetting("Replace", "WholeWord", QString()), QStringLiteral("1"));
        {
            Window again;
            QVERIFY(again.Find<QCheckBox>("chkRegex")->isChecked());
            QVERIFY(again.Find<QCheckBox>("chkWholeWord")->isChecked());
            QVERIFY(!again.Find<QCheckBox>("chkPreserveCase")->isChecked());
            // With saving switched off in the open window the next two clicks must leave no trace:
            // Regex stays "1" although its box is now unticked, and PreserveCase, never clicked
            // while saving was on, still has no value.
            WriteSetting("Replace", "SaveFormValues", "0");
            QTest::mouseClick(again.Find<QCheckBox>("chkPreserveCase"), Qt::LeftButton);
            QTest::mouseClick(again.Find<QCheckBox>("chkRegex"), Qt::LeftButton);
        }
        QCOMPARE(ReadSetting("Replace", "Regex", QString()), QStringLiteral("1"));
        QCOMPARE(ReadSetting("Replace", "PreserveCase", QString()), QString());
    }

    // Preview lists what Find and Replace would do and writes nothing; the selected file's
    // changes show old lines above new ones, numbered. Find and Replace then asks with its
    // counts, and Cancel leaves the list and the status as they were.
    void previewAndTheClosingQuestion()
    {
        test::WindowFixture f;
        test::TestDir& dir = f.Dir();
        dir.MakeFile("a.txt", "foo one\nkept\nFoo two\n");
        dir.MakeFile("b.txt", "nothing\n");
        test::ScriptedMessages* messages = &f.Messages();
        Window window;
        window.form->show();
        QCOMPARE(window.Panel("OF"), QString());
        window.SetFolder(dir.path());
        window.Type("txtExtensions", QStringLiteral("txt"));
        window.Type("txtFind", QStringLiteral("foo"));
        window.Type("txtReplace", QStringLiteral("bar"));
        window.Click("cmdPreview");
        // Preview writes nothing, so it needs no consent and asks no question.
        QCOMPARE(messages->Conversation(), QStringList());
        const QString root = Utf8(dir.path()) + QStringLiteral("/");
        QCOMPARE(window.Rows(),
            (QStringList {root + "a.txt | 2 matches would be replaced",
                root + "b.txt | 0 matches would be replaced"}));
        QCOMPARE(window.Panel("MESSAGE"), QStringLiteral("2 total matches would be replaced"));
        QCOMPARE(dir.Read("a.txt"), std::string("foo one\nkept\nFoo two\n"));

        auto* changes = window.Find<QTextBrowser>("txtChanges");
        QVERIFY(changes->isVisible());
        auto* list = window.Find<QTreeView>("lvwResults");
        // Choosing a row makes the window work out that file's changes, and they arrive later, so
        // the next line waits for the last changed line before the text is read.
        list->setCurrentIndex(list->model()->index(0, 0));
        QTRY_VERIFY(changes->toPlainText().contains(QStringLiteral("bar two")));
        const QString shown = changes->toPlainText();
        // Each line's number, then the line: old above new.
        QVERIFY2(shown.contains(QStringLiteral("1\n- foo one\n1\n+ bar one")), qPrintable(shown));
        QVERIFY(
            shown.indexOf(QStringLiteral("foo one")) < shown.indexOf(QStringLiteral("bar one")));
        QVERIFY(shown.contains(QStringLiteral("Foo two")));
        QVERIFY(!shown.contains(QStringLiteral("kept")));

        // Assigning replaces whatever answers are left, so the next question is certain to get
        // this one.
        messages->answers = {MsgAnswer::Cancel};
        window.Click("cmdReplace");
        // The counts are worked out again before the question: two matches in a.txt and none in
        // b.txt, which is not counted as a file.
        QCOMPARE(messages->Conversation(), QStringList {Verify(2, 1)});
        QCOMPARE(window.Rows().first(), root + "a.txt | 2 matches would be replaced");
        QCOMPARE(window.Panel("MESSAGE"), QStringLiteral("2 total matches would be replaced"));
        QCOMPARE(dir.Read("a.txt"), std::string("foo one\nkept\nFoo two\n"));

        messages->answers = {MsgAnswer::Ok};
        window.Click("cmdReplace");
        QCOMPARE(window.Rows().first(), root + "a.txt | 2 matches replaced");
        QCOMPARE(dir.Read("a.txt"), std::string("bar one\nkept\nbar two\n"));
        // The changes belong to a preview; after a real replace the pane is hidden, since the list
        // now tells what was done.
        QVERIFY(!changes->isVisible());
    }

    // Where "Double-click a row to see its matches" is said: the list's tooltip, the status
    // after a Find Only, and a row's context menu, whose Show matches opens the matches.
    void theMatchesAreOffered()
    {
        test::WindowFixture f;
        f.Dir().MakeFile("a.txt", "foo\n");
        Window window;
        window.form->show();
        auto* list = window.Find<QTreeView>("lvwResults");
        QCOMPARE(list->toolTip(), QStringLiteral("Double-click a row to see its matches"));
        window.SetFolder(f.Dir().path());
        window.Type("txtExtensions", QStringLiteral("txt"));
        window.Type("txtFind", QStringLiteral("foo"));
        window.Click("cmdFind");
        QVERIFY(window.Panel("MESSAGE").endsWith(
            QStringLiteral("Double-click a row to see its matches.")));
        // Must be queued before the menu is asked for. The menu runs its own event loop until it
        // closes, and the timer fires inside that loop, the only place from which the menu can be
        // operated.
        QTimer::singleShot(0, [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QCOMPARE(menu->actions().first()->text(), QStringLiteral("Show matches"));
            menu->actions().first()->trigger();
            // Ends the menu's event loop, so that the signal emitted below returns and the test
            // goes on.
            menu->close();
        });
        // visualRect gives viewport coordinates, which are also what customContextMenuRequested
        // carries, so the point needs no conversion.
        const QPoint at = list->visualRect(list->model()->index(0, 0)).center();
        Q_EMIT list->customContextMenuRequested(at);
        auto* matches = window.form->findChild<frmMatches*>();
        QVERIFY(matches);
        // The matches are read in the background; the window is closed only after the reading has
        // ended.
        QTRY_VERIFY(!matches->IsReading());
        matches->close();
    }

    // Walks one full round with the Tab key and compares the controls by object name, so a control
    // added to the window has to be added here, and to the number of steps, too.
    void tabOrder()
    {
        Window window;
        window.form->show();
        QApplication::setActiveWindow(window.form);
        QVERIFY(QTest::qWaitForWindowActive(window.form));
        // The walk starts from the control expected last, so 17 steps visit 17 controls and end
        // where they began.
        window.Find<QPushButton>("cmdSelect")->setFocus();
        QStringList visited;
        for (int step = 0; step < 17; ++step) {
            // Each key goes to the control that has the focus at that moment, so every step
            // depends on the one before it. The button for undoing the last run is missing from
            // the round because it is disabled until the window has replaced something.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        // Stop is passed over while no run goes on; round to the folder selector: its field,
        // then its button.
        QCOMPARE(visited,
            (QStringList {"chkSubdir", "txtExtensions", "txtExclude", "txtFind", "chkMatchCase",
                "chkRegex", "chkWholeWord", "chkPreserveCase", "txtReplace", "chkMatchesOnly",
                "cmdFind", "cmdReplace", "cmdPreview", "cmdClose", "lvwResults", "lblDirectory",
                "cmdSelect"}));
    }

    // Inside the frame: opens maximized when ChildMaximized is 1, springs back to its minimum
    // size, and Esc closes the subwindow.
    void insideTheFrame()
    {
        // Stored before the window is made, so that it is in place when the subwindow opens.
        WriteSetting("General", "ChildMaximized", "1");
        QMdiArea area;
        area.resize(900, 700);
        area.show();
        QApplication::setActiveWindow(&area);
        QVERIFY(QTest::qWaitForWindowActive(&area));
        // Declared after the area and so destroyed before it: a form still alive is deleted here
        // first, and the area then has nothing left to delete twice.
        Window window;
        QPointer<QMdiSubWindow> sub = area.addSubWindow(window.form);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        QVERIFY(sub->isMaximized());

        sub->showNormal();
        // Asks for less than the minimum in both directions; the size must come back as 600 by
        // 400.
        sub->resize(300, 200);
        QCOMPARE(sub->size(), QSize(600, 400));
        // The path column keeps 60 and the result column 40 per cent of the list's width.
        const QHeaderView* header = window.Find<QTreeView>("lvwResults")->header();
        // 60 to 40 is a ratio of 1.5. Ten times that, rounded, is 15, so a few pixels lost in
        // dividing the width do not matter: ratios from about 1.45 to 1.55 pass.
        QCOMPARE(qRound(10.0 * header->sectionSize(0) / header->sectionSize(1)), 15);

        window.Text("txtFind")->setFocus();
        QTest::keyClick(window.Text("txtFind"), Qt::Key_Escape);
        // The subwindow is deleted from the event loop, not within the key press, so its end is
        // waited for. The form is its child and goes with it, and the destructor of Window then
        // finds a null pointer.
        QTRY_VERIFY(!sub);
        QVERIFY(!window.form);
    }

    // Enter in the phrase field runs Find Only; "Show only files with matches" hides the rows
    // of files without one (those that could not be read stay) and the report keeps them all.
    void enterFindsAndOnlyFilesWithMatchesShow()
    {
        test::WindowFixture f;
        test::TestDir& dir = f.Dir();
        dir.MakeFile("a.txt", "foo");
        dir.MakeFile("b.txt", "nothing");
        dir.MakeFile("c.txt", "");
        dir.MakeFile("d.txt", "foo foo");
        dir.MakeFile("e.txt", "foo");
        test::FaultyFileSystem* fs = &f.Faults();
        fs->Fail(test::FsOp::ReadFile, dir("e.txt"), EACCES);

        Window window;
        window.form->show();
        window.SetFolder(dir.path());
        window.Type("txtExtensions", QStringLiteral("txt"));
        window.Type("txtFind", QStringLiteral("foo"));
        QTest::keyClick(window.Text("txtFind"), Qt::Key_Return);
        // The run was started by a key, so the wait that Click would do is done here.
        QTRY_VERIFY_WITH_TIMEOUT(!window.form->IsRunning(), 20000);
        QCOMPARE(window.ResultCaption(), QStringLiteral("Finds"));
        QCOMPARE(window.Rows().size(), 5);

        auto* only = window.Find<QCheckBox>("chkMatchesOnly");
        QVERIFY(!only->isChecked());
        QTest::mouseClick(only, Qt::LeftButton);
        const QString root = Utf8(dir.path()) + QLatin1Char('/');
        // b.txt has no match and c.txt is empty, so both are hidden. e.txt stays, since it may
        // hold matches that could not be counted.
        QCOMPARE(window.Rows(),
            (QStringList {root + "a.txt | 1 matches found", root + "d.txt | 2 matches found",
                root + "e.txt | Could not read the file: Permission denied"}));
        // Printed while the box is ticked: all five files must be in the report although the list
        // shows three. The file is read right after the call, so PrintData must have written it by
        // the time it returns.
        window.form->PrintData();
        const QString report = Utf8(ReadAll(GetTempFolder() + "replace.htm"));
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"})
            QVERIFY2(report.contains(root + QLatin1String(name)), name);
        QTest::mouseClick(only, Qt::LeftButton);
        QCOMPARE(window.Rows().size(), 5);
        test::WaitForOpeners();
    }

    // Match case: off, Foo and foo are one phrase (and one refused as its own replacement); on,
    // only the exact bytes count and foo by Foo is a real change.
    void matchCaseOnAndOff()
    {
        test::WindowFixture f;
        test::TestDir& dir = f.Dir();
        dir.MakeFile("a.txt", "foo Foo FOO");
        test::ScriptedMessages* messages = &f.Messages();
        Window window;
        window.form->show();
        window.SetFolder(dir.path());
        window.Type("txtExtensions", QStringLiteral("txt"));
        window.Type("txtFind", QStringLiteral("foo"));
        auto* matchCase = window.Find<QCheckBox>("chkMatchCase");
        QVERIFY(!matchCase->isChecked());
        window.Click("cmdFind");
        QCOMPARE(window.Rows().first().section(QStringLiteral(" | "), 1),
            QStringLiteral("3 matches found"));

        // With Match case off this is the same phrase again, so the replace is refused and the
        // file keeps its three spellings.
        window.Type("txtReplace", QStringLiteral("Foo"));
        window.Click("cmdReplace");
        QCOMPARE(messages->Conversation().last(), "exclamation/ok: " + kSame);
        QCOMPARE(dir.Read("a.txt"), std::string("foo Foo FOO"));

        QTest::mouseClick(matchCase, Qt::LeftButton);
        // Forgets the refusal, so the comparison after the next replace sees only what is asked
        // from here on.
        messages->asked.clear();
        window.Click("cmdFind");
        QCOMPARE(window.Rows().first().section(QStringLiteral(" | "), 1),
            QStringLiteral("1 matches found"));
        window.Click("cmdReplace");
        // Only the exact foo counts now, so one match in one file is announced, and the file goes
        // from "foo Foo FOO" to "Foo Foo FOO".
        QCOMPARE(messages->Conversation(), QStringList {Verify(1, 1)});
        QCOMPARE(dir.Read("a.txt"), std::string("Foo Foo FOO"));
    }

    // A double-click on a row shows that file's matching lines with their numbers.
    void aRowShowsItsMatchingLines()
    {
        test::WindowFixture f;
        test::TestDir& dir = f.Dir();
        // The first line ends in a carriage return and a line feed, the others in a line feed
        // alone, and both kinds must count as one line. The angle brackets must appear as text and
        // not be taken for markup.
        dir.MakeFile("a.txt", "first line\r\nthe FOO <here>\nnothing\nfoo and foo\n");
        Window window;
        window.form->show();
        window.SetFolder(dir.path());
        window.Type("txtExtensions", QStringLiteral("txt"));
        window.Type("txtFind", QStringLiteral("foo"));
        window.Click("cmdFind");

        auto* list = window.Find<QTreeView>("lvwResults");
        // What a mouse sends: press, release, double-click, release.
        const QPoint at = list->visualRect(list->model()->index(0, 0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
        auto* matches = window.form->findChild<frmMatches*>();
        QVERIFY(matches);
        QTRY_VERIFY(!matches->IsReading());
        const QString shown = test::Child<QTextBrowser>(matches, "txtMatches")->toPlainText();
        QCOMPARE(shown, QStringLiteral("2: the FOO <here>\n4: foo and foo"));
        // Lines are counted, not matches: the last line holds two of the three matches and counts
        // once.
        QCOMPARE(
            test::Child<QLabel>(matches, "lblCount")->text(), QStringLiteral("2 matching line(s)"));
        matches->close();
    }

    // Stop ends a run after the files in hand (one a thread): they are finished and shown, the
    // files after them are untouched, the status says where it stopped, and the bar counted the
    // files done.
    void stopEndsTheRunAfterTheFilesInHand()
    {
        test::WindowFixture f;
        test::TestDir& dir = f.Dir();
        constexpr int count = 300; // more than the run's threads keep in hand
        const auto name = [](int i) { return "f" + std::to_string(1000 + i) + ".txt"; };
        for (int i = 0; i < count; ++i)
            dir.MakeFile(name(i), "foo");
        // Put in place once the files exist and before the window, so the run meets it from the
        // start and it outlives the form.
        test::ScopedFake<HeldRewrites, FileSystem> fs(SetFileSystem);

        Window window;
        window.form->show();
        window.SetFolder(dir.path());
        window.Type("txtExtensions", QStringLiteral("txt"));
        window.Type("txtFind", QStringLiteral("foo"));
        window.Type("txtReplace", QStringLiteral("bar"));
        auto* stop = window.Find<QPushButton>("cmdStop");
        QVERIFY(!stop->isEnabled());
        // A plain click, because Click would wait for a run that cannot end while its first
        // rewrite is held.
        QTest::mouseClick(window.Find<QPushButton>("cmdReplace"), Qt::LeftButton);
        // Once a rewrite is held, the counting and the closing question are over, and the run is
        // sure to be in the middle of its work for the checks that follow.
        QTRY_VERIFY(fs->held);
        QVERIFY(stop->isEnabled());
        auto* bar = window.Find<QProgressBar>("prgFiles");
        QTRY_COMPARE(bar->maximum(), count);
        QVERIFY(bar->isVisible());
        // Stop is pressed before the release, so the run knows of it before the held file can
        // finish; the other way round, the run could get through all the files first.
        QTest::mouseClick(stop, Qt::LeftButton);
        fs->Release();
        QTRY_VERIFY_WITH_TIMEOUT(!window.form->IsRunning(), 20000);

        // Counts the rewritten files from the first on, up to the first unchanged one. The loop
        // after it demands that all the rest are unchanged, so together they show a clean cut
        // without gaps in listing order.
        int done = 0;
        while (done < count && dir.Read(name(done)) == "bar")
            ++done;
        // At least one file is done, because the held rewrite had started and must be finished.
        QVERIFY(done >= 1 && done < count);
        for (int i = done; i < count; ++i)
            QCOMPARE(dir.Read(name(i)), std::string("foo"));
        // One arg call fills both places marked %1. The same number fits both because each file
        // holds one match: with 8 files done the text is "Stopped after file 8 of 300. 8 total
        // matches were replaced".
        QCOMPARE(window.Panel("MESSAGE"),
            QStringLiteral("Stopped after file %1 of %2. %1 total matches were replaced")
                .arg(done)
                .arg(count));
        QVERIFY(!stop->isEnabled());
        QVERIFY(!bar->isVisible());
        QVERIFY(window.Find<QPushButton>("cmdReplace")->isEnabled());
    }

    // In the frame, Alt+F is the window's "&Find Only", not the frame's "&File", and Alt+R its
    // "Find and &Replace"; Alt+T, which the window does not use, opens the frame's Tools menu.
    void accessKeysInTheFrame()
    {
        test::WindowFixture f;
        frmMain& frame = f.Frame(RegisterReplaceTools);
        frame.tlbMain_ButtonClick(QStringLiteral("Replace"));
        QTRY_VERIFY(frame.mdiArea()->activeSubWindow());
        auto* form = qobject_cast<frmReplace*>(frame.mdiArea()->activeSubWindow()->widget());
        QVERIFY(form);
        test::ScriptedMessages* messages = &f.Messages();
        auto* find = form->findChild<QLineEdit*>(QStringLiteral("txtFind"));
        find->setFocus();

        QTest::keyClick(find, Qt::Key_F, Qt::AltModifier);
        // No folder was entered, so the command ends at its first check. The warning is the proof
        // that the key reached the window's button, and no run is started.
        QTRY_COMPARE(messages->Conversation(), QStringList {"exclamation/ok: " + kNoFolder});
        QVERIFY(!frame.findChild<QMenu*>(QStringLiteral("mnuFile"))->isVisible());
        find->setFocus();
        QTest::keyClick(find, Qt::Key_R, Qt::AltModifier);
        // The same warning a second time shows that Alt+R reached the replace button. The first
        // entry stays in the list because the conversation is not cleared in between.
        QTRY_COMPARE(messages->Conversation(),
            (QStringList {"exclamation/ok: " + kNoFolder, "exclamation/ok: " + kNoFolder}));

        auto* tools = frame.findChild<QMenu*>(QStringLiteral("mnuTools"));
        find->setFocus();
        QTest::keyClick(find, Qt::Key_T, Qt::AltModifier);
        QTRY_VERIFY(tools->isVisible());
        // Closes the menu again, so that no open popup is left over when the frame goes away.
        QTest::keyClick(tools, Qt::Key_Escape);
        QTRY_VERIFY(!tools->isVisible());
    }

    // Closing the window while a run goes on closes it at once and stops the run: the files in
    // hand are finished, none is left half done, and no file is started afterwards.
    void closedDuringRun()
    {
        test::WindowFixture f;
        test::TestDir& dir = f.Dir();
        constexpr int count = 300; // more than the run's threads keep in hand
        for (int i = 0; i < count; ++i)
            dir.MakeFile("f" + std::to_string(1000 + i) + ".txt", "foo and foo");
        test::ScopedFake<HeldRewrites, FileSystem> fs(SetFileSystem);

        QMdiArea area;
        area.show();
        Window window;
        QPointer<QMdiSubWindow> sub = area.addSubWindow(window.form);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        window.SetFolder(dir.path());
        window.Type("txtExtensions", QStringLiteral("txt"));
        window.Type("txtFind", QStringLiteral("foo"));
        window.Type("txtReplace", QStringLiteral("bar"));
        // A plain click again: Click would wait for the end of a run that is being held.
        QTest::mouseClick(window.Find<QPushButton>("cmdReplace"), Qt::LeftButton);
        QTRY_VERIFY(fs->held);
        QVERIFY(window.form->IsRunning());
        QVERIFY(!window.Find<QPushButton>("cmdFind")->isEnabled());
        QVERIFY(!window.Find<QPushButton>("cmdReplace")->isEnabled());
        // The run shows itself by a cursor for the whole application. It has to be taken back when
        // the form goes, or it would stay after the window.
        QVERIFY(QGuiApplication::overrideCursor());

        // Closed while a rewrite is still held, so the subwindow can only disappear if closing
        // does not wait for the run's threads.
        sub->close();
        QTRY_VERIFY(!sub);
        QVERIFY(!window.form);
        QVERIFY(!QGuiApplication::overrideCursor());
        // Comes before the wait on the next line, which would otherwise never end. That wait also
        // keeps the file system alive until the last worker has finished with it.
        fs->Release();
        ToolWorkers().waitForDone();
        int rewritten = 0;
        for (int i = 0; i < count; ++i) {
            const std::string text = dir.Read("f" + std::to_string(1000 + i) + ".txt");
            QVERIFY2(text == "bar and bar" || text == "foo and foo", text.c_str());
            rewritten += text == "bar and bar";
        }
        // Each rewrite that was started must have changed its file. A higher count would mean a
        // file opened and then dropped, a lower one a file changed by another way.
        QCOMPARE(rewritten, fs->rewrites.load());
        QVERIFY(rewritten < count);
    }

    // Undo last run: off until the window has replaced; then (Ctrl+Z from the list, not from a
    // text field, where it undoes the typing) it asks how many files it puts back and puts each
    // one back as it was.
    void undoLastRunPutsEveryFileBack()
    {
        test::WindowFixture f;
        test::TestDir& dir = f.Dir();
        // The last value is the file's modification time in seconds since 1970. It lies far in the
        // past, so the check at the end can tell the restored time from one set by writing the
        // file again.
        dir.MakeFile("a.txt", "foo a", 1000000000);
        dir.MakeFile("sub/b.txt", "foo b");
        test::ScriptedMessages* messages = &f.Messages();
        Window window;
        window.form->show();
        auto* undo = window.Find<QPushButton>("cmdUndoLast");
        QCOMPARE(undo->text(), QStringLiteral("&Undo last run"));
        QVERIFY(!undo->isEnabled());
        window.SetFolder(dir.path());
        window.Type("txtExtensions", QStringLiteral("txt"));
        window.Type("txtFind", QStringLiteral("foo"));
        window.Type("txtReplace", QStringLiteral("bar"));
        window.Click("cmdReplace");
        QCOMPARE(dir.Read("sub/b.txt"), std::string("bar b"));
        QVERIFY(undo->isEnabled());
        messages->asked.clear();

        QLineEdit* replace = window.Text("txtReplace");
        replace->setFocus();
        // setText clears the box's own undo history, so the typed x is the only step Ctrl+Z can
        // take back: "barx" becomes "bar" again.
        replace->setText(QStringLiteral("bar"));
        QTest::keyClicks(replace, QStringLiteral("x"));
        QTest::keyClick(replace, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(replace->text(), QStringLiteral("bar"));
        // The key was used up by the text box; had the window taken it too, its question would be
        // listed here.
        QVERIFY(messages->asked.empty());

        auto* list = window.Find<QTreeView>("lvwResults");
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
        // Putting the files back takes place after the question, so the second message is waited
        // for before the texts are compared.
        QTRY_COMPARE(messages->asked.size(), size_t {2});
        QCOMPARE(messages->Conversation(),
            (QStringList {"question/yesno: Undo the last run? It puts back 2 files.",
                "information/ok: 2 files have been put back."}));
        QCOMPARE(dir.Read("a.txt"), std::string("foo a"));
        QCOMPARE(dir.Read("sub/b.txt"), std::string("foo b"));
        QCOMPARE(QFileInfo(Utf8(dir("a.txt"))).lastModified().toSecsSinceEpoch(), 1000000000);
        // The run has been undone and there is nothing more to take back, so the button goes off
        // again. This happens after the last message, hence the wait.
        QTRY_VERIFY(!undo->isEnabled());
        QTRY_VERIFY(window.Find<QPushButton>("cmdReplace")->isEnabled());
    }

    // A replace whose originals the history cannot all keep asks first; No changes nothing.
    void aRunThatCannotBeUndoneInFullAsksFirst()
    {
        test::WindowFixture f;
        // No space for originals means that not even three bytes can be kept, so the smallest file
        // is enough to bring up the question.
        WriteSetting(QStringLiteral("History"), QStringLiteral("SpaceMB"), QStringLiteral("0"));
        f.Dir().MakeFile("a.txt", "foo");
        test::ScriptedMessages* messages = &f.Messages();
        // The first answer goes to the closing question with the counts, the second to the
        // question about undoing. The order shows that the warning comes only after the replace
        // has been agreed to.
        messages->answers = {MsgAnswer::Ok, MsgAnswer::No};
        Window window;
        window.SetFolder(f.Dir().path());
        window.Type("txtExtensions", QStringLiteral("txt"));
        window.Type("txtFind", QStringLiteral("foo"));
        window.Type("txtReplace", QStringLiteral("bar"));
        window.Click("cmdReplace");
        QCOMPARE(messages->Conversation(),
            (QStringList {Verify(1, 1),
                "question/yesno: This run cannot be undone in full: 1 file (3 bytes) cannot be "
                "kept. Go on?"}));
        // No at the second question stops the replace before the first file is written, and the
        // window is ready for another command.
        QCOMPARE(f.Dir().Read("a.txt"), std::string("foo"));
        QVERIFY(window.Find<QPushButton>("cmdReplace")->isEnabled());
    }
};

// The class with Q_OBJECT stands in a source file and not in a header, so the code that moc makes
// for it is included right after this line.
PARVANE_WINDOW_TEST_MAIN(ReplaceWindowTest)
#include "ReplaceWindowTest.moc"
