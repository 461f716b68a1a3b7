// The History window: the runs newest first with whether they can be undone, the files of the
// selected run, Undo asked first and putting every file back, a file changed since left and
// named, and the window closed in the middle of an undo, which undoing again finishes.

#include "FindChild.h"
#include "ScriptedMessages.h"
#include "TestDir.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include "controls/BackgroundRun.h"
#include "history/History.h"
#include "history/HistoryModels.h"
#include "history/HistoryRun.h"
#include "history/HistoryUndo.h"
#include "history/RunJournal.h"
#include "history/WindowHistory.h"
#include "history/frmHistory.h"
#include "replace/ReplaceRequest.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTreeView>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace parvane;

namespace {

// Replaces `from` by `to` in the *.txt files of folder, recorded in the user's history, as a
// window's run records it; returns the entry.
int64_t ReplaceIn(const std::string& folder, const char* from, const char* to)
{
    ReplaceRequest request;
    request.folder = folder;
    request.extensions = "txt";
    request.findPhrase = from;
    request.replacement = to;
    request.mode = ReplaceMode::FindAndReplace;
    HistoryRun history;
    history.Begin({"replace", folder, {folder}, "", 0});
    ReplaceProgress progress;
    colFiles list;
    RunReplace(request, list, progress);
    history.End(false);
    return history.EntryId();
}

QStringList RowOf(const QAbstractItemModel* model, int row)
{
    QStringList cells;
    for (int column = 0; column < model->columnCount(); ++column)
        cells << model->index(row, column).data().toString();
    return cells;
}

struct Window {
    explicit Window(frmHistory* window)
        : form(window)
        , listed(form, &frmHistory::EntriesListed)
        , undone(form, &frmHistory::UndoFinished)
    { }
    // The entries and the files of the selected one are read and shown.
    bool Settled() const
    {
        return QTest::qWaitFor([this] { return !form->IsBusy() && Files()->rowCount() > 0; });
    }
    const QAbstractItemModel* Entries() const
    {
        return test::Child<QTreeView>(form, "lvwEntries")->model();
    }
    const QAbstractItemModel* Files() const
    {
        return test::Child<QTreeView>(form, "lvwFiles")->model();
    }
    QPushButton* Undo() const { return test::Child<QPushButton>(form, "cmdUndo"); }

    QPointer<frmHistory> form;
    QSignalSpy listed;
    QSignalSpy undone;
};

} // namespace

class HistoryWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { ToolWorkers().waitForDone(); }

    void undoAsksHowManyFilesAndPutsEveryOneBack()
    {
        test::WindowFixture f;
        f.Dir().MakeFile("t/a.txt", "foo a");
        f.Dir().MakeFile("t/sub/b.txt", "foo b");
        const int64_t id = ReplaceIn(f.Dir()("t"), "foo", "bar");
        QVERIFY(id != 0);

        Window window(f.Open<frmHistory>());
        QVERIFY(window.Settled());
        QCOMPARE(RowOf(window.Entries(), 0).mid(1),
            (QStringList {"Find and replace", QString::fromStdString(f.Dir()("t")), "2", "Yes"}));
        QCOMPARE(window.Files()->rowCount(), 2);
        QCOMPARE(RowOf(window.Files(), 0).mid(1), (QStringList {"put back", ""}));
        QVERIFY(window.Undo()->isEnabled());

        QTest::mouseClick(window.Undo(), Qt::LeftButton);
        QVERIFY(window.undone.wait(5000));
        QCOMPARE(f.Messages().Conversation(),
            (QStringList {"question/yesno: Undo this run? It puts back 2 files.",
                "information/ok: 2 files have been put back."}));
        QCOMPARE(f.Dir().Read("t/a.txt"), std::string("foo a"));
        QCOMPARE(f.Dir().Read("t/sub/b.txt"), std::string("foo b"));
        // Listed again: the undo is the newest run, and the replace is undone.
        QVERIFY(window.listed.wait(5000));
        QCOMPARE(RowOf(window.Entries(), 0).at(1), QStringLiteral("Undo of %1").arg(id));
        QCOMPARE(RowOf(window.Entries(), 1).at(4), QStringLiteral("No: undone by %1").arg(id + 1));
    }

    void aFileChangedSinceIsLeftAndNamedAndNoChangesNothing()
    {
        test::WindowFixture f;
        f.Dir().MakeFile("t/a.txt", "foo a");
        f.Dir().MakeFile("t/b.txt", "foo b");
        QVERIFY(ReplaceIn(f.Dir()("t"), "foo", "bar") != 0);
        f.Dir().MakeFile("t/b.txt", "bar b, edited since");

        Window window(f.Open<frmHistory>());
        QVERIFY(window.Settled());
        const QString edited = QString::fromStdString(f.Dir()("t/b.txt"));
        bool named = false;
        for (int row = 0; row < window.Files()->rowCount(); ++row) {
            const QStringList cells = RowOf(window.Files(), row);
            named = named
                || (cells.size() == 3 && cells[0] == edited && cells[1] == "leave"
                    && cells[2].startsWith(
                        "it was changed after the run; its original is kept as /"));
        }
        QVERIFY(named);

        f.Messages().answers.push_back(MsgAnswer::No);
        QTest::mouseClick(window.Undo(), Qt::LeftButton);
        QCOMPARE(f.Messages().Conversation(),
            (QStringList {"question/yesno: Undo this run? It puts back 1 file. 1 file will be "
                          "left as it is (the list says why)."}));
        QCOMPARE(f.Dir().Read("t/a.txt"), std::string("bar a"));
        QVERIFY(window.Undo()->isEnabled());
    }

    // At the program's start a rewrite left half done is rolled back, and a message says so.
    void theStartPutsBackAnInterruptedRewriteAndSaysSo()
    {
        test::WindowFixture f;
        const std::string path = f.Dir().MakeFile("t/a.txt", "the original");
        {
            // A write in place whose original could not be put back at once: its entry waits
            // for the next start, as after a kill.
            std::unique_ptr<RunJournal> journal
                = History::Mine().BeginRun({"replace", f.Dir()("t"), {f.Dir()("t")}, "", 0});
            QVERIFY(journal);
            struct stat st { };
            QCOMPARE(::stat(path.c_str(), &st), 0);
            WriteJournal::Step step = WriteJournal::kNoStep;
            const int copy = journal->KeepCopyFor({AT_FDCWD, path, path}, st, step);
            QVERIFY(copy >= 0);
            QCOMPARE(::write(copy, "the original", 12), ssize_t {12});
            ::close(copy);
            journal->WritingInPlace(step, 3, HashBytes("new"));
            f.Dir().MakeFile("t/a.txt", "newriginal");
            journal->Finish();
        }
        RecoverAtStart(nullptr);
        QCOMPARE(f.Messages().Conversation(),
            (QStringList {"information/ok: The rewrite of " + QString::fromStdString(path)
                + " was interrupted; the original was put back."}));
        QCOMPARE(f.Dir().Read("t/a.txt"), std::string("the original"));
        RecoverAtStart(nullptr); // told once
        QCOMPARE(f.Messages().asked.size(), size_t {1});
    }

    // Runs that end while the window is open are listed: those of the program's other windows
    // at once, those of another process (parvane-cli) when the window is brought forward.
    void runsMadeWhileItIsOpenAreListed()
    {
        test::WindowFixture f;
        f.Dir().MakeFile("t/a.txt", "foo a");
        f.Dir().MakeFile("u/b.txt", "foo b");
        QVERIFY(ReplaceIn(f.Dir()("t"), "foo", "bar") != 0);
        Window window(f.OpenInArea<frmHistory>());
        QVERIFY(window.Settled());
        const int before = window.Entries()->rowCount(); // the runs of the tests before too

        QVERIFY(ReplaceIn(f.Dir()("t"), "bar", "baz") != 0);
        QTRY_COMPARE(window.Entries()->rowCount(), before + 1);

        auto* other = f.OpenInArea<QWidget>();
        f.Area().setActiveSubWindow(qobject_cast<QMdiSubWindow*>(other->parentWidget()));
        {
            // Another process: a connection of its own to the same database.
            History elsewhere(History::Mine().Folder());
            std::unique_ptr<RunJournal> journal
                = elsewhere.BeginRun({"replace", f.Dir()("u"), {f.Dir()("u")}, "", 0});
            const JournalScope scope(journal.get());
            ReplaceRequest request;
            request.folder = f.Dir()("u");
            request.extensions = "txt";
            request.findPhrase = "foo";
            request.replacement = "bar";
            request.mode = ReplaceMode::FindAndReplace;
            ReplaceProgress progress;
            colFiles list;
            RunReplace(request, list, progress);
            journal->Finish();
        }
        f.Area().setActiveSubWindow(qobject_cast<QMdiSubWindow*>(window.form->parentWidget()));
        QTRY_COMPARE(window.Entries()->rowCount(), before + 2);
        QCOMPARE(RowOf(window.Entries(), 0).at(2), QString::fromStdString(f.Dir()("u")));
    }

    void closedInTheMiddleOfAnUndoItStopsAndUndoingAgainFinishes()
    {
        test::WindowFixture f;
        for (int i = 0; i < 300; ++i)
            f.Dir().MakeFile("t/f" + std::to_string(i) + ".txt", "foo " + std::to_string(i));
        const int64_t id = ReplaceIn(f.Dir()("t"), "foo", "bar");
        QVERIFY(id != 0);

        Window window(f.OpenInArea<frmHistory>());
        QVERIFY(window.Settled());
        QTest::mouseClick(window.Undo(), Qt::LeftButton);
        window.form->CloseWindow();
        QTRY_VERIFY(window.form.isNull());
        ToolWorkers().waitForDone();

        // However far it got, undoing the run again puts back the rest.
        if (HasSomethingToUndo(*History::Mine().Store().Entry(id)))
            QCOMPARE(Undo(History::Mine(), id).left, 0);
        for (int i = 0; i < 300; ++i)
            QCOMPARE(f.Dir().Read("t/f" + std::to_string(i) + ".txt"), "foo " + std::to_string(i));
    }
};

PARVANE_WINDOW_TEST_MAIN(HistoryWindowTest)

#include "HistoryWindowTest.moc"
