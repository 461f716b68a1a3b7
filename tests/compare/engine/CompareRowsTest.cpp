// The rows of a comparison: every row kind, the flag rules and their order, display names, the
// final sort, counterpart paths and links.

#include "CompareTestTree.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace parvane::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Lays out small source and target trees on disk, compares them and checks the rows in their final
// order. Many tests read a row as one string: kind icon, name, result icon, result text and two
// closing fields. Those two are None and Off for an item only in the source, Off and None for one
// only in the target, both Off for differing files and both None for a match. The table-driven
// cases switch rules off through a string of flags, while later tests call CompareFolders with
// chosen root texts or add symbolic links. A tree has to be complete before the compare call.
TEST(CompareRows, EveryRowKindWithAllFlagsOn)
{
    TwoTrees t;
    t.Make("src/same.txt", "abc", 1000);
    t.Make("tgt/same.txt", "abc", 1000);
    t.Make("src/newer.txt", "abc", 2000);
    t.Make("tgt/newer.txt", "abc", 1000);
    t.Make("src/older.txt", "abc", 1000);
    t.Make("tgt/older.txt", "abc", 2000);
    t.Make("src/size.txt", "abc", 1000);
    t.Make("tgt/size.txt", "abcd", 1000);
    t.Make("src/onlysrc.txt");
    t.Make("tgt/onlytgt.txt");
    t.Make("src/sub/in.txt");
    t.Make("tgt/sub/in.txt");
    // srcdir and tgtdir exist on one side only, so each gives a single folder row, and f.txt and
    // g.txt get none of their own.
    t.Make("src/srcdir/f.txt");
    t.Make("tgt/tgtdir/g.txt");

    EXPECT_THAT(t.Compare(),
        ElementsAre("File|/newer.txt|ArrowYellowDbl|Source file is newer than target file|Off|Off",
            "File|/older.txt|ArrowYellowDbl|Target file is newer than source file|Off|Off",
            "File|/onlysrc.txt|ArrowRedR|Source file was not found in target folder|None|Off",
            "File|/onlytgt.txt|ArrowRedL|Target file was not found in source folder|Off|None",
            "File|/same.txt|ArrowGreenDbl||None|None",
            "File|/size.txt|ArrowYellowDbl|Source and target files are different size|Off|Off",
            "FolderOpen|/srcdir|ArrowRedR|Sub-folder was not found in target folder|None|Off",
            "FolderOpen|/sub|ArrowGreenDbl||None|None", "File|/sub/in.txt|ArrowGreenDbl||None|None",
            "FolderOpen|/tgtdir|ArrowRedL|Sub-folder was not found in source folder|Off|None"));
}

// The arguments of one Make call. The path starts with src/ or tgt/ to choose the tree, and a path
// that ends in a slash makes a folder without files. The length of bytes is what the size rule
// sees: "abc" against "abcd" is 3 against 4.
struct Item {
    const char* path;
    const char* bytes;
    int64_t mtime;
};

