// The comparison of contents and the time tolerance: which row a pair of files gets for each
// combination of bytes, dates and options; files that cannot be read or change during the
// reading; the options as the settings keep them.

#include "compare/CompareContent.h"
#include "CompareTestTree.h"
#include "FaultyFileSystem.h"
#include "TestEnvironment.h"
#include "common/Settings.h"
#include "compare/CompareRequest.h"

#include <cerrno>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace parvane::test {
namespace {

using ::testing::ElementsAre;

// Whole seconds. The row table dates the target with this and the source with this plus
// sourceAhead, so a negative sourceAhead makes the target the newer file.
constexpr int64_t kBase = 1'600'000'000;
// The tail of an expected row: icon, text and the two marks. The row test puts "File|/a.txt|" in
// front of it.
constexpr const char* kSourceNewer = "ArrowYellowDbl|Source file is newer than target file|Off|Off";
constexpr const char* kTargetNewer = "ArrowYellowDbl|Target file is newer than source file|Off|Off";
// The text between the bars is empty, and None on both marks means that the row offers no repair.
constexpr const char* kSame = "ArrowGreenDbl||None|None";

// A short form of CompareOptions for the table below. Members are filled in order and the rest
// keep their defaults, so {false, 2} sets just the tolerance and {} leaves everything off.
struct Options {
    bool content = false;
    int64_t tolerance = 0;
    bool hourShift = false;
};

TEST(CompareContent, BytesDatesAndOptionsDecideTheRow)
{
    // "same" and "diff" are both four bytes long, so without the content option they pass as equal
    // when the dates agree. The limits are tested from both sides: -3602 with tolerance 2 and the
    // hour shift is 2 seconds from a whole hour and counts as equal, while 3603 is 3 seconds away
    // and does not.
    const struct {
        const char* source; // the bytes on each side
        const char* target;
        int64_t sourceAhead; // seconds the source's time is later than the target's
        Options options;
        const char* row; // icon, text and marks
    } cases[] = {
        // The defaults are the rules as they always were: dates, then sizes.
        {"same", "same", 0, {}, kSame},
        {"same", "same", 1, {}, kSourceNewer},
        {"same", "diff", 0, {}, kSame},
        {"same", "same", 3600, {}, kSourceNewer},
        // Contents decide at equal sizes, whatever the dates say.
        {"same", "same", 0, {true}, kSame},
        {"same", "same", 1, {true}, "ArrowGreenDbl|Same content, different dates|None|None"},
        {"same", "same", -3600, {true}, "ArrowGreenDbl|Same content, different dates|None|None"},
        {"same", "diff", 0, {true},
            "ArrowYellowDbl|Source and target files have different content|Off|Off"},
        {"same", "diff", 3600, {true},
            "ArrowYellowDbl|Source and target files have different content|Off|Off"},
        {"", "", 5, {true}, "ArrowGreenDbl|Same content, different dates|None|None"},
        // Different sizes follow the rules as before.
        {"same", "longer", 0, {true},
            "ArrowYellowDbl|Source and target files are different size|Off|Off"},
        {"same", "longer", 7, {true}, kSourceNewer},
        // The tolerance: so many seconds apart or closer count as equal.
        {"same", "same", 1, {false, 2}, kSame},
        {"same", "same", 2, {false, 2}, kSame},
        {"same", "same", 3, {false, 2}, kSourceNewer},
        {"same", "same", -3, {false, 2}, kTargetNewer},
        {"same", "same", 2, {true, 2}, kSame},
        // One-hour shifts, exactly or within the tolerance.
        {"same", "same", 3600, {false, 0, true}, kSame},
        {"same", "same", -3600, {false, 0, true}, kSame},
        {"same", "same", 3601, {false, 0, true}, kSourceNewer},
        {"same", "same", -3602, {false, 2, true}, kSame},
        {"same", "same", 3603, {false, 2, true}, kSourceNewer},
        {"same", "same", 3600, {true, 0, true}, kSame},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + "/" + c.target + " " + std::to_string(c.sourceAhead)
            + (c.options.content ? " content" : "") + " tol " + std::to_string(c.options.tolerance)
            + (c.options.hourShift ? " shift" : ""));
        // New trees for each case, so that no file or date from the case before can affect the
        // row.
        TwoTrees t;
        t.Make("src/a.txt", c.source, kBase + c.sourceAhead);
        t.Make("tgt/a.txt", c.target, kBase);
        CompareOptions options;
        options.compareContents = c.options.content;
        options.timeToleranceSeconds = c.options.tolerance;
        options.ignoreHourShift = c.options.hourShift;
        // One file on each side must give exactly one row, so a surplus row fails the case too.
        EXPECT_THAT(t.Compare(options), ElementsAre(std::string("File|/a.txt|") + c.row));
    }
}

