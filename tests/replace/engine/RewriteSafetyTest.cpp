// Rewrites go only where the user pointed: never through a link out of the folder, never into
// a pipe swapped in, never over what another program wrote meanwhile. Each test checks the
// bytes of every file involved afterwards.

#include "FaultyFileSystem.h"
#include "RecordingProgress.h"
#include "TestDir.h"
#include "replace/ReplaceRequest.h"

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace parvane::test {
namespace {

using testing::ElementsAre;

// Runs the replace engine on small real folders and compares what it reported with what is on disk
// afterwards. The fixture puts a searched folder beside one outside it, so the outside file can be
// reached only through a link. A change by another program is played by a hook or failure tied to
// one operation on one path. It has to be installed before the engine starts, and it acts after
// the files have been listed. Results and outcomes are read by index, in listing order.
bool IsLink(const std::string& path)
{
    // is_symlink looks at the name itself and does not follow it, so a link replaced by an
    // ordinary file with the same content gives false.
    return std::filesystem::is_symlink(path);
}

// Find and replace of foo by bar in the folder's *.txt files.
ReplaceRequest FooToBar(const std::string& folder)
{
    ReplaceRequest request;
    request.folder = folder;
    request.extensions = "txt";
    request.findPhrase = "foo";
    request.replacement = "bar";
    request.mode = ReplaceMode::FindAndReplace;
    return request;
}

class RewriteSafetyTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Two matches here against one in each of the other files, so a count of 2 shows that the
        // bytes came from outside.
        top.MakeFile("outside/o.txt", "foo outside foo");
        top.MakeFile("tree/a.txt", "one foo");
        top.MakeFile("tree/sub/t.txt", "target foo");
        // A relative target is resolved from the folder that holds the link, here tree, not from
        // the working folder.
        std::filesystem::create_symlink("../outside/o.txt", top("tree/link.txt"));
        // inside.txt and sub/t.txt are one file under two names, and the link is listed first.
        std::filesystem::create_symlink("sub/t.txt", top("tree/inside.txt"));
    }

    void Run(ReplaceMode mode, const std::string& replacement = "bar")
    {
        RunEngine(run, top("tree"), "txt", "", true, "foo", replacement, mode);
    }

    TestDir top;
    RunOutcome run;
};

TEST_F(RewriteSafetyTest, ALinkOutOfTheFolderIsCountedButNeverRewritten)
{
    Run(ReplaceMode::FindAndReplace);
    EXPECT_THAT(run.Paths(),
        ElementsAre(top("tree/a.txt"), top("tree/inside.txt"), top("tree/link.txt"),
            top("tree/sub/t.txt")));
    EXPECT_THAT(run.progress.results,
        ElementsAre("1 matches replaced", "1 matches replaced",
            "2 matches found, but the file is a link to a file outside the folder; nothing was "
            "replaced",
            kSameFileText + top("tree/inside.txt") + kSameFileTail)); // rewritten there
    EXPECT_EQ(run.progress.outcomes[2], FileOutcome::LinkOutside);
    EXPECT_EQ(run.total, 2);
    EXPECT_EQ(top.Read("outside/o.txt"), "foo outside foo");
    EXPECT_EQ(top.Read("tree/a.txt"), "one bar");
    EXPECT_EQ(top.Read("tree/sub/t.txt"), "target bar");
    EXPECT_TRUE(IsLink(top("tree/link.txt")));
    EXPECT_TRUE(IsLink(top("tree/inside.txt"))); // the link stays; its target was rewritten
    EXPECT_FALSE(run.progress.Saw("rewrite failed " + top("tree/link.txt")));
}

TEST_F(RewriteSafetyTest, FindOnlyCountsThroughEveryLink)
{
    Run(ReplaceMode::FindOnly);
    EXPECT_THAT(run.progress.results,
        ElementsAre("1 matches found", "1 matches found", "2 matches found",
            kSameFileText + top("tree/inside.txt") + kSameFileTail));
    EXPECT_EQ(run.total, 4);
    EXPECT_EQ(top.Read("outside/o.txt"), "foo outside foo");
    EXPECT_EQ(top.Read("tree/sub/t.txt"), "target foo");
}

