// The plan of a repair: its items and totals for new files, older and newer files overwritten
// and folders made, on either side; a file system with too little room; nothing written.

#include "compare/ComparePlan.h"
#include "CompareTestTree.h"
#include "FaultyFileSystem.h"
#include "ScopedServices.h"
#include "common/ForwardingFileSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace parvane::test {
namespace {

using ::testing::ElementsAre;

// The two dates lie 100 million seconds apart, so which file is newer is never in doubt.
constexpr int64_t kOld = 1'600'000'000;
constexpr int64_t kNew = 1'700'000'000;

// Turns each item into "action path bytes" and keeps the plan's order, so the tests check the
// order as well.
std::vector<std::string> ItemLines(const FixPlan& plan)
{
    std::vector<std::string> lines;
    for (const PlanItem& item : plan.items)
        lines.push_back(std::string(PlanActionText(item.action)) + " " + item.path + " "
            + std::to_string(item.bytes));
    return lines;
}

// The file lengths are what the totals are made of. Into the target go 5 + 3 + 6 + 2 + 3 = 19
// bytes, into the source 4 + 13 + 6 = 23.
struct PlanTrees : TwoTrees {
    PlanTrees()
    {
        Make("src/new.txt", "12345", kOld);
        Make("src/older.txt", "source", kNew); // the target's copy is older
        Make("tgt/older.txt", "target", kOld);
        Make("src/newer.txt", "src", kOld); // the target's copy is NEWER
        Make("tgt/newer.txt", "target, newer", kNew);
        Make("src/tree/a.txt", "aa", kOld);
        Make("src/tree/deep/b.txt", "bbb", kOld);
        Make("tgt/back/c.txt", "cccc", kOld);
    }

    // Compares the trees and ticks each row that offers a repair into the chosen side. Marks that
    // are None stay so, since those rows have nothing to copy that way.
    std::vector<ComparisonRow> Ticked(bool intoSource) const
    {
        std::vector<ComparisonRow> rows = CompareFolders(source, target, {}).rows;
        for (ComparisonRow& row : rows) {
            FixMark& mark = intoSource ? row.fixSource : row.fixTarget;
            if (mark == FixMark::Off)
                mark = FixMark::On;
        }
        return rows;
    }

    // The last member is showFullPath: off, as in the comparison's default options used by Ticked.
    RepairRoots Roots() const { return {source, target, false}; }
};

// A folder's item comes before the items inside it, because the folder must exist before files can
// be copied there.
TEST(ComparePlan, ListsEveryCopyAndFolderWithTheTotalsOfTheSideThatReceivesThem)
{
    PlanTrees t;
    ScopedFaultyFileSystem fs; // to see that nothing is written
    const FixPlan plan = PlanFix(t.Ticked(false), t.Roots());
    EXPECT_THAT(ItemLines(plan),
        ElementsAre("copy " + t.dir("tgt/new.txt") + " 5",
            "overwrite-newer " + t.dir("tgt/newer.txt") + " 3",
            "overwrite " + t.dir("tgt/older.txt") + " 6", "mkdir " + t.dir("tgt/tree") + " 0",
            "copy " + t.dir("tgt/tree/a.txt") + " 2", "mkdir " + t.dir("tgt/tree/deep") + " 0",
            "copy " + t.dir("tgt/tree/deep/b.txt") + " 3"));
    // Copies counts the files that are new on the target, overwrites those that replace one. The
    // newer file is counted in both overwrites and newerOverwrites, so the text below speaks of 3
    // + 2 = 5 files.
    EXPECT_EQ(plan.target.copies, 3);
    EXPECT_EQ(plan.target.overwrites, 2);
    EXPECT_EQ(plan.target.newerOverwrites, 1);
    EXPECT_EQ(plan.target.folders, 2);
    EXPECT_EQ(plan.target.bytes, 19);
    EXPECT_TRUE(plan.target.freeBytes.has_value());
    EXPECT_FALSE(plan.source.HasWork());
    // Free space is filled in for the side that receives something; the other side has no value.
    EXPECT_FALSE(plan.source.freeBytes.has_value());
    EXPECT_TRUE(plan.OverwritesNewer());
    EXPECT_TRUE(plan.EnoughSpace());
    EXPECT_TRUE(plan.problems.empty());
    // The comparison inside Ticked ran on this file system too, so its calls are checked along
    // with the plan's.
    for (const FaultyFileSystem::Call& call : fs->Calls())
        EXPECT_TRUE(call.op == FsOp::GetInfo || call.op == FsOp::ListFolder) << call.path;
    EXPECT_THAT(PlanSideText(plan.target),
        ::testing::StartsWith("5 files to copy (2 over an existing file, 1 of them NEWER), 2 "
                              "folders to create, 19 bytes in all; "));

    // The other way the newer file is the source's own, overwritten by the older target.
    const FixPlan back = PlanFix(t.Ticked(true), t.Roots());
    // The roles swap: older.txt is now the risky one, as the source's copy is the newer, while
    // newer.txt becomes a plain overwrite of 13 bytes.
    EXPECT_THAT(ItemLines(back),
        ElementsAre("mkdir " + t.dir("src/back") + " 0", "copy " + t.dir("src/back/c.txt") + " 4",
            "overwrite " + t.dir("src/newer.txt") + " 13",
            "overwrite-newer " + t.dir("src/older.txt") + " 6"));
    EXPECT_EQ(back.source.newerOverwrites, 1);
}

// A file system with only so many bytes left.
class NearlyFull : public ForwardingFileSystem {
public:
    explicit NearlyFull(uint64_t free)
        : free_(free)
    { }
    // The path is ignored, so both sides report the same room. Other calls go through the base
    // class.
    uint64_t FreeBytes(const std::string&) override { return free_; }

private:
    uint64_t free_;
};

TEST(ComparePlan, TooLittleRoomIsSaid)
{
    PlanTrees t;
    // The plan needs 19 bytes: exactly 19 free is enough, and 18 is one short.
    for (const uint64_t free : {uint64_t {19}, uint64_t {18}}) {
        SCOPED_TRACE(free);
        ScopedFake<NearlyFull, FileSystem> fs(SetFileSystem, free);
        const FixPlan plan = PlanFix(t.Ticked(false), t.Roots());
        EXPECT_EQ(plan.EnoughSpace(), free >= 19);
        if (free < 19) {
            EXPECT_EQ(NotEnoughSpaceText(plan.target),
                "Not enough free space on " + t.target + ": 19 bytes to write, 18 bytes free.");
        }
    }
}

TEST(ComparePlan, WhatCannotBeReadIsAProblemAndThePlanGoesOn)
{
    PlanTrees t;
    // The rows are made before the faults are set, so the comparison still sees complete trees.
    const std::vector<ComparisonRow> rows = t.Ticked(false);
    ScopedFaultyFileSystem fs; // from the comparison to the plan, two things became unreadable
    fs->Fail(FsOp::GetInfo, t.dir("src/new.txt"), EACCES);
    fs->Fail(FsOp::ListFolder, t.dir("src/tree/deep"), EIO);
    const FixPlan plan = PlanFix(rows, t.Roots());
    // The undisturbed plan has seven items. Two faults cost it one item, but both are reported.
    EXPECT_EQ(plan.items.size(), 6u);
    ASSERT_EQ(plan.problems.size(), 2u);
    // Problems follow the order of the rows, "/new.txt" before "/tree".
    EXPECT_THAT(plan.problems[0], ::testing::HasSubstr("src/new.txt"));
    EXPECT_THAT(plan.problems[1], ::testing::HasSubstr("src/tree/deep"));
}

} // namespace
} // namespace parvane::test
