// A file met under two names is rewritten once; whatever a file's step throws, on a worker or a
// flush thread, becomes that file's row and the run goes on to its end.

#include "FaultyFileSystem.h"
#include "RecordingProgress.h"
#include "TestDir.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <new>

namespace parvane::test {
namespace {

using testing::ElementsAre;
namespace fs = std::filesystem;

std::string SameFileText(const std::string& first)
{
    return kSameFileText + first + kSameFileTail;
}

// "foo foo" under two hard-linked names (and, with a link, under a third), between files of its
// own.
void MakeNames(TestDir& dir, bool withLink)
{
    dir.MakeFile("a.txt", "foo one");
    dir.MakeFile("h1.txt", "foo foo");
    fs::create_hard_link(dir("h1.txt"), dir("h2.txt"));
    if (withLink)
        fs::create_symlink("h1.txt", dir("l.txt"));
    dir.MakeFile("z.txt", "foo");
}

// Counted under its first name too, so that Find Only's total is what a replace would ask
// about.
TEST(SameFileTest, AFileWithSeveralNamesIsCountedAndRewrittenOnceUnderTheFirst)
{
    for (const ReplaceMode mode : {ReplaceMode::FindOnly, ReplaceMode::FindAndReplace}) {
        const bool replacing = mode == ReplaceMode::FindAndReplace;
        for (const unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(std::to_string(threads) + (replacing ? " replacing" : " counting"));
            TestDir dir;
            MakeNames(dir, true);
            RunOutcome run;
            RunEngine(run, dir.path(), "txt", "", true, "foo", "foofoo", mode,
                EngineOptions {threads, false});
            const std::string done = replacing ? " matches replaced" : " matches found";
            EXPECT_THAT(run.progress.results,
                ElementsAre("1" + done, "2" + done, SameFileText(dir("h1.txt")),
                    SameFileText(dir("h1.txt")), "1" + done));
            EXPECT_EQ(run.progress.outcomes[2], FileOutcome::SameFile);
            const std::string h1 = replacing ? "foofoo foofoo" : "foo foo";
            EXPECT_EQ(dir.Read("h1.txt"), h1);
            EXPECT_EQ(dir.Read("h2.txt"), h1);
            EXPECT_EQ(run.total, 4);
            EXPECT_EQ(run.files.Item(3).Replacements(), 0);
        }
    }
}

// Not an error of the file system, nor of the standard library: nothing the step expects.
struct Unexpected { };

TEST(StepFailureTest, WhatAStepThrowsBecomesItsRow)
{
    const struct {
        const char* name;
        FsOp op;
        std::function<void()> fault;
        const char* row; // of h1.txt
    } cases[] = {
        {"a worker, before the rewrite", FsOp::RewriteFile, [] { throw Unexpected {}; },
            "2 matches found, but the file could not be rewritten; nothing was replaced"},
        {"a flush thread", FsOp::Commit, [] { throw Unexpected {}; },
            "2 matches found, but the file could not be rewritten; nothing was replaced"},
        {"an allocation, flushing", FsOp::Commit, [] { throw std::bad_alloc {}; },
            "2 matches found, but the file could not be rewritten; nothing was replaced"},
        {"an allocation, reading", FsOp::ReadFile, [] { throw std::bad_alloc {}; },
            "Could not read the file: not enough memory to read it"},
    };
    for (const auto& c : cases) {
        for (const unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            TestDir tree;
            MakeNames(tree, false);
            ScopedFaultyFileSystem faults;
            faults->Before(c.op, tree("h1.txt"), c.fault);
            RunOutcome run;
            RunEngine(run, tree.path(), "txt", "", true, "foo", "bar", ReplaceMode::FindAndReplace,
                EngineOptions {threads, false});
            ASSERT_EQ(run.progress.results.size(), 4u);
            EXPECT_EQ(run.progress.results[1], c.row);
            EXPECT_EQ(run.progress.results[0], "1 matches replaced");
            EXPECT_EQ(run.progress.results[3], "1 matches replaced");
            EXPECT_EQ(tree.Read("a.txt"), "bar one");
            EXPECT_EQ(tree.Read("z.txt"), "bar");
            EXPECT_EQ(run.progress.results[2], SameFileText(tree("h1.txt")));
            EXPECT_EQ(tree.Read("h1.txt"), "foo foo");
            EXPECT_THAT(run.progress.causes, testing::SizeIs(c.op == FsOp::ReadFile ? 0 : 1));
            EXPECT_EQ(run.progress.events.back(),
                "status " + std::to_string(run.total) + " total matches were replaced");
            for (const auto& entry : fs::directory_iterator(tree.path()))
                EXPECT_THAT(entry.path().filename().string(), testing::EndsWith(".txt"));
        }
    }
}

// A file the pattern cannot be run over (its matcher runs out of room) was read: its row says
// what happened, the files around it are searched, and nothing is written.
TEST(StepFailureTest, APatternTooComplexForAFileIsToldSo)
{
    for (const ReplaceMode mode : {ReplaceMode::FindOnly, ReplaceMode::FindAndReplace}) {
        const bool replacing = mode == ReplaceMode::FindAndReplace;
        SCOPED_TRACE(replacing ? "replacing" : "counting");
        TestDir dir;
        dir.MakeFile("a.txt", "aafoo");
        const std::string heavy = std::string(1000000, 'a') + "foo\n";
        dir.MakeFile("b.txt", heavy);
        dir.MakeFile("c.txt", "afoo");
        RunOutcome run;
        EngineOptions options;
        options.regex = true;
        RunEngine(run, dir.path(), "txt", "", true, "(a|aa)+foo", "x", mode, options);
        const std::string done = replacing ? " matches replaced" : " matches found";
        const std::string tooComplex
            = "The phrase is too complex to search this file (the pattern's matcher ran out of "
              "room)";
        EXPECT_THAT(run.progress.results,
            ElementsAre("1" + done, replacing ? tooComplex + "; nothing was replaced" : tooComplex,
                "1" + done));
        EXPECT_EQ(run.progress.outcomes[1], FileOutcome::Unreadable);
        EXPECT_EQ(dir.Read("b.txt"), heavy);
        EXPECT_EQ(run.total, 2);
    }
}

} // namespace
} // namespace parvane::test
