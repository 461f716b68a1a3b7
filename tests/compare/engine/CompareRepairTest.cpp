// The repair over real folder trees: copies in both directions, whole folders, failures counted
// out, and paths derived from the compared roots however they were written.

#include "compare/CompareRepair.h"
#include "FaultyFileSystem.h"
#include "TestDir.h"
#include "compare/CompareEngine.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>

namespace parvane {
namespace {

using test::FsOp;
using test::TestDir;

constexpr int64_t kOld = 1'600'000'000;
constexpr int64_t kNew = 1'700'000'000;

ComparisonRow* FindRow(std::vector<ComparisonRow>& rows, std::string_view name)
{
    for (ComparisonRow& row : rows)
        if (row.displayName == name)
            return &row;
    return nullptr;
}

struct Failure {
    std::string kind;
    std::string name;
    int number;
};

struct Outcome {
    int32_t count = 0;
    std::vector<std::string> statuses;
    std::vector<Failure> failures;
};

Outcome Repair(std::vector<ComparisonRow>& rows, const RepairRoots& roots)
{
    Outcome outcome;
    RepairHooks hooks;
    hooks.progress = [&](std::string_view text) { outcome.statuses.emplace_back(text); };
    hooks.failure = [&](const std::string& kind, const std::string& name, const FsError& error) {
        outcome.failures.push_back({kind, name, error.number()});
    };
    outcome.count = FixSelectedDifferences(rows, roots, hooks);
    return outcome;
}

class RepairTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.MakeFile("src/newer.txt", "source, newer", kNew);
        dir.MakeFile("tgt/newer.txt", "target", kOld);
        dir.MakeFile("src/older.txt", "source, older", kOld);
        dir.MakeFile("tgt/older.txt", "target, newer", kNew);
        dir.MakeFile("src/only-src.txt", "only in source", kOld);
        dir.MakeFile("tgt/only-tgt.txt", "only in target", kOld);
        dir.MakeFile("src/tree/a.txt", "a", kOld);
        dir.MakeFile("src/tree/deep/b.txt", "b", kOld);
        dir.MakeFile("tgt/back/c.txt", "c", kOld);
        dir.MakeFile("src/untouched.txt", "left alone", kNew);
        dir.MakeFile("tgt/untouched.txt", "as it was", kOld);
    }

    std::vector<ComparisonRow> Compare(const RepairRoots& roots)
    {
        CompareOptions options;
        options.showFullPath = roots.showFullPath;
        return CompareFolders(roots.sourceRoot, roots.targetRoot, options).rows;
    }

    RepairRoots Roots() const { return {dir("src"), dir("tgt"), false}; }

    TestDir dir;
};

TEST_F(RepairTest, TickedRowsAreCopiedInTheirDirectionAndThePairThenComparesEqual)
{
    std::vector<ComparisonRow> rows = Compare(Roots());
    FindRow(rows, "/newer.txt")->fixTarget = FixMark::On;
    FindRow(rows, "/older.txt")->fixSource = FixMark::On; // the older target wins
    FindRow(rows, "/only-src.txt")->fixTarget = FixMark::On;
    FindRow(rows, "/only-tgt.txt")->fixSource = FixMark::On;
    FindRow(rows, "/tree")->fixTarget = FixMark::On;
    FindRow(rows, "/back")->fixSource = FixMark::On;

    const Outcome outcome = Repair(rows, Roots());

    EXPECT_EQ(outcome.count, 6);
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_EQ(dir.Read("tgt/newer.txt"), "source, newer");
    EXPECT_EQ(dir.Read("src/older.txt"), "target, newer");
    EXPECT_EQ(dir.Read("tgt/only-src.txt"), "only in source");
    EXPECT_EQ(dir.Read("src/only-tgt.txt"), "only in target");
    EXPECT_EQ(dir.Read("tgt/tree/deep/b.txt"), "b");
    EXPECT_EQ(dir.Read("src/back/c.txt"), "c");
    EXPECT_EQ(dir.Read("tgt/untouched.txt"), "as it was");
    EXPECT_EQ(outcome.statuses.front(), "Fixing /back"); // row order, which is name order

    const ComparisonRow& fixed = *FindRow(rows, "/tree");
    EXPECT_EQ(fixed.resultIcon, IconKey::Checkmark);
    EXPECT_EQ(fixed.resultText(), "Sub-folder was not found in target folder (FIXED)");
    EXPECT_EQ(fixed.fixSource, FixMark::None);
    EXPECT_EQ(fixed.fixTarget, FixMark::None);

    // Everything repaired now compares equal; only the unticked row still differs.
    std::set<std::string> flagged;
    for (const ComparisonRow& row : Compare(Roots()))
        if (row.resultIcon != IconKey::ArrowGreenDbl)
            flagged.insert(row.displayName);
    EXPECT_EQ(flagged, std::set<std::string> {"/untouched.txt"});
}