// The first three pairs each meet a different trouble and get None marks, because a pair whose
// contents are unknown must not be offered for repair. The fourth is an ordinary difference that
// comes after them and shows that the run went on.
TEST(CompareContent, AFileThatCannotBeReadOrChangesGetsItsRowAndTheRunGoesOn)
{
    TwoTrees t;
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) {
        t.Make(std::string("src/") + name, "same", kBase);
        t.Make(std::string("tgt/") + name, "same", kBase);
    }
    // Same length and same date as the source's copy, so only reading the bytes can tell them
    // apart.
    t.Make("tgt/d.txt", "diff", kBase);
    ScopedFaultyFileSystem fs;
    fs->Fail(FsOp::ReadFile, t.dir("tgt/a.txt"), EIO);
    fs->Fail(FsOp::ReadFile, t.dir("src/b.txt"), EACCES);
    // The append happens when the read is due, after the folder walk has already found the file
    // with its four bytes.
    fs->Before(FsOp::ReadFile, t.dir("src/c.txt"), AppendTo(t.dir("src/c.txt"), "more"));
    CompareOptions options;
    options.compareContents = true;
    // Rows must come out with the same texts and in the same order whether one thread or four do
    // the reading.
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        options.threads = threads;
        EXPECT_THAT(t.Compare(options),
            ElementsAre("File|/a.txt|ArrowYellowDbl|Could not read the target file: "
                        "Input/output error|None|None",
                "File|/b.txt|ArrowYellowDbl|Could not read the source file: Permission "
                "denied|None|None",
                "File|/c.txt|ArrowYellowDbl|The file changed during the comparison: compare "
                "again|None|None",
                "File|/d.txt|ArrowYellowDbl|Source and target files have different "
                "content|Off|Off"));
        // The round has left src/c.txt at eight bytes, which would give the next round a plain
        // difference in size. The file is put back with its date and the append is staged again.
        t.Make("src/c.txt", "same", kBase);
        fs->Before(FsOp::ReadFile, t.dir("src/c.txt"), AppendTo(t.dir("src/c.txt"), "more"));
    }
}

// Both sides count towards the total: 2 x 1,500 + 2 x 2 = 3,004. The second pair differs from its
// first byte on, yet the count still ends at the full total.
TEST(CompareContent, ProgressCountsTheBytesOfEveryPair)
{
    TwoTrees t;
    t.Make("src/a.txt", std::string(1500, 'a'), kBase);
    t.Make("tgt/a.txt", std::string(1500, 'a'), kBase);
    t.Make("src/b.txt", "xy", kBase);
    t.Make("tgt/b.txt", "yx", kBase);
    CompareOptions options;
    options.compareContents = true;
    for (const unsigned threads : {1u, 3u}) {
        options.threads = threads;
        std::vector<std::string> contents;
        RunHooks hooks;
        // Progress texts of other phases are dropped, so the expectation covers the content phase
        // alone.
        hooks.progress = [&](std::string_view text) {
            if (text.starts_with("Comparing"))
                contents.emplace_back(text);
        };
        CompareFolders(t.source, t.target, options, hooks);
        EXPECT_THAT(contents,
            ElementsAre("Comparing contents: 0 of 3,004 bytes",
                "Comparing contents: 3,000 of 3,004 bytes",
                "Comparing contents: 3,004 of 3,004 bytes"));
    }
}

TEST(CompareContent, TheOptionsAreKeptInTheSettings)
{
    // Settings stored earlier would hide the default, which is read next.
    ClearSettings();
    EXPECT_FALSE(CompareRequest::FromSettings().options.compareContents);
    SaveCompareContents(true);
    SaveTimeTolerance(2);
    SaveIgnoreHourShift(true);
    const CompareOptions options = CompareRequest::FromSettings().options;
    EXPECT_TRUE(options.compareContents);
    EXPECT_EQ(options.timeToleranceSeconds, 2);
    EXPECT_TRUE(options.ignoreHourShift);
    // The tolerance is stored as text, so a value such as "2.5" can stand there and has to be
    // handled when it is read.
    EXPECT_EQ(ReadSetting(QStringLiteral("Compare"), QStringLiteral("TimeTolerance"), QString()),
        QStringLiteral("2"));
    // A stored text that is no whole number of seconds counts as no tolerance.
    WriteSetting(QStringLiteral("Compare"), QStringLiteral("TimeTolerance"), QStringLiteral("2.5"));
    // The whole text is rejected; it is not cut down to 2.
    EXPECT_EQ(CompareRequest::FromSettings().options.timeToleranceSeconds, 0);
    // One day, 24 x 3,600 seconds, is the largest tolerance accepted. Beyond either end the parser
    // returns no value.
    EXPECT_EQ(ParseTimeTolerance("86400"), 86400);
    EXPECT_EQ(ParseTimeTolerance("86401"), std::nullopt);
    EXPECT_EQ(ParseTimeTolerance("-1"), std::nullopt);
    ClearSettings();
}

} // namespace
} // namespace parvane::test
