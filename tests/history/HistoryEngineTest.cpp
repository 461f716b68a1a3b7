// The history in-process: a run stopped by the fault layer after k files is undone in exactly
// those k, the history on another file system keeps copies, the space limit drops the oldest
// entries, two runs of one process (and the threads of one run) journal at once without mixing,
// a stopped undo is finished by undoing again, an in-place write left unfinished is put back at
// the next start, and an entry folder left by a removed database is not mistaken for one's own.
// What needs a child process is in HistoryProcessTest.cpp.

#include "FaultyFileSystem.h"
#include "HistoryTestRun.h"
#include "TestDir.h"
#include "common/ContentHash.h"
#include "common/FileSystem.h"
#include "common/KillPoint.h"
#include "common/WriteJournal.h"
#include "history/History.h"
#include "history/HistoryRecovery.h"
#include "history/HistoryUndo.h"
#include "history/RunJournal.h"
#include "history/StepLog.h"
#include "rename/RenameList.h"
#include "rename/RenameRun.h"
#include "replace/ReplaceRequest.h"

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace parvane::test {
namespace {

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

    // A long run that began before two short ones and ended after them is the newest: they
    // go for it, and it is never dropped at its own end.
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const auto begin = [&] {
        EntryRecord record;
        record.startedMs = now;
        record.tool = "replace";
        record.folder = dir("t");
        record.state = "running";
        return history.Store().BeginEntry(record, [](int64_t) {});
    };
    const int64_t longRun = begin();
    for (int i = 0; i < 2; ++i) {
        const int64_t shortRun = begin();
        history.Store().FinishEntry(shortRun, "done", now, 100);
        history.Prune(shortRun);
    }
    history.Store().FinishEntry(longRun, "done", now + 1, 240);
    history.Prune(longRun);
    ids.clear();
    for (const EntryRecord& entry : history.Store().Entries())
        ids.push_back(entry.id);
    EXPECT_EQ(ids, (std::vector<int64_t> {longRun}));
    // One file larger than the whole space is not kept, and the question says so beforehand.
    // A second name of it is the same file, kept (or not) once.
    dir.MakeFile("t/big.txt", std::string(300, 'y'));
    ASSERT_EQ(::link(dir("t/big.txt").c_str(), dir("t/big-too.txt").c_str()), 0);
    const RoomShortfall shortfall
        = history.CheckRoom({dir("t/big.txt"), dir("t/a.txt"), dir("t/big-too.txt")});
    EXPECT_EQ(shortfall.files, 1);
    EXPECT_EQ(ShortfallQuestion(shortfall),
        "This run cannot be undone in full: 1 file (300 bytes) cannot be kept. Go on?");
}

TEST(HistoryEngine, TheClosingTextOfAnUndoCountsInTheSingularAndThePlural)
{
    struct Case {
        int64_t putBack, left, toDo;
        bool stopped;
        const char* text;
    };
    const Case cases[] = {
        {1, 1, 2, false, "1 file has been put back. 1 file was left as it is."},
        {0, 2, 2, false, "0 files have been put back. 2 files were left as they are."},
        {0, 0, 1, true, "Undo stopped after 0 of 1 file; undo the entry again to finish it."},
        {2, 1, 5, true,
            "Undo stopped after 2 of 5 files; undo the entry again to finish it. 1 file was left "
            "as it is."},
    };
    for (const Case& c : cases) {
        UndoResult result;
        result.putBack = c.putBack;
        result.left = c.left;
        result.toDo = c.toDo;
        result.stopped = c.stopped;
        EXPECT_EQ(UndoClosingText(result), c.text);
    }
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

TEST(HistoryEngine, TheThreadsOfOneRunRecordEveryFileAndUndoPutsEachBack)
{
    TestDir dir;
    History history(dir("history"));
    for (int i = 0; i < 300; ++i)
        dir.MakeFile("t/d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".txt",
            "foo " + std::to_string(i));
    ReplaceIn(dir("t"), history, "foo", "bar", nullptr, 8);
    const std::vector<StepRecord> steps = history.Store().Steps(1);
    ASSERT_EQ(steps.size(), 300u);
    for (const StepRecord& step : steps)
        EXPECT_EQ(step.state, StepState::Done) << step.path;
    const UndoResult undo = Undo(history, 1);
    EXPECT_EQ(undo.putBack, 300);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(dir.Read("t/d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".txt"),
            "foo " + std::to_string(i));
}

// A second undo of an entry while one is at work (another program, the window and the command
// line) is refused and changes nothing; once the first is done the entry is as it left it.
TEST(HistoryEngine, OneUndoOfAnEntryAtATime)
{
    TestDir dir;
    History history(dir("history"));
    dir.MakeFile("t/a.txt", "foo a");
    dir.MakeFile("t/b.txt", "foo b");
    ReplaceIn(dir("t"), history, "foo", "bar");
    {
        const std::optional<fs::Fd> first = history.HoldForUndo(1);
        ASSERT_TRUE(first && first->ok());
        std::stop_source impatient; // the wait for the other program, cut short
        impatient.request_stop();
        RunHooks hooks;
        hooks.stop = impatient.get_token();
        const UndoResult second = Undo(history, 1, hooks);
        EXPECT_EQ(second.refused,
            "History entry 1 is being undone or recovered by another program; try again once it "
            "is done.");
        EXPECT_EQ(dir.Read("t/a.txt"), "bar a");
        EXPECT_EQ(history.Store().Entries().size(), 1u); // no entry of its own
    }
    // One that is done a moment later is waited for.
    std::optional<fs::Fd> brief = history.HoldForUndo(1);
    ASSERT_TRUE(brief && brief->ok());
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        brief.reset();
    });
    EXPECT_EQ(Undo(history, 1).putBack, 2);
    release.join();
    EXPECT_EQ(dir.Read("t/a.txt"), "foo a");
    EXPECT_EQ(Undo(history, 1).refused, "History entry 1 has nothing left to undo.");
}

TEST(HistoryEngine, AStoppedUndoSaysHowFarItGotAndUndoingAgainFinishesIt)
{
    TestDir dir;
    History history(dir("history"));
    for (int i = 0; i < 5; ++i)
        dir.MakeFile("t/f" + std::to_string(i) + ".txt", "foo");
    ReplaceIn(dir("t"), history, "foo", "bar");
    std::stop_source stop;
    int reported = 0;
    RunHooks hooks;
    hooks.stop = stop.get_token();
    hooks.progress = [&](std::string_view) {
        if (++reported == 2)
            stop.request_stop(); // asked while the second file is put back
    };
    const UndoResult stopped = Undo(history, 1, hooks);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(UndoClosingText(stopped),
        "Undo stopped after 2 of 5 files; undo the entry again to finish it.");
    const UndoResult rest = Undo(history, 1);
    EXPECT_EQ(rest.putBack, 3);
    EXPECT_EQ(rest.left, 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(dir.Read("t/f" + std::to_string(i) + ".txt"), "foo");
    EXPECT_EQ(Undo(history, 1).refused, "History entry 1 has nothing left to undo.");
}

// Another program changes the file at the very moment the undo has found it as the run left it
// (as two runs at once do): the undo leaves the file as it now is, and says so.
TEST(HistoryEngine, AnUndoLeavesAFileAnotherProgramChangesAsItIsPutBack)
{
    enum class Theirs { RenamedOver, OpenedForWriting };
    struct Case {
        const char* name;
        bool secondName; // written back in place, not by a rename
        bool madeByTheRun; // undo removes it
        Theirs theirs;
    };
    const Case cases[] = {
        {"replaced by a rename", false, false, Theirs::RenamedOver},
        {"replaced by a rename, in place", true, false, Theirs::RenamedOver},
        {"opened for writing", false, false, Theirs::OpenedForWriting},
        {"opened for writing, in place", true, false, Theirs::OpenedForWriting},
        {"a file the run made, replaced by a rename", false, true, Theirs::RenamedOver},
    };
    for (const Case& c : cases) {
        TestDir dir;
        History history(dir("history"));
        const std::string path = dir("t/a.txt");
        if (c.madeByTheRun) {
            const std::string from = dir.MakeFile("from.txt", "bar");
            dir.MakeFolder("t");
            std::unique_ptr<RunJournal> journal
                = history.BeginRun({"compare", dir("t"), {dir("t")}, "", 0});
            const JournalScope scope(journal.get());
            gFSO().CopyFile(from, path, false);
            journal->Finish();
        } else {
            dir.MakeFile("t/a.txt", "foo");
            if (c.secondName) {
                ASSERT_EQ(::link(path.c_str(), dir("b-name").c_str()), 0);
            }
            ReplaceIn(dir("t"), history, "foo", "bar");
        }
        ASSERT_EQ(dir.Read("t/a.txt"), "bar");
        SetPointHook([&](const char* point) {
            if (std::strcmp(point, "undo-checked") != 0)
                return;
            if (c.theirs == Theirs::RenamedOver) {
                dir.MakeFile("theirs.txt", "theirs");
                ::rename(dir("theirs.txt").c_str(), path.c_str());
                return;
            }
            // Refused while the undo holds a lease on the file, which the asking breaks.
            const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK);
            if (fd >= 0) {
                EXPECT_EQ(::write(fd, " and theirs", 11), 11);
                ::close(fd);
            }
        });
        const UndoResult undo = Undo(history, 1);
        SetPointHook({});
        EXPECT_EQ(undo.putBack, 0) << c.name;
        EXPECT_EQ(undo.left, 1) << c.name;
        ASSERT_EQ(undo.files.size(), 1u) << c.name;
        EXPECT_THAT(undo.files[0].reason, ::testing::StartsWith("it was changed after the run"))
            << c.name;
        const std::string now = dir.Read("t/a.txt");
        EXPECT_THAT(now,
            c.theirs == Theirs::RenamedOver ? ::testing::Matcher<std::string>("theirs")
                                            : ::testing::AnyOf("bar", "bar and theirs"))
            << c.name;
        // Nothing of it is in the undo's entry.
        EXPECT_TRUE(history.Store().Steps(undo.undoEntry).empty()) << c.name;
    }
}

// r/a.jpg and r/b.jpg renamed to x1.jpg and x2.jpg in a journaled run (entry 1).
RenameRunResult RenameTwoJournaled(TestDir& dir, History& history)
{
    dir.MakeFile("r/a.jpg", "a");
    dir.MakeFile("r/b.jpg", "b");
    std::unique_ptr<RunJournal> journal = history.BeginRun({"rename", dir("r"), {dir("r")}, "", 0});
    const JournalScope scope(journal.get());
    RenameRunResult run
        = RenameFiles(dir("r"), {{"a.jpg", "x1.jpg", true}, {"b.jpg", "x2.jpg", true}}, false);
    journal->Finish();
    return run;
}

TEST(HistoryEngine, ARenamedFileThatHasItsOldNameAgainCountsAsPutBack)
{
    // As an undo killed after its moves leaves it, should its own entry not say so.
    TestDir dir;
    History history(dir("history"));
    RenameTwoJournaled(dir, history);
    ASSERT_EQ(::rename(dir("r/x1.jpg").c_str(), dir("r/a.jpg").c_str()), 0);
    const UndoResult undo = Undo(history, 1);
    EXPECT_EQ(undo.putBack, 2);
    EXPECT_EQ(undo.left, 0);
    EXPECT_EQ(dir.Read("r/a.jpg"), "a");
    EXPECT_EQ(dir.Read("r/b.jpg"), "b");
    EXPECT_EQ(Undo(history, 1).refused, "History entry 1 has nothing left to undo.");
}

// A move that fails (the file went meanwhile) is not recorded as made: the entry counts the
// renames made, and its undo has only those to give back.
TEST(HistoryEngine, ARenameThatFailedIsNotRecordedAsMade)
{
    TestDir dir;
    History history(dir("history"));
    SetPointHook([&](const char* point) {
        if (std::string_view(point) == "rename-move")
            ::unlink(dir("r/b.jpg").c_str());
    });
    const RenameRunResult run = RenameTwoJournaled(dir, history);
    SetPointHook({});
    EXPECT_EQ(run.entries[1].outcome, RenameOutcome::Failed);
    EXPECT_EQ(history.Store().Entry(1)->renames, 1);
    const UndoResult undo = Undo(history, 1);
    EXPECT_EQ(undo.putBack, 1);
    EXPECT_EQ(undo.left, 0);
    EXPECT_EQ(dir.Read("r/a.jpg"), "a");
}

TEST(HistoryEngine, AKilledRunRecordedWithRelativeFoldersIsLeftAsItIsAndSaysSo)
{
    // An older version kept the folders as typed: from another folder its paths name other
    // files, so its kept original must not be taken for one whose change never happened.
    TestDir dir;
    History history(dir("history"));
    EntryRecord entry;
    entry.tool = "replace";
    entry.folder = "t";
    entry.roots = "t";
    entry.state = "running";
    const int64_t id = history.Store().BeginEntry(entry,
        [&](int64_t newId) { std::filesystem::create_directories(history.EntryFolder(newId)); });
    const std::string kept = history.EntryFolder(id) + "/k1";
    dir.MakeFile("history/history/" + std::to_string(id) + "/k1", "the original");
    StepRecord step;
    step.entry = id;
    step.seq = 1;
    step.path = "t/a.txt";
    step.kept = "k1";
    step.keptHow = "link";
    history.Store().UpdateSteps({step});
    const std::vector<std::string> told = RecoverInterrupted(history);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_THAT(told[0], ::testing::HasSubstr("cannot be finished or rolled back from here"));
    EXPECT_TRUE(std::filesystem::exists(kept));
    EXPECT_EQ(history.Store().Entry(id)->state, "interrupted");
}

TEST(HistoryEngine, AnInPlaceWriteLeftUnfinishedIsPutBackAtTheNextStart)
{
    // A write whose original could not be put back at once leaves its step open: the entry
    // must stay for the next start, not end as done.
    TestDir dir;
    History history(dir("history"));
    const std::string path = dir.MakeFile("t/a.txt", "the original", 1000000000);
    {
        std::unique_ptr<RunJournal> journal
            = history.BeginRun({"replace", dir("t"), {dir("t")}, "", 0});
        struct stat st { };
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        const JournalPlace place {AT_FDCWD, path, path};
        WriteJournal::Step step = WriteJournal::kNoStep;
        const int copy = journal->KeepCopyFor(place, st, step);
        ASSERT_GE(copy, 0);
        ASSERT_EQ(::write(copy, "the original", 12), 12);
        ::close(copy);
        journal->WritingInPlace(step, 3, HashBytes("new"));
        dir.MakeFile("t/a.txt", "newriginal"); // half written, and then the write failed
        journal->Finish();
    }
    ASSERT_EQ(history.Store().Entry(1)->state, "running");
    const std::vector<std::string> told = RecoverInterrupted(history);
    EXPECT_THAT(told,
        ::testing::ElementsAre(
            "The rewrite of " + path + " was interrupted; the original was put back."));
    EXPECT_EQ(dir.Read("t/a.txt"), "the original");
    EXPECT_EQ(history.Store().Entry(1)->state, "interrupted");
}

TEST(HistoryEngine, AFileWrittenInPlaceBeyondTheSpaceIsListedAsNotKept)
{
    TestDir dir;
    HistoryLimits limits;
    limits.spaceBytes = 10;
    History history(dir("history"), limits);
    dir.MakeFile("t/a.txt", "foo and more than ten bytes");
    ASSERT_EQ(::link(dir("t/a.txt").c_str(), dir("other-name").c_str()), 0); // in place
    std::unique_ptr<RunJournal> journal;
    ReplaceIn(dir("t"), history, "foo", "bar", &journal);
    EXPECT_THAT(journal->Notices(),
        ::testing::Contains(::testing::HasSubstr("The original of 1 file was not kept")));
    const UndoResult preview = PreviewUndo(history, 1);
    ASSERT_EQ(preview.files.size(), 1u);
    EXPECT_EQ(preview.files[0].path, dir("t/a.txt"));
    EXPECT_THAT(preview.files[0].reason, ::testing::HasSubstr("space (10 bytes) is used up"));
}

// A copy over one name of a hard-linked snapshot file: the history keeps the very file, and
// undo gives the name its old inode back, shared with the other snapshot again.
TEST(HistoryEngine, UndoOfACopyOverAFileWithOtherNamesGivesBackTheSharedFile)
{
    TestDir dir;
    const std::string source = dir.MakeFile("live/doc.txt", "v2 edited", 1700000000);
    const std::string older = dir.MakeFile("backup.1/doc.txt", "v1", 1600000000);
    dir.MakeFolder("backup.0");
    const std::string name = dir("backup.0/doc.txt");
    ASSERT_EQ(::link(older.c_str(), name.c_str()), 0);
    struct stat shared { };
    ASSERT_EQ(::stat(older.c_str(), &shared), 0);
    History history(dir("history"));
    {
        std::unique_ptr<RunJournal> journal
            = history.BeginRun({"compare", dir("backup.0"), {dir("live"), dir("backup.0")}, "", 0});
        const JournalScope scope(journal.get());
        gFSO().CopyFile(source, name, true);
        journal->Finish();
    }
    ASSERT_EQ(dir.Read("backup.0/doc.txt"), "v2 edited");
    ASSERT_EQ(dir.Read("backup.1/doc.txt"), "v1");

    EXPECT_EQ(Undo(history, 1).putBack, 1);
    struct stat back { };
    ASSERT_EQ(::stat(name.c_str(), &back), 0);
    EXPECT_EQ(dir.Read("backup.0/doc.txt"), "v1");
    EXPECT_EQ(back.st_ino, shared.st_ino);
    EXPECT_EQ(back.st_nlink, 2u);
    EXPECT_EQ(back.st_mtim.tv_sec, 1600000000);
}

// Only the tag of a run that never ended and whose process is gone proves a name a leftover:
// not a run going on, not one that ended, not a name that merely looks like one.
TEST(HistoryEngine, ALeftoverTemporaryIsOneOfARunThatNeverEnded)
{
    TestDir dir;
    History history(dir("history"));
    EXPECT_FALSE(LeftoverTemporaries(history)); // no entries at all

    // Entries as the store keeps them: their lock files are not there, as after a kill.
    const auto entry = [&](const char* state) {
        EntryRecord record;
        record.tool = "compare";
        record.folder = dir("t");
        record.state = state;
        return history.Store().BeginEntry(record, [](int64_t) {});
    };
    const int64_t killed = entry("interrupted");
    const int64_t gone = entry("running");
    const int64_t ended = entry("done");
    std::unique_ptr<RunJournal> going = history.BeginRun({"compare", dir("t"), {dir("t")}, "", 0});
    const auto tagged = [](int64_t id, std::string_view tail) {
        return ".a.txt.parvane-h" + std::to_string(id) + std::string(tail);
    };

    const LeftoverTest leftover = LeftoverTemporaries(history);
    ASSERT_TRUE(leftover);
    EXPECT_TRUE(leftover(tagged(killed, "-Ab3dE9")));
    EXPECT_TRUE(leftover(tagged(gone, "-Ab3dE9")));
    EXPECT_FALSE(leftover(tagged(going->Id(), "-Ab3dE9")));
    EXPECT_FALSE(leftover(tagged(ended, "-Ab3dE9")));
    EXPECT_FALSE(leftover(tagged(ended + 100, "-Ab3dE9"))); // no such entry
    EXPECT_FALSE(leftover(tagged(killed, "-Ab3d"))); // not the random part's length
    EXPECT_FALSE(leftover(tagged(killed, "-Ab3dE9").substr(1))); // not hidden
    EXPECT_FALSE(leftover(".a.txt.parvane-Ab3dE9")); // a run without a history
    going->Finish();
}

TEST(HistoryEngine, AnEntryFolderLeftByARemovedDatabaseIsClearedForTheNewEntry)
{
    TestDir dir;
    dir.MakeFile("t/a.txt", "foo");
    {
        History history(dir("history"));
        ReplaceIn(dir("t"), history, "foo", "bar");
    }
    for (const char* name : {"history.db", "history.db-wal", "history.db-shm"})
        std::filesystem::remove(dir("history/") + name);
    History history(dir("history"));
    ReplaceIn(dir("t"), history, "bar", "baz"); // entry 1 again
    EXPECT_EQ(Undo(history, 1).putBack, 1);
    EXPECT_EQ(dir.Read("t/a.txt"), "bar");
}

TEST(HistoryEngine, RenamesUndoneInPartAreCountedAndTheRestGoBackWhenUndoneAgain)
{
    TestDir dir;
    History history(dir("history"));
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        dir.MakeFile(std::string("r/") + name, name);
    const RenameList list {{"a.jpg", "x1.JPG"}, {"b.jpg", "x2.JPG"}, {"c.jpg", "x3.JPG"}};
    ASSERT_EQ(RenameIn(dir("r"), history, list).renamed, 3u);
    std::filesystem::rename(dir("r/x2.JPG"), dir("r/y.JPG")); // renamed again after the run

    const UndoResult first = Undo(history, 1);
    EXPECT_EQ(first.putBack, 2);
    EXPECT_EQ(first.left, 1);
    std::vector<int> states;
    for (const RenameRecord& r : history.Store().Renames(1))
        states.push_back(r.state);
    EXPECT_EQ(states, (std::vector<int> {2, 1, 2}));
    EXPECT_EQ(history.Store().Entry(1)->renames, 3);
    EXPECT_EQ(history.Store().Entry(1)->renamedBack, 2);

    std::filesystem::rename(dir("r/y.JPG"), dir("r/x2.JPG"));
    EXPECT_EQ(Undo(history, 1).putBack, 1);
    EXPECT_EQ(history.Store().Entry(1)->renamedBack, 3);
    EXPECT_EQ(dir.Read("r/b.jpg"), "b.jpg");
    EXPECT_EQ(Undo(history, 1).refused, "History entry 1 has nothing left to undo.");
}

TEST(HistoryEngine, AFileReplacedBetweenListingAndRenamingIsStillGivenItsNameBack)
{
    TestDir dir;
    History history(dir("history"));
    dir.MakeFile("r/a.jpg", "old");
    ExtensionSelection jpg;
    jpg.other[0] = "jpg";
    RenameList list;
    ASSERT_EQ(ListImageFiles(dir("r"), jpg, list).outcome, ListOutcome::Listed);
    ASSERT_EQ(list.size(), 1u);
    list[0].NewName = "x1.JPG";
    // Saved anew while the window waits: the name now holds another file.
    dir.MakeFile("r/new", "new");
    std::filesystem::rename(dir("r/new"), dir("r/a.jpg"));

    ASSERT_EQ(RenameIn(dir("r"), history, list).renamed, 1u);
    EXPECT_EQ(Undo(history, 1).putBack, 1);
    EXPECT_EQ(dir.Read("r/a.jpg"), "new");
}

// More steps than a batch, from several threads: the batches go into the database while the
// run goes on, and the log goes once the run has ended.
TEST(HistoryEngine, ARunOfMoreStepsThanABatchIsRecordedWholeFromEveryThread)
{
    TestDir dir;
    History history(dir("history"));
    constexpr int kFiles = 1500;
    for (int i = 0; i < kFiles; ++i)
        dir.MakeFile("t/d" + std::to_string(i % 4) + "/f" + std::to_string(i) + ".txt", "foo");
    ReplaceIn(dir("t"), history, "foo", "bar", nullptr, 4);
    EXPECT_EQ(history.Store().Entry(1)->files, kFiles);
    EXPECT_FALSE(std::filesystem::exists(dir("history/history/1/.steps")));
    EXPECT_EQ(Undo(history, 1).putBack, kFiles);
    EXPECT_EQ(dir.Read("t/d3/f1499.txt"), "foo");
}

// What a kill leaves of the log: its last step cut short (the write was under way), or a step
// that does not read back as written; the steps before it are taken, none after it.
TEST(HistoryEngine, ARunsLogIsReadUpToItsFirstStepCutShortOrDamaged)
{
    TestDir dir;
    std::filesystem::create_directories(dir("entry"));
    const fs::Fd folder(::open(dir("entry").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::vector<StepRecord> steps(3);
    {
        StepLog log(folder.get());
        for (int i = 0; i < 3; ++i) {
            StepRecord& step = steps[static_cast<size_t>(i)];
            step.entry = 7;
            step.seq = i + 1;
            step.kind = i == 1 ? StepKind::Created : StepKind::Replaced;
            step.path = "/t/f" + std::to_string(i) + std::string("\xff\n", 2);
            step.kept = "k" + std::to_string(i + 1);
            step.keptHow = "link";
            step.mode = 0100644;
            step.size = 1000 * i;
            step.modifiedNs = -1; // before 1970
            step.left.inode = 123456789012ull + static_cast<uint64_t>(i);
            step.hash[0] = static_cast<uint8_t>(i + 1);
            ASSERT_TRUE(log.Append(step));
        }
    }
    const auto seqs = [&] {
        std::vector<int64_t> read;
        for (const StepRecord& step : StepLog::Read(folder.get())) {
            EXPECT_EQ(step.path, steps[static_cast<size_t>(step.seq - 1)].path);
            EXPECT_EQ(step.modifiedNs, -1);
            EXPECT_EQ(step.left.inode, steps[static_cast<size_t>(step.seq - 1)].left.inode);
            EXPECT_EQ(step.hash, steps[static_cast<size_t>(step.seq - 1)].hash);
            read.push_back(step.seq);
        }
        return read;
    };
    EXPECT_EQ(seqs(), (std::vector<int64_t> {1, 2, 3}));
    const std::string log = dir("entry/.steps");
    const auto size = std::filesystem::file_size(log);
    std::filesystem::resize_file(log, size - 1);
    EXPECT_EQ(seqs(), (std::vector<int64_t> {1, 2}));
    {
        std::fstream bytes(log, std::ios::in | std::ios::out | std::ios::binary);
        const auto within = static_cast<std::streamoff>(size / 2); // in the second step
        bytes.seekg(within);
        const char was = static_cast<char>(bytes.get());
        bytes.seekp(within);
        bytes.put(static_cast<char>(~was));
    }
    EXPECT_EQ(seqs(), (std::vector<int64_t> {1}));
    StepLog::RemoveSteps(folder.get());
    EXPECT_TRUE(StepLog::Read(folder.get()).empty());
}

} // namespace
} // namespace parvane::test
