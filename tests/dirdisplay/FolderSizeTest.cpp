// The shared folder size: what it adds up, what it leaves out, and what it says it could not
// read.

#include "common/FolderSize.h"
#include "FaultyFileSystem.h"
#include "TestDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace parvane::test {
namespace {

// Sums real trees with SumFolderSize and checks the total, its complete flag, the messages for
// what could not be read and the folders reported through the progress hook. Links to files count
// with the size of their target, while links to folders are neither entered nor reported. Failures
// and stops do not throw: they come back in the result, so a caller has to look at complete before
// it relies on the bytes.
TEST(FolderSize, AddsEveryFileBelowWithoutFollowingLinks)
{
    TestDir dir;
    dir.MakeFile("a", "12345");
    dir.MakeFile("x/b", "123");
    dir.MakeFile("x/y/c", "1");
    TestDir outside;
    outside.MakeFile("big", std::string(100, 'x'));
    std::filesystem::create_directory_symlink(outside.path(), dir("x/away"));
    std::filesystem::create_symlink(dir("a"), dir("x/a-again"));

    std::vector<std::string> reported;
    RunHooks hooks;
    hooks.progress = [&](std::string_view folder) { reported.emplace_back(folder); };
    const FolderSizeResult result = SumFolderSize(dir.path(), hooks);
    EXPECT_EQ(result.total.bytes, 5 + 3 + 1 + 5); // a link to a file counts as that file
    EXPECT_TRUE(result.total.complete);
    EXPECT_TRUE(result.unreadable.empty());
    EXPECT_THAT(reported, ::testing::ElementsAre(dir.path(), dir("x"), dir("x/y")));
}

TEST(FolderSize, WhatCannotBeReadLeavesTheTotalIncomplete)
{
    TestDir dir;
    dir.MakeFile("a", "12345");
    dir.MakeFile("locked/b", "123");
    std::filesystem::create_symlink(dir("gone"), dir("dangling"));
    ScopedFaultyFileSystem fs;
    fs->Fail(FsOp::ListFolder, dir("locked"), EACCES);
    const FolderSizeResult result = SumFolderSize(dir.path());
    // Only the file a is counted. The 3 bytes in locked and the dangling link are missing from the
    // sum, and either one alone makes it incomplete.
    EXPECT_EQ(result.total.bytes, 5);
    EXPECT_FALSE(result.total.complete);
    EXPECT_THAT(result.unreadable,
        ::testing::ElementsAre(
            "cannot read the properties of " + dir("dangling") + ": No such file or directory",
            "cannot open folder " + dir("locked") + ": Permission denied"));

    std::stop_source stop;
    // The stop is asked before the call, so even a run that has met no error must give an
    // incomplete total.
    stop.request_stop();
    RunHooks hooks;
    hooks.stop = stop.get_token();
    const FolderSizeResult stopped = SumFolderSize(dir.path(), hooks);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_FALSE(stopped.total.complete);
}

} // namespace
} // namespace parvane::test
