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
#include <sys/stat.h>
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

// The age limit: a run older than the days kept goes after the next run, with its originals;
// a younger one stays, however little space is used.
TEST(HistoryEngine, ARunOlderThanTheDaysKeptIsDroppedAfterTheNextRun)
{
    TestDir dir;
    for (const char* folder : {"t", "u", "v"})
        dir.MakeFile(std::string(folder) + "/a.txt", "foo");
    HistoryLimits limits;
    limits.days = 7;
    {
        History history(dir("history"), limits);
        ReplaceIn(dir("t"), history, "foo", "bar");
        ReplaceIn(dir("u"), history, "foo", "bar");
    }
    RequireProgram("sqlite3", "sqlite3");
    const qint64 day = 24 * 3600 * 1000;
    ASSERT_EQ(QProcess::execute("sqlite3",
                  {QString::fromStdString(dir("history/history.db")),
                      QString("UPDATE entries SET started=started-%1 WHERE id=1; "
                              "UPDATE entries SET started=started-%2 WHERE id=2;")
                          .arg(8 * day)
                          .arg(6 * day)}),
        0);
    History history(dir("history"), limits);
    ReplaceIn(dir("v"), history, "foo", "bar");
    std::vector<int64_t> ids;
    for (const EntryRecord& entry : history.Store().Entries())
        ids.push_back(entry.id);
    EXPECT_EQ(ids, (std::vector<int64_t> {3, 2}));
    EXPECT_FALSE(dir.Exists("history/history/1"));
    EXPECT_TRUE(dir.Exists("history/history/2/k1"));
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

TEST(HistoryEngine, ARenameOfTheSecondVersionIsStillUndoneAfterTheUpdate)
{
    TestDir dir;
    dir.MakeFile("r/a.jpg", "a");
    dir.MakeFile("r/b.jpg", "b");
    {
        History history(dir("history"));
        const RenameList list {{"a.jpg", "x1.JPG"}, {"b.jpg", "x2.JPG"}};
        ASSERT_EQ(RenameIn(dir("r"), history, list).renamed, 2u);
    }
    // As the second version kept the plan: a row a move, no plan tables.
    std::string sql = "DROP TABLE plan_moves; DROP TABLE plans; DROP TABLE plan_states; ";
    int seq = 0;
    for (const auto& [from, to] : {std::pair {"a.jpg", "x1.JPG"}, std::pair {"b.jpg", "x2.JPG"}}) {
        struct stat st { };
        ASSERT_EQ(::stat(dir("r/" + std::string(to)).c_str(), &st), 0);
        sql += "INSERT INTO renames VALUES(1," + std::to_string(++seq) + ",CAST('" + dir("r")
            + "' AS BLOB),CAST('" + from + "' AS BLOB),CAST('" + to + "' AS BLOB),"
            + std::to_string(st.st_dev) + "," + std::to_string(st.st_ino) + ",1); ";
    }
    sql += "PRAGMA user_version=2;";
    ASSERT_EQ(QProcess::execute("sqlite3",
                  {QString::fromStdString(dir("history/history.db")), QString::fromStdString(sql)}),
        0);
    History history(dir("history"));
    ASSERT_TRUE(history.Available()) << history.UnavailableText();
    EXPECT_EQ(history.Store().Entry(1)->renames, 2);
    EXPECT_EQ(Undo(history, 1).putBack, 2);
    EXPECT_EQ(history.Store().Entry(1)->renamedBack, 2);
    EXPECT_EQ(dir.Read("r/a.jpg"), "a");
    EXPECT_EQ(dir.Read("r/b.jpg"), "b");
}

} // namespace
} // namespace parvane::test