struct FlagCase {
    const char* name;
    std::vector<Item> items;
    // One character for each rule, 1 for on and 0 for off, in this order: source file missing in
    // target, target file missing in source, source newer, target newer, size differs, source
    // folder missing in target, target folder missing in source. So "1101111" turns off only the
    // source-newer rule.
    const char* flags;
    bool subfolders;
    // Compared as a whole vector, so the order of the rows counts as well as their text.
    std::vector<std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FlagCase; without it a failure would print the raw bytes of the struct.
void PrintTo(const FlagCase& c, std::ostream* os)
{
    *os << c.name;
}

// Time is judged before size, and a rule that is off lets the next one decide: with target newer
// off, 1000 against 2000 is passed over and 3 against 4 bytes gives the size row. The sides are
// not symmetric. A source-only item whose rule is off still gets a green row, but a target-only
// one gets no row at all, though files below such a folder are still reported under their own
// rule.
const FlagCase kFlagCases[] = {
    {"NewerAndResizedIsNewerOnly", {{"src/a.txt", "abc", 2000}, {"tgt/a.txt", "abcdef", 1000}},
        "1111111", true,
        {"File|/a.txt|ArrowYellowDbl|Source file is newer than target file|Off|Off"}},
    {"SourceNewerWithItsRuleOffIsGreen", {{"src/a.txt", "abc", 2000}, {"tgt/a.txt", "abc", 1000}},
        "1101111", true, {"File|/a.txt|ArrowGreenDbl||None|None"}},
    {"TargetNewerWithItsRuleOffFallsToSize",
        {{"src/a.txt", "abc", 1000}, {"tgt/a.txt", "abcd", 2000}}, "1110111", true,
        {"File|/a.txt|ArrowYellowDbl|Source and target files are different size|Off|Off"}},
    {"SizeWithItsRuleOffIsGreen", {{"src/a.txt", "abc", 1000}, {"tgt/a.txt", "abcd", 1000}},
        "1111011", true, {"File|/a.txt|ArrowGreenDbl||None|None"}},
    {"FolderMissingInTargetIsOneRow",
        {{"src/d/a.txt", "x", 1000}, {"src/d/e/b.txt", "x", 1000}, {"tgt/", "", 0}}, "1111111",
        true, {"FolderOpen|/d|ArrowRedR|Sub-folder was not found in target folder|None|Off"}},
    {"FolderMissingInTargetWithItsRuleOffIsWalked",
        {{"src/d/a.txt", "x", 1000}, {"src/d/e/b.txt", "x", 1000}}, "1111101", true,
        {"FolderOpen|/d|ArrowGreenDbl||None|None",
            "File|/d/a.txt|ArrowRedR|Source file was not found in target folder|None|Off",
            "FolderOpen|/d/e|ArrowGreenDbl||None|None",
            "File|/d/e/b.txt|ArrowRedR|Source file was not found in target folder|None|Off"}},
    {"MissingFileWithItsRuleOffIsGreen", {{"src/d/a.txt", "x", 1000}, {"src/b.txt", "x", 1000}},
        "0111101", true,
        {"File|/b.txt|ArrowGreenDbl||None|None", "FolderOpen|/d|ArrowGreenDbl||None|None",
            "File|/d/a.txt|ArrowGreenDbl||None|None"}},
    {"FolderMissingInSourceIsOneRow", {{"tgt/d/a.txt", "x", 1000}, {"tgt/d/e/b.txt", "x", 1000}},
        "1111111", true,
        {"FolderOpen|/d|ArrowRedL|Sub-folder was not found in source folder|Off|None"}},
    {"FolderMissingInSourceWithItsRuleOffIsWalked",
        {{"tgt/d/a.txt", "x", 1000}, {"tgt/d/e/b.txt", "x", 1000}}, "1111110", true,
        {"File|/d/a.txt|ArrowRedL|Target file was not found in source folder|Off|None",
            "File|/d/e/b.txt|ArrowRedL|Target file was not found in source folder|Off|None"}},
    {"TargetOnlyWithBothRulesOffGivesNothing",
        {{"tgt/d/a.txt", "x", 1000}, {"tgt/b.txt", "x", 1000}}, "1011110", true, {}},
    {"SubfoldersOffComparesRootFilesOnly",
        {{"src/a.txt", "x", 1000}, {"src/d/b.txt", "x", 1000}, {"tgt/d/c.txt", "x", 1000},
            {"tgt/e/", "", 0}},
        "1111111", false,
        {"File|/a.txt|ArrowRedR|Source file was not found in target folder|None|Off"}},
};

class CompareFlags : public ::testing::TestWithParam<FlagCase> { };

TEST_P(CompareFlags, Rows)
{
    const FlagCase& c = GetParam();
    TwoTrees t;
    for (const Item& item : c.items)
        t.Make(item.path, item.bytes, item.mtime);
    CompareOptions options = FlagOptions(c.flags);
    // Subfolders are not among the seven flags, and FlagOptions returns a whole options object, so
    // this has to be set after it.
    options.compareSubfolders = c.subfolders;
    EXPECT_EQ(t.Compare(options), c.expected);
}

// The name becomes part of the test's name, so each case needs a unique one made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Table, CompareFlags, ::testing::ValuesIn(kFlagCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CompareRows, FolderWithItselfIsAllGreen)
{
    TwoTrees t;
    t.Make("src/a.txt");
    t.Make("src/d/b.txt");
    t.Make("src/d/e/");
    EXPECT_THAT(CompareFolders(t.source, t.source, {}).rows,
        ::testing::Each(::testing::Field(&ComparisonRow::resultIcon, IconKey::ArrowGreenDbl)));
    // Each also passes on an empty list, so the count is needed too: a.txt, d, d/b.txt and the
    // empty folder d/e.
    EXPECT_EQ(CompareFolders(t.source, t.source, {}).rows.size(), 4u);
}

TEST(CompareRows, DisplayNamesFollowTheRootText)
{
    TwoTrees t;
    t.Make("src/c.txt");
    t.Make("src/a.txt");
    t.Make("src/docs/x.txt");
    t.Make("tgt/B.txt");
    t.Make("tgt/docs/x.txt");
    // Takes the roots as text because a display name is the path with the root's text cut off: a
    // root without a closing slash leaves "/a.txt", one with it leaves "a.txt".
    auto names = [&](const std::string& source, const std::string& target, bool fullPath) {
        CompareOptions options;
        options.showFullPath = fullPath;
        std::vector<std::string> result;
        for (const ComparisonRow& row : CompareFolders(source, target, options).rows)
            result.push_back(row.displayName);
        return result;
    };

    // Case-insensitive order whichever walk made the row.
    EXPECT_THAT(names(t.source, t.target, false),
        ElementsAre("/a.txt", "/B.txt", "/c.txt", "/docs", "/docs/x.txt"));
    // When only the source root ends in a slash, as in the next check, the names mix both forms.
    // "/B.txt" then comes first because the slash sorts before letters, and the docs rows take the
    // source's form because the source walk made them.
    EXPECT_THAT(names(t.source + "/", t.target + "/", false),
        ElementsAre("a.txt", "B.txt", "c.txt", "docs", "docs/x.txt"));
    // One root with "/" and one without still pairs docs/x.txt on both sides.
    EXPECT_THAT(names(t.source + "/", t.target, false),
        ElementsAre("/B.txt", "a.txt", "c.txt", "docs", "docs/x.txt"));
    // Full paths gather the target-only rows under the target root.
    EXPECT_THAT(names(t.source, t.target, true),
        ElementsAre(t.source + "/a.txt", t.source + "/c.txt", t.source + "/docs",
            t.source + "/docs/x.txt", t.target + "/B.txt"));
}

// Pairing respects case, so on a case-sensitive file system these are two unrelated files with a
// row each. The sort ignores case and sees a tie, which has to keep the source row ahead of the
// target row.
TEST(CompareRows, EqualNamesKeepSourceWalkFirst)
{
    TwoTrees t;
    t.Make("src/README");
    t.Make("tgt/readme");
    EXPECT_THAT(t.Compare(),
        ElementsAre("File|/README|ArrowRedR|Source file was not found in target folder|None|Off",
            "File|/readme|ArrowRedL|Target file was not found in source folder|Off|None"));
}

TEST(CompareRows, RootTextDeeperInAPathStillFindsTheCounterpart)
{
    // The file's path holds the source root's text a second time, below the root.
    TwoTrees t;
    // With a source root of /r/src this gives b/r/src.txt, so the full path is /r/src/b/r/src.txt.
    // Only the leading root may be exchanged for the target root; changing the later one too would
    // look for a file that does not exist.
    const std::string deep = "b" + t.source + ".txt";
    t.Make("src/" + deep, "same", 1000);
    t.Make("tgt/" + deep, "same", 1000);
    const auto rows = CompareFolders(t.source, t.target, {}).rows;
    // Guards both checks below: Each accepts an empty list, and back() on one is undefined. The
    // file is the last row because every folder above it is a shorter prefix of its name.
    ASSERT_FALSE(rows.empty());
    EXPECT_THAT(rows,
        ::testing::Each(::testing::Field(&ComparisonRow::resultIcon, IconKey::ArrowGreenDbl)));
    EXPECT_EQ(rows.back().displayName, "/" + deep);
}

TEST(CompareRows, LinksToFoldersAreNeverEntered)
{
    namespace fs = std::filesystem;
    TwoTrees t;
    t.Make("elsewhere/inside.txt");
    fs::create_directory_symlink(t.dir("elsewhere"), t.dir("src/linked"));
    // Points back at the folder that holds it, so a walk that entered links would go round in it.
    fs::create_directory_symlink(t.dir("src"), t.dir("src/loop"));
    t.Make("tgt/linked/other.txt");
    fs::create_directory_symlink(t.dir("elsewhere"), t.dir("tgt/tgtlink"));
    t.Make("src/real/inner.txt");
    fs::create_directory_symlink(t.dir("elsewhere"), t.dir("tgt/real"));
    fs::create_directory_symlink(t.dir("elsewhere"), t.dir("src/both"));
    fs::create_directory_symlink(t.dir("elsewhere"), t.dir("tgt/both"));
    // A link to a file counts as that file.
    t.Make("elsewhere/f.txt", "same", 1000);
    fs::create_symlink(t.dir("elsewhere/f.txt"), t.dir("src/f.txt"));
    t.Make("tgt/f.txt", "same", 1000);

    // A link facing a real folder on the other side: one row that says so, nothing below it.
    const std::string sourceLink
        = "FolderOpen|/linked|ArrowYellowDbl|Could not read the source folder: it is a symbolic "
          "link|None|None";
    const std::string targetLink
        = "FolderOpen|/real|ArrowYellowDbl|Could not read the target folder: it is a symbolic "
          "link|None|None";
    // The flags here turn off only the rule for target-only files. The second run turns that one
    // on and both folder rules off, so other.txt or inner.txt would show up as missing if the walk
    // went below linked or real. It has no row for tgtlink, since a target-only folder gets none
    // when its rule is off.
    EXPECT_THAT(t.Compare(FlagOptions("1011111")),
        ElementsAre("FolderOpen|/both|ArrowGreenDbl||None|None",
            "File|/f.txt|ArrowGreenDbl||None|None", sourceLink,
            "FolderOpen|/loop|ArrowRedR|Sub-folder was not found in target folder|None|Off",
            targetLink,
            "FolderOpen|/tgtlink|ArrowRedL|Sub-folder was not found in source folder|Off|None"));
    // Without the folder rules the links still get their rows, and nothing below them.
    EXPECT_THAT(t.Compare(FlagOptions("1111100")),
        ElementsAre("FolderOpen|/both|ArrowGreenDbl||None|None",
            "File|/f.txt|ArrowGreenDbl||None|None", sourceLink,
            "FolderOpen|/loop|ArrowGreenDbl||None|None", targetLink));
}

TEST(CompareRows, FixedRowTextGainsSuffix)
{
    ComparisonRow row;
    row.result = ResultKind::SizeDiffers;
    row.fixed = true;
    EXPECT_EQ(row.resultText(), "Source and target files are different size (FIXED)");
    // Same has an empty text, so only the suffix with its leading space is left. The text follows
    // the current result and fixed values at each call.
    row.result = ResultKind::Same;
    EXPECT_EQ(row.resultText(), " (FIXED)");
}

} // namespace
} // namespace parvane::test