TEST_F(RepairTest, AFailedRowStaysTickedUnmarkedAndUncountedWhileTheRunGoesOn)
{
    std::vector<ComparisonRow> rows = Compare(Roots());
    FindRow(rows, "/newer.txt")->fixTarget = FixMark::On;
    FindRow(rows, "/only-src.txt")->fixTarget = FixMark::On;
    FindRow(rows, "/tree")->fixTarget = FixMark::On;

    test::ScopedFaultyFileSystem fs;
    fs->Fail(FsOp::CopyFile, dir("tgt/newer.txt"), ENOSPC);
    fs->Fail(FsOp::CopyFolder, dir("tgt/tree"), EACCES);
    const Outcome outcome = Repair(rows, Roots());

    EXPECT_EQ(outcome.count, 1);
    ASSERT_EQ(outcome.failures.size(), 2u);
    EXPECT_EQ(outcome.failures[0].kind, "file");
    EXPECT_EQ(outcome.failures[0].name, "/newer.txt");
    EXPECT_EQ(outcome.failures[0].number, ENOSPC);
    EXPECT_EQ(outcome.failures[1].kind, "folder");
    EXPECT_EQ(outcome.failures[1].number, EACCES);

    const ComparisonRow& failed = *FindRow(rows, "/newer.txt");
    EXPECT_EQ(failed.fixTarget, FixMark::On);
    EXPECT_EQ(failed.resultIcon, IconKey::ArrowYellowDbl);
    EXPECT_EQ(failed.resultText(), "Source file is newer than target file");
    EXPECT_EQ(dir.Read("tgt/newer.txt"), "target");
    EXPECT_EQ(dir.Read("tgt/only-src.txt"), "only in source");
    EXPECT_EQ(FixedCountMessage(outcome.count), "1 files/folders have been fixed.");
}

TEST_F(RepairTest, NothingTickedCopiesNothing)
{
    std::vector<ComparisonRow> rows = Compare(Roots());
    test::ScopedFaultyFileSystem fs;
    const Outcome outcome = Repair(rows, Roots());
    EXPECT_EQ(outcome.count, 0);
    EXPECT_TRUE(outcome.statuses.empty());
    EXPECT_TRUE(fs->Calls().empty());
}

// Roots as the folder chooser gives them (with "/") and as typed or stored (without), and both
// name forms: the counterpart is always the other root joined to the path below the own root.
TEST_F(RepairTest, PathsFollowTheComparedRootsWhateverTheirTrailingSlash)
{
    struct Case {
        const char* source;
        const char* target;
        bool fullPath;
    };
    const Case cases[] = {
        {"src/", "tgt", false},
        {"src", "tgt/", false},
        {"src/", "tgt", true},
        {"src", "tgt/", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + c.target + (c.fullPath ? " full" : ""));
        TestDir fresh;
        fresh.MakeFile("src/only-src.txt", "from source");
        fresh.MakeFile("tgt/sub/only-tgt.txt", "from target");
        fresh.MakeFolder("src/sub");
        const RepairRoots roots {fresh(c.source), fresh(c.target), c.fullPath};
        std::vector<ComparisonRow> rows = Compare(roots);
        for (ComparisonRow& row : rows) {
            if (row.fixTarget == FixMark::Off)
                row.fixTarget = FixMark::On;
            else if (row.fixSource == FixMark::Off)
                row.fixSource = FixMark::On;
        }
        const Outcome outcome = Repair(rows, roots);
        EXPECT_EQ(outcome.count, 2);
        EXPECT_TRUE(outcome.failures.empty());
        EXPECT_EQ(fresh.Read("tgt/only-src.txt"), "from source");
        EXPECT_EQ(fresh.Read("src/sub/only-tgt.txt"), "from target");
    }
}

TEST_F(RepairTest, AFolderIsNeverCopiedIntoItself)
{
    // Comparing a folder with its own sub-folder offers to copy that sub-folder into itself.
    dir.MakeFile("outer/inner/x.txt", "x");
    const RepairRoots roots {dir("outer"), dir("outer/inner"), false};
    std::vector<ComparisonRow> rows = Compare(roots);
    ComparisonRow* inner = FindRow(rows, "/inner");
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(inner->fixTarget, FixMark::Off);
    inner->fixTarget = FixMark::On;

    const Outcome outcome = Repair(rows, roots);
    EXPECT_EQ(outcome.count, 0);
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].number, EINVAL);
    EXPECT_FALSE(dir.Exists("outer/inner/inner"));
}

TEST(RepairMessages, FailureTextNamesKindItemNumberAndDescription)
{
    EXPECT_EQ(
        FixFailureMessage("folder", "/docs", FsError(13, "cannot copy /a: Permission denied")),
        "There was a problem fixing folder /docs\r\nError: 13\r\n"
        "Description: cannot copy /a: Permission denied");
}

} // namespace
} // namespace parvane
