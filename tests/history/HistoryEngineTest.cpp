// The history in-process: a run stopped by the fault layer after k files is undone in exactly
// those k, the history on another file system keeps copies, the space limit drops the oldest
// entries, and two runs of one process journal at once without mixing.

#include "FaultyFileSystem.h"
#include "TestDir.h"
#include "common/WriteJournal.h"
#include "history/History.h"
#include "history/HistoryUndo.h"
#include "history/RunJournal.h"
#include "replace/ReplaceRequest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace parvane::test {
namespace {

ReplaceRunSummary ReplaceIn(const std::string& folder, History& history, const char* from,
    const char* to, std::unique_ptr<RunJournal>* keep = nullptr)
{
    ReplaceRequest request;
    request.folder = folder;
    request.extensions = "txt";
    request.findPhrase = from;
    request.replacement = to;
    request.mode = ReplaceMode::FindAndReplace;
    request.threads = 1;
    std::unique_ptr<RunJournal> journal = history.BeginRun({"replace", folder, {folder}, "", 0});
    ReplaceProgress progress;
    colFiles list;
    ReplaceRunSummary summary;
    {
        const JournalScope scope(journal.get());
        summary = RunReplace(request, list, progress);
    }
    journal->Finish();
    if (keep)
        *keep = std::move(journal);
    return summary;
}

TEST(HistoryEngine, ARunStoppedByTheFaultLayerAfterKFilesIsUndoneInThoseK)
{
    TestDir dir;
    History history(dir("history"));
    for (int i = 0; i < 6; ++i)
        dir.MakeFile("t/f" + std::to_string(i) + ".txt", "foo " + std::to_string(i));
    {
        ScopedFaultyFileSystem fs;
        for (int i = 3; i < 6; ++i) // from the fourth file on every rewrite fails
            fs->Fail(FsOp::RewriteFile, dir("t/f" + std::to_string(i) + ".txt"), EIO);
        ReplaceIn(dir("t"), history, "foo", "bar");
    }
    const UndoResult undo = Undo(history, 1);
    EXPECT_EQ(undo.putBack, 3);
    EXPECT_EQ(undo.left, 0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(dir.Read("t/f" + std::to_string(i) + ".txt"), "foo " + std::to_string(i));
}

TEST(HistoryEngine, OnAnotherFileSystemTheOriginalsAreCopiesAndUndoStillPutsThemBack)
{
    TestDir dir;
    struct stat tree {
    }, shm {};
    ::stat(dir.path().c_str(), &tree);
    if (::stat("/dev/shm", &shm) != 0 || shm.st_dev == tree.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/parvane-history-XXXXXX"));
    History history(elsewhere.path().toStdString());
    dir.MakeFile("t/a.txt", "foo a", 1000000000);
    ::chmod(dir("t/a.txt").c_str(), 0604);
    ReplaceIn(dir("t"), history, "foo", "bar");
    const std::vector<StepRecord> steps = history.Store().Steps(1);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_THAT(steps[0].keptHow, ::testing::AnyOf("copy", "reflink"));
    EXPECT_EQ(Undo(history, 1).putBack, 1);
    struct stat st { };
    ::stat(dir("t/a.txt").c_str(), &st);
    EXPECT_EQ(dir.Read("t/a.txt"), "foo a");
    EXPECT_EQ(st.st_mode & 0777, 0604u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
}

TEST(HistoryEngine, TheSpaceLimitDropsTheOldestEntriesFirst)
{
    TestDir dir;
    HistoryLimits limits;
    limits.spaceBytes = 250;
    History history(dir("history"), limits);
    dir.MakeFile("t/a.txt", std::string(100, 'x') + "foo");
    std::string phrase = "foo";
    for (const char* next : {"bar", "baz", "qux"}) {
        ReplaceIn(dir("t"), history, phrase.c_str(), next);
        phrase = next;
    }
    std::vector<int64_t> ids;
    for (const EntryRecord& entry : history.Store().Entries())
        ids.push_back(entry.id);
    EXPECT_EQ(ids, (std::vector<int64_t> {3, 2}));
    EXPECT_FALSE(std::filesystem::exists(history.EntryFolder(1)));
    // One file larger than the whole space is not kept, and the question says so beforehand.
    dir.MakeFile("t/big.txt", std::string(300, 'y'));
    const RoomShortfall shortfall = history.CheckRoom({dir("t/big.txt"), dir("t/a.txt")});
    EXPECT_EQ(shortfall.files, 1);
    EXPECT_EQ(ShortfallQuestion(shortfall),
        "This run cannot be undone in full: 1 files (300 bytes) cannot be kept. Go on?");
}

TEST(HistoryEngine, TwoRunsOfOneProcessJournalAtOnceWithoutMixing)
{
    TestDir dir;
    History history(dir("history"));
    for (int i = 0; i < 100; ++i) {
        dir.MakeFile("one/f" + std::to_string(i) + ".txt", "foo");
        dir.MakeFile("two/f" + std::to_string(i) + ".txt", "foo");
    }
    std::thread a([&] { ReplaceIn(dir("one"), history, "foo", "bar"); });
    std::thread b([&] { ReplaceIn(dir("two"), history, "foo", "bar"); });
    a.join();
    b.join();
    for (const int64_t id : {1, 2}) {
        const std::vector<StepRecord> steps = history.Store().Steps(id);
        ASSERT_EQ(steps.size(), 100u);
        const std::string folder = steps[0].path.substr(0, dir("one").size());
        for (const StepRecord& step : steps)
            EXPECT_EQ(step.path.substr(0, folder.size()), folder);
    }
}

} // namespace
} // namespace parvane::test