TEST_F(RewriteSafetyTest, APipeSwappedInIsRefusedWithoutHanging)
{
    ScopedFaultyFileSystem fs;
    // The swap waits for the read, because a pipe that is there during the listing would not be
    // listed at all. The original file moves to a.txt.swapped.
    fs->Before(FsOp::ReadFile, top("tree/a.txt"), SwapForFifo(top("tree/a.txt")));
    Run(ReplaceMode::FindAndReplace);
    // Opening a pipe for reading normally blocks until a writer appears, so a plain open would
    // hang the test instead of failing it.
    EXPECT_EQ(run.progress.results[0], "Could not read the file: it is not a regular file");
    EXPECT_EQ(run.progress.outcomes[0], FileOutcome::NotRegular);
    EXPECT_EQ(run.progress.results[1], "1 matches replaced"); // the run went on
    struct stat info { };
    // lstat neither opens the pipe nor follows a link. It is asserted because the file type below
    // means nothing unless info was filled.
    ASSERT_EQ(lstat(top("tree/a.txt").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(top.Read("tree/a.txt.swapped"), "one foo");
    EXPECT_EQ(top.Read("outside/o.txt"), "foo outside foo");
    // Only the match reached through inside.txt: a.txt was refused, link.txt leads outside and
    // sub/t.txt has none left.
    EXPECT_EQ(run.total, 1);
}

TEST_F(RewriteSafetyTest, AFileSwappedForALinkOutOfTheFolderIsNotRewritten)
{
    ScopedFaultyFileSystem fs;
    // At listing time a.txt is still an ordinary file, so a check made only then would miss the
    // link.
    fs->Before(
        FsOp::ReadFile, top("tree/a.txt"), SwapForLink(top("tree/a.txt"), "../outside/o.txt"));
    Run(ReplaceMode::FindAndReplace);
    // The original a.txt holds one match; the 2 comes from o.txt, so the read did go through the
    // new link.
    EXPECT_EQ(run.progress.results[0],
        "2 matches found, but the file is a link to a file outside the folder; nothing was "
        "replaced");
    EXPECT_EQ(top.Read("outside/o.txt"), "foo outside foo");
    EXPECT_EQ(top.Read("tree/a.txt.swapped"), "one foo");
}

// Another program writes to the file between the read and the rename, or before the rewrite
// begins: its bytes stay, the row says so, nothing counts, and no message is asked for.
TEST_F(RewriteSafetyTest, AFileChangedDuringTheRunIsLeftAsItNowIs)
{
    for (const FsOp moment : {FsOp::Commit, FsOp::RewriteFile}) {
        // Each moment needs its own folder, since the first pass already rewrites b.txt.
        TestDir dir;
        dir.MakeFile("a.txt", "foo\n");
        dir.MakeFile("b.txt", "foo\n");
        ScopedFaultyFileSystem fs;
        // The appended line holds a match of its own, yet the row says 1: the count comes from the
        // bytes read before the append.
        fs->Before(moment, dir("a.txt"), AppendTo(dir("a.txt"), "foo appended\n"));
        RunOutcome changed;
        RunEngine(changed, dir.path(), "txt", "", true, "foo", "bar", ReplaceMode::FindAndReplace);
        EXPECT_THAT(changed.progress.results,
            ElementsAre("1 matches found, but the file was changed by another program during the "
                        "run; nothing was replaced",
                "1 matches replaced"));
        EXPECT_EQ(changed.progress.outcomes[0], FileOutcome::Changed);
        EXPECT_EQ(dir.Read("a.txt"), "foo\nfoo appended\n");
        EXPECT_EQ(dir.Read("b.txt"), "bar\n");
        EXPECT_EQ(changed.total, 1);
        EXPECT_TRUE(changed.progress.causes.empty());
        // A temporary file left behind under another extension would fail here.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            EXPECT_THAT(entry.path().filename().string(), testing::EndsWith(".txt"));
    }
}

// Another writer in the very last moment of a rewrite, after its last look at the file:
// another run's rewrite (by rename, or in place when the file has a second name), or a program
// that renames its own new content over the name (as sed -i does). The second of the two leaves
// the file as the first made it and says so: no run is told "replaced" for changes the file
// does not hold.
TEST_F(RewriteSafetyTest, AWriterInTheLastMomentIsNeverOverwritten)
{
    const struct {
        const char* writer;
        bool inPlace; // the file has a second name
        bool ourOwn; // the other writer is another rewrite of ours
        const char* content; // afterwards
        FileOutcome outcome; // of the run
        const char* other; // what the other writer was told
    } cases[] = {
        {"another rewrite, by rename", false, true, "XXX BBB\n", FileOutcome::Replaced,
            "Another program has it open for writing."},
        {"another rewrite, in place", true, true, "XXX BBB\n", FileOutcome::Replaced,
            "Another program has it open for writing."},
        {"a program's rename", false, false, "AAA YYY\n", FileOutcome::Changed, "replaced"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.writer);
        TestDir dir;
        dir.MakeFile("a.txt", "AAA BBB\n");
        if (c.inPlace)
            std::filesystem::create_hard_link(dir("a.txt"), dir("second-name.dat"));
        ScopedFaultyFileSystem fs;
        std::string other = "did not write";
        fs->Before(FsOp::Place, dir("a.txt"), [&] {
            if (!c.ourOwn) {
                dir.MakeFile("a.txt.new", "AAA YYY\n");
                std::filesystem::rename(dir("a.txt.new"), dir("a.txt"));
                other = "replaced";
                return;
            }
            struct stat before { };
            ::stat(dir("a.txt").c_str(), &before);
            try {
                gFSO().RewriteFile(dir("a.txt"), "AAA YYY\n");
                other = "replaced";
            } catch (const FsError& error) {
                other = FsCause(error);
            }
            // Two writes within one tick of the clock that dates files: alike by their times.
            const struct timespec times[2] = {before.st_atim, before.st_mtim};
            ::utimensat(AT_FDCWD, dir("a.txt").c_str(), times, 0);
        });
        RunOutcome race;
        RunEngine(race, dir.path(), "txt", "", true, "AAA", "XXX", ReplaceMode::FindAndReplace);
        EXPECT_THAT(race.progress.outcomes, ElementsAre(c.outcome));
        EXPECT_EQ(other, c.other);
        EXPECT_EQ(dir.Read("a.txt"), c.content);
        if (c.inPlace) {
            EXPECT_EQ(dir.Read("second-name.dat"), c.content);
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}),
            c.inPlace ? 2 : 1); // no temporary left
    }
}

