// How the walks go: what they list, their progress texts and yields, stopping, and the rows of
// folders and files that cannot be read.

#include "CompareTestTree.h"
#include "FaultyFileSystem.h"

#include <cerrno>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace parvane::test {
namespace {

using ::testing::ElementsAre;

// Builds small source and target trees on disk, runs CompareFolders over them and checks the rows
// together with what the walk did on the way. TwoTrees supplies the folders, and RunHooks lets a
// test read the progress texts or request a stop from inside one. Where listings are counted or
// reads must fail, a ScopedFaultyFileSystem is installed after the tree is made, so the set-up
// stays out of its calls and faults. Expected rows are RowLine texts in sorted order, so a changed
// message, icon or fix mark shows as a list difference.
TEST(CompareWalk, ListsEachFolderOfBothTreesOnceAndNothingElse)
{
    TwoTrees t;
    t.Make("src/a/1.txt");
    t.Make("src/a/2.txt");
    t.Make("src/b/3.txt");
    t.Make("tgt/a/1.txt");
    t.Make("tgt/c/4.txt");
    t.Make("tgt/c/d/5.txt");
    for (const unsigned threads : {1u, 8u}) {
        SCOPED_TRACE(threads);
        ScopedFaultyFileSystem fs;
        // The last two flags, the folder rules, are off, so the target-only folder c is walked
        // down to c/d instead of ending in one row of its own.
        CompareOptions options = FlagOptions("1111100");
        options.threads = threads;
        CompareFolders(t.source, t.target, options);

        std::vector<std::string> listed;
        for (const FaultyFileSystem::Call& call : fs->Calls()) {
            // With readable trees the listings alone must be enough: a GetInfo for a single file
            // would show up here as another kind of call.
            EXPECT_EQ(call.op, FsOp::ListFolder) << call.path;
            listed.push_back(call.path);
        }
        // b has no target folder and c no source folder: neither counterpart is listed. One
        // thread lists in the walks' order; several list each folder once all the same.
        const std::vector<std::string> inWalkOrder {t.source, t.target, t.dir("src/a"),
            t.dir("tgt/a"), t.dir("src/b"), t.dir("tgt/c"), t.dir("tgt/c/d")};
        if (threads == 1)
            EXPECT_EQ(listed, inWalkOrder);
        else
            EXPECT_THAT(listed, ::testing::UnorderedElementsAreArray(inWalkOrder));
    }
}

TEST(CompareWalk, ProgressForEveryEntryAndAYieldAfterEachExcludedOrNot)
{
    TwoTrees t;
    t.Make("src/a.txt");
    t.Make("src/excl.bak");
    t.Make("src/sub/b.txt");
    t.Make("tgt/c.txt");
    t.Make("tgt/sub/");
    std::vector<std::string> progress;
    RunHooks hooks;
    hooks.progress = [&](std::string_view text) { progress.emplace_back(text); };
    CompareOptions options;
    options.extensionList = "bak";
    const CompareResult result = CompareFolders(t.source, t.target, options, hooks);

    EXPECT_FALSE(result.cancelled);
    // The source tree comes first and a folder's own text precedes those of its contents. excl.bak
    // gives no text, and the closing empty one clears the display.
    EXPECT_THAT(progress,
        ElementsAre("Checking " + t.dir("src/a.txt"), "Checking " + t.dir("src/sub"),
            "Checking " + t.dir("src/sub/b.txt"), "Checking " + t.dir("tgt/c.txt"),
            "Checking " + t.dir("tgt/sub"), ""));
}

TEST(CompareWalk, AStopEndsTheWalkAfterTheCurrentEntryWithSortedRows)
{
    TwoTrees t;
    t.Make("src/z.txt");
    t.Make("src/a/1.txt");
    t.Make("src/a/2.txt");
    t.Make("tgt/only.txt");
    std::stop_source stop;
    int entries = 0;
    std::string lastProgress = "unset";
    RunHooks hooks;
    hooks.stop = stop.get_token();
    hooks.progress = [&](std::string_view text) {
        lastProgress = text;
        // The empty closing text is kept out of the count, so entries holds only items the walk
        // took up.
        if (!text.empty() && ++entries == 2)
            stop.request_stop(); // while the second entry is in hand
    };
    const CompareResult result = CompareFolders(t.source, t.target, {}, hooks);

    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(entries, 2);
    EXPECT_EQ(lastProgress, "");
    // tgt/only.txt has no row because the stop came before the target's turn. The two rows already
    // made are still sorted by name.
    EXPECT_THAT(RowLines(result.rows),
        ElementsAre("FolderOpen|/a|ArrowRedR|Sub-folder was not found in target folder|None|Off",
            "File|/z.txt|ArrowRedR|Source file was not found in target folder|None|Off"));
}

TEST(CompareWalk, UnreadableItemsGetARowAndTheWalkGoesOn)
{
    TwoTrees t;
    for (const char* path : {"src/bad.txt", "tgt/bad.txt", "src/locked/a.txt", "tgt/locked/a.txt",
             "tgt/locked/b.txt", "src/tbad.txt", "tgt/tbad.txt", "src/tlock/a.txt",
             "tgt/tlock/a.txt", "tgt/tonly/c.txt", "src/zz.txt", "tgt/zz.txt"})
        t.Make(path);
    // This one needs no injected fault: the link leads nowhere, so reading its properties fails
    // with ENOENT by itself.
    std::filesystem::create_symlink(t.dir("nowhere"), t.dir("src/dangling"));
    ScopedFaultyFileSystem fs;
    fs->Fail(FsOp::GetInfo, t.dir("src/bad.txt"), EIO);
    fs->Fail(FsOp::GetInfo, t.dir("tgt/tbad.txt"), EIO);
    fs->Fail(FsOp::ListFolder, t.dir("src/locked"), EACCES);
    fs->Fail(FsOp::ListFolder, t.dir("tgt/tlock"), EACCES);
    fs->Fail(FsOp::ListFolder, t.dir("tgt/tonly"), EACCES);
    // The seventh flag is 0, so tgt/tonly is walked instead of being reported as missing from the
    // source, and its failing listing is reached.
    const CompareResult result = CompareFolders(t.source, t.target, FlagOptions("1111110"));

    EXPECT_THAT(RowLines(result.rows),
        ElementsAre("File|/bad.txt|ArrowYellowDbl|Could not read this file's properties: "
                    "Input/output error|None|None",
            "File|/dangling|ArrowYellowDbl|Could not read this file's properties: No such file or "
            "directory|None|None",
            "FolderOpen|/locked|ArrowYellowDbl|Could not read this folder: Permission "
            "denied|None|None",
            "File|/tbad.txt|ArrowYellowDbl|Could not read the target file's properties: "
            "Input/output error|None|None",
            "FolderOpen|/tlock|ArrowYellowDbl|Could not read the target folder: Permission "
            "denied|None|None",
            "FolderOpen|/tonly|ArrowYellowDbl|Could not read this folder: Permission "
            "denied|None|None",
            "File|/zz.txt|ArrowGreenDbl||None|None"));
    // Rows 5 and 4 are /tonly and /tlock. Both failed in the target, but /tlock also exists in the
    // source and is a source-side row, so targetSide tells whose item the row is, not where the
    // error arose.
    const ComparisonRow& tonly = result.rows[5];
    EXPECT_TRUE(tonly.targetSide);
    EXPECT_EQ(tonly.errorNumber, EACCES);
    EXPECT_FALSE(result.rows[4].targetSide);
}

TEST(CompareWalk, UnreadableRootIsNamedByItsPath)
{
    for (const bool sourceFails : {true, false}) {
        TwoTrees t;
        t.Make("src/a.txt");
        t.Make("tgt/b.txt");
        ScopedFaultyFileSystem fs;
        const std::string& failing = sourceFails ? t.source : t.target;
        fs->Fail(FsOp::ListFolder, failing, EACCES);
        const CompareResult result = CompareFolders(t.source, t.target, {});
        // The failed root gives the one row there is: the file in the readable root is not
        // reported as missing from the other side.
        EXPECT_THAT(RowLines(result.rows),
            ElementsAre("FolderOpen|" + failing
                + "|ArrowYellowDbl|Could not read this folder: Permission "
                  "denied|None|None"))
            << (sourceFails ? "source" : "target");
    }
}

} // namespace
} // namespace parvane::test
