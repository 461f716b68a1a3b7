// The history where a child process takes part: a process that ends in the middle of its run,
// and a database of the first version made with the sqlite3 tool. A binary of its own, apart from
// the threads of the engine's tests.

#include "HistoryTestRun.h"
#include "SystemFile.h"
#include "TestDir.h"
#include "history/History.h"
#include "history/HistoryRecovery.h"
#include "history/HistoryUndo.h"
#include "history/RunJournal.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace parvane::test {
namespace {

TEST(HistoryEngine, TheOriginalsAnInterruptedRunKeptCountAgainstTheSpace)
{
    TestDir dir;
    dir.MakeFile("t/a.txt", std::string(100, 'x') + "foo");
    dir.MakeFile("u/b.txt", std::string(100, 'y') + "foo");
    // A process that ends in the middle of its run: every file changed, the entry never ended.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        History history(dir("history"));
        std::unique_ptr<RunJournal> journal;
        ReplaceIn(dir("t"), history, "foo", "bar", nullptr, 1, &journal);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    HistoryLimits limits;
    limits.spaceBytes = 150;
    History history(dir("history"), limits);
    RecoverInterrupted(history);
    ASSERT_EQ(history.Store().Entry(1)->state, "interrupted");
    EXPECT_EQ(history.Store().Entry(1)->keptBytes, 103);
    // Its 103 bytes and the next run's are more than the space: the oldest goes.
    ReplaceIn(dir("u"), history, "foo", "bar");
    std::vector<int64_t> ids;
    for (const EntryRecord& entry : history.Store().Entries())
        ids.push_back(entry.id);
    EXPECT_EQ(ids, (std::vector<int64_t> {2}));
}

TEST(HistoryEngine, ADatabaseOfTheFirstVersionIsBroughtUpToDateWithItsCounts)
{
    TestDir dir;
    dir.MakeFile("t/a.txt", "foo");
    dir.MakeFile("t/b.txt", "foo");
    {
        History history(dir("history"));
        ReplaceIn(dir("t"), history, "foo", "bar");
    }
    // As the first version left it: no counts in the entry rows, no index of the undos.
    const QString db = QString::fromStdString(dir("history/history.db"));
    RequireProgram("sqlite3", "sqlite3");
    ASSERT_EQ(QProcess::execute("sqlite3",
                  {db,
                      "DROP INDEX entries_by_undoes; ALTER TABLE entries DROP COLUMN files; "
                      "ALTER TABLE entries DROP COLUMN undone; ALTER TABLE entries DROP COLUMN "
                      "not_kept; ALTER TABLE entries DROP COLUMN renamed; ALTER TABLE entries DROP "
                      "COLUMN renamed_back; PRAGMA user_version=1;"}),
        0);
    History history(dir("history"));
    ASSERT_TRUE(history.Available()) << history.UnavailableText();
    const std::optional<EntryRecord> entry = history.Store().Entry(1);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->files, 2);
    EXPECT_EQ(NewestUndoable(history), 1);
    EXPECT_EQ(Undo(history, 1).putBack, 2);
    EXPECT_EQ(history.Store().Entry(1)->undone, 2);
    EXPECT_EQ(dir.Read("t/a.txt"), "foo");
}

} // namespace
} // namespace parvane::test