// A replace, and a preview alike, refuse in their rows a file another program has open for
// writing and one whose name another file took since it was counted (the rewrite goes on with
// the count's descriptor, so the name must still give that file); those files are left as they
// are, and no lease stays on the files.
TEST_F(RewriteSafetyTest, AFileWrittenOrRenamedOverSinceItWasCountedIsRefused)
{
    for (const bool dryRun : {true, false}) {
        SCOPED_TRACE(dryRun ? "preview" : "replace");
        TestDir dir;
        dir.MakeFile("a.txt", "foo\n");
        dir.MakeFile("b.txt", "foo\n");
        dir.MakeFile("c.txt", "foo foo\n");
        const int writer = ::open(dir("a.txt").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        ScopedFaultyFileSystem fs;
        fs->Before(FsOp::RewriteFile, dir("b.txt"), [&] {
            dir.MakeFile("b.new", "other foo\n");
            std::filesystem::rename(dir("b.new"), dir("b.txt"));
        });
        EngineOptions options;
        options.dryRun = dryRun;
        RunOutcome run;
        RunEngine(
            run, dir.path(), "txt", "", true, "foo", "bar", ReplaceMode::FindAndReplace, options);
        ::close(writer);
        const std::string would = dryRun ? "would be" : "was";
        EXPECT_THAT(run.progress.results,
            ElementsAre("1 matches found, but it is possibly open in another application; nothing "
                    + would + " replaced",
                "1 matches found, but the file was changed by another program during the run; "
                "nothing "
                    + would + " replaced",
                dryRun ? "2 matches would be replaced" : "2 matches replaced"));
        EXPECT_EQ(run.total, 2);
        EXPECT_EQ(dir.Read("a.txt"), "foo\n");
        EXPECT_EQ(dir.Read("b.txt"), "other foo\n");
        EXPECT_EQ(dir.Read("c.txt"), dryRun ? "foo foo\n" : "bar bar\n");
        for (const char* name : {"b.txt", "c.txt"}) {
            const int after = ::open(dir(name).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            EXPECT_GE(after, 0) << "a lease is left on " << name << ": " << std::strerror(errno);
            ::close(after);
        }
    }
}

// The cause of a refused rewrite, in the user's words, goes with the notification.
TEST_F(RewriteSafetyTest, ARefusedRewriteNamesItsCause)
{
    // Each row makes one operation fail with one error number and gives the sentence expected for
    // it.
    const struct {
        FsOp op;
        int error;
        const char* cause;
    } cases[] = {
        {FsOp::Commit, ENOSPC, "The disk is full."},
        {FsOp::RewriteFile, EROFS, "The file system is read-only."},
        {FsOp::RewriteFile, ENOMEM, "There is not enough memory."},
        {FsOp::RewriteFile, EACCES, "You have no right to change the file."},
    };
    for (const auto& c : cases) {
        TestDir dir;
        dir.MakeFile("a.txt", "foo");
        ScopedFaultyFileSystem fs;
        fs->Fail(c.op, dir("a.txt"), c.error);
        RunOutcome failed;
        RunEngine(failed, dir.path(), "txt", "", true, "foo", "bar", ReplaceMode::FindAndReplace);
        EXPECT_THAT(failed.progress.causes, ElementsAre(c.cause));
        // This holds for the Commit row as well, where the rewrite was opened successfully and
        // failed only at its last step.
        EXPECT_EQ(dir.Read("a.txt"), "foo");
    }
}

// What the run could not do is counted for its closing message and the command line's status.
TEST_F(RewriteSafetyTest, TheSummaryCountsWhatWasLeftAsItWas)
{
    ScopedFaultyFileSystem fs;
    top.MakeFile("tree/b.txt", "foo");
    top.MakeFile("tree/c.txt", "foo");
    fs->Before(FsOp::ReadFile, top("tree/b.txt"), SwapForFifo(top("tree/b.txt")));
    fs->Before(FsOp::Commit, top("tree/c.txt"), AppendTo(top("tree/c.txt"), "x"));
    const ReplaceRunSummary summary = RunReplace(FooToBar(top("tree")), run.files, run.progress);
    EXPECT_EQ(summary.linksOutside, 1);
    EXPECT_EQ(summary.notRegularFiles, 1);
    EXPECT_EQ(summary.changedFiles, 1);
    EXPECT_TRUE(summary.AnythingFailed());
    EXPECT_EQ(LeftOutMessage(summary),
        "1 listed file(s) are not regular files (a pipe, socket, device or folder) and were not "
        "searched.\n"
        "1 file(s) are links to files outside the folder; nothing was replaced in them.\n"
        "1 file(s) were changed by another program during the run; they were left as they are "
        "now.");
    EXPECT_EQ(top.Read("tree/c.txt"), "foox");
    EXPECT_EQ(top.Read("outside/o.txt"), "foo outside foo");
}

// A folder moved out of the chosen one while the question before the changes is open is
// never written where it went: the work finds each folder by its name again, and the new
// folder under that name is the one replaced in.
TEST_F(RewriteSafetyTest, AFolderMovedAwayWhileTheQuestionIsOpenIsLeftAsItIs)
{
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        TestDir dir;
        dir.MakeFile("tree/sub/a.txt", "foo");
        ReplaceRequest request = FooToBar(dir("tree"));
        request.threads = threads;
        request.beforeChanges = [&](const colFiles&) {
            std::filesystem::rename(dir("tree/sub"), dir("moved"));
            dir.MakeFile("tree/sub/a.txt", "new foo");
            return true;
        };
        RunOutcome asked;
        const ReplaceRunSummary summary = RunReplace(request, asked.files, asked.progress);
        EXPECT_EQ(summary.total, 1);
        EXPECT_EQ(dir.Read("moved/a.txt"), "foo");
        EXPECT_EQ(dir.Read("tree/sub/a.txt"), "new bar");
    }
}

} // namespace
} // namespace parvane::test
