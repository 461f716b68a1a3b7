// The repair over real folder trees: copies in both directions, whole folders, failures counted
// out, and paths derived from the compared roots however they were written.

#include "compare/CompareRepair.h"
#include "CompareTestTree.h"
#include "FaultyFileSystem.h"
#include "TestDir.h"
#include "compare/CompareEngine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace parvane {
namespace {

using test::FsOp;
using test::TestDir;

// Files are dated with one of these two, so each dated pair has a clear older and newer side, and
// the tests can tell whether a copy took over its origin's date.
constexpr int64_t kOld = 1'600'000'000;
constexpr int64_t kNew = 1'700'000'000;

// Returns a pointer into the vector, so a tick set through it is seen by the repair that follows.
// It holds until the vector is resized or replaced, and is null when no row has that name.
ComparisonRow* FindRow(std::vector<ComparisonRow>& rows, std::string_view name)
{
    for (ComparisonRow& row : rows)
        if (row.displayName == name)
            return &row;
    return nullptr;
}

// What the failure hook was told about one row, copied so that it outlives the call, together with
// the message built from it.
struct Failure {
    std::string kind;
    std::string name;
    // The errno value of the failure.
    int number;
    FsFault fault;
    std::string message;
};

struct Outcome {
    int32_t count = 0;
    std::vector<std::string> statuses;
    std::vector<Failure> failures;
};

// Runs the repair with hooks that record instead of display. The rows are changed in place: the
// tests look at them afterwards for the new icon, text and marks.
Outcome Repair(std::vector<ComparisonRow>& rows, const RepairRoots& roots)
{
    Outcome outcome;
    RepairHooks hooks;
    // The text arrives as a view, so it is copied into a string of its own.
    hooks.progress = [&](std::string_view text) { outcome.statuses.emplace_back(text); };
    hooks.failure = [&](const std::string& kind, const std::string& name, const FsError& error) {
        outcome.failures.push_back(
            {kind, name, error.number(), error.fault(), FixFailureMessage(kind, name, error)});
    };
    outcome.count = FixSelectedDifferences(rows, roots, hooks);
    return outcome;
}

class RepairTest : public ::testing::Test {
protected:
    // The names newer and older are meant from the source's side. The pair untouched.txt differs
    // as well, but no test ticks it, so it shows whether a repair goes beyond the ticked rows.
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

    // Takes showFullPath from the roots, so that the names in the rows have the form the repair is
    // told to expect. Use the same roots for both calls.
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

    // Rows are counted, not files: "/tree" brings two files across but adds one.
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

    // A repaired row is rewritten: it gets the check mark, "(FIXED)" after its text, and no marks,
    // so it cannot be ticked a second time.
    const ComparisonRow& fixed = *FindRow(rows, "/tree");
    EXPECT_EQ(fixed.resultIcon, IconKey::Checkmark);
    EXPECT_EQ(fixed.resultText(), "Sub-folder was not found in target folder (FIXED)");
    EXPECT_EQ(fixed.fixSource, FixMark::None);
    EXPECT_EQ(fixed.fixTarget, FixMark::None);

    // Everything repaired now compares equal; only the unticked row still differs.
    std::set<std::string> flagged;
    // The comparison goes by dates here, so this also proves that the copies kept their origin's
    // date. A copy dated with the time of the repair would be flagged as newer.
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

    // Installed after the comparison, so the rows are complete and just the repair meets the
    // faults.
    test::ScopedFaultyFileSystem fs;
    // This file already exists in the target, and its old bytes must survive the failed copy; see
    // the read further down.
    fs->Fail(FsOp::CopyFile, dir("tgt/newer.txt"), ENOSPC);
    fs->Fail(FsOp::CopyFolder, dir("tgt/tree"), EACCES);
    const Outcome outcome = Repair(rows, Roots());

    // Three rows were ticked and two fail, which leaves only-src.txt.
    EXPECT_EQ(outcome.count, 1);
    ASSERT_EQ(outcome.failures.size(), 2u);
    EXPECT_EQ(outcome.failures[0].kind, "file");
    EXPECT_EQ(outcome.failures[0].name, "/newer.txt");
    EXPECT_EQ(outcome.failures[0].number, ENOSPC);
    EXPECT_EQ(outcome.failures[1].kind, "folder");
    EXPECT_EQ(outcome.failures[1].number, EACCES);

    // The tick, icon and text are as before the run, so the same rows can be given to the repair
    // once more after the cause is gone.
    const ComparisonRow& failed = *FindRow(rows, "/newer.txt");
    EXPECT_EQ(failed.fixTarget, FixMark::On);
    EXPECT_EQ(failed.resultIcon, IconKey::ArrowYellowDbl);
    EXPECT_EQ(failed.resultText(), "Source file is newer than target file");
    EXPECT_EQ(dir.Read("tgt/newer.txt"), "target");
    EXPECT_EQ(dir.Read("tgt/only-src.txt"), "only in source");
    EXPECT_EQ(FixedCountMessage(outcome.count), "1 files/folders have been fixed.");
}

// Each case breaks the copying of "/tree" at a different depth: at its own listing, at the file
// inside deep, and at the listing of deep.
TEST_F(RepairTest, AFolderCopyThatFailsLeavesNoEmptyFolderBehind)
{
    const struct {
        FsOp op;
        const char* failing;
        bool treeKept; // tree/a.txt was copied before the failure
    } cases[] = {
        {FsOp::ListFolder, "src/tree", false},
        {FsOp::CopyFile, "src/tree/deep/b.txt", true},
        {FsOp::ListFolder, "src/tree/deep", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        // The case before may have left tgt/tree with a.txt in it. "/tree" would then no longer be
        // a folder missing from the target, and its row could not be ticked as one.
        std::filesystem::remove_all(dir("tgt/tree"));
        std::vector<ComparisonRow> rows = Compare(Roots());
        FindRow(rows, "/tree")->fixTarget = FixMark::On;
        // Created after the comparison and gone at the end of the loop's body, so a listing fault
        // does not disturb the comparison of this case or the next.
        test::ScopedFaultyFileSystem fs;
        fs->Fail(c.op, dir(c.failing), EACCES);
        const Outcome outcome = Repair(rows, Roots());

        // A folder copied in part is a failure of its row and does not count, even if some of its
        // files arrived.
        EXPECT_EQ(outcome.count, 0);
        ASSERT_EQ(outcome.failures.size(), 1u);
        // Nothing was copied into deep in any of the three cases, so it must not remain. Its
        // parent stays when a.txt has arrived there: files already copied are not taken back.
        EXPECT_FALSE(dir.Exists("tgt/tree/deep"));
        EXPECT_EQ(dir.Exists("tgt/tree"), c.treeKept);
        if (c.treeKept) {
            EXPECT_EQ(dir.Read("tgt/tree/a.txt"), "a");
        }
    }
}

TEST_F(RepairTest, AFileWhoseFolderIsMissingFailsNamingThatFolder)
{
    // With these options the files inside a missing folder get rows of their own, which the test
    // needs to tick one without its folder.
    std::vector<ComparisonRow> rows
        = CompareFolders(dir("src"), dir("tgt"), test::FlagOptions("1111100")).rows;
    // "/tree" itself stays unticked, so tgt/tree does not exist when the file's turn comes.
    FindRow(rows, "/tree/a.txt")->fixTarget = FixMark::On;
    const Outcome outcome = Repair(rows, Roots());
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].number, ENOENT);
    // The repair does not create the missing parent. The message names that folder, because the
    // file's own path would not show what is lacking.
    EXPECT_THAT(outcome.failures[0].message,
        ::testing::HasSubstr("cannot open folder " + dir("tgt/tree") + ": No such file"));
}

TEST_F(RepairTest, NothingTickedCopiesNothing)
{
    std::vector<ComparisonRow> rows = Compare(Roots());
    // Put in place after the comparison, so the list of calls belongs to the repair alone.
    test::ScopedFaultyFileSystem fs;
    const Outcome outcome = Repair(rows, Roots());
    EXPECT_EQ(outcome.count, 0);
    EXPECT_TRUE(outcome.statuses.empty());
    // Not even a look at a file is expected when no row is ticked.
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
        // A folder of its own for each case, apart from the fixture's trees, whose rows would add
        // to the count.
        TestDir fresh;
        fresh.MakeFile("src/only-src.txt", "from source");
        fresh.MakeFile("tgt/sub/only-tgt.txt", "from target");
        // With sub on both sides the comparison goes into it and gives only-tgt.txt its own row.
        // Otherwise the whole of sub would be one missing folder, and no path below the root would
        // be tested.
        fresh.MakeFolder("src/sub");
        const RepairRoots roots {fresh(c.source), fresh(c.target), c.fullPath};
        std::vector<ComparisonRow> rows = Compare(roots);
        // Ticks one direction per row. A row that offers both would be ticked for the target.
        for (ComparisonRow& row : rows) {
            if (row.fixTarget == FixMark::Off)
                row.fixTarget = FixMark::On;
            else if (row.fixSource == FixMark::Off)
                row.fixSource = FixMark::On;
        }
        const Outcome outcome = Repair(rows, roots);
        // One file in each direction, so the joining of paths is tested from either root.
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
    // The target root lies inside the source root. "/inner" is missing from the target, so its
    // repair would write outer/inner/inner, a folder within the one being read.
    const RepairRoots roots {dir("outer"), dir("outer/inner"), false};
    std::vector<ComparisonRow> rows = Compare(roots);
    ComparisonRow* inner = FindRow(rows, "/inner");
    // Stops the test here, because the next lines use the pointer.
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(inner->fixTarget, FixMark::Off);
    inner->fixTarget = FixMark::On;

    const Outcome outcome = Repair(rows, roots);
    EXPECT_EQ(outcome.count, 0);
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].number, EINVAL);
    // The refusal must leave nothing behind, not even an empty folder.
    EXPECT_FALSE(dir.Exists("outer/inner/inner"));
}

// The hard-link snapshot layout (cp -al, rsnapshot): backup.0 and backup.1 share the inode of
// doc.txt. Fixing backup.0 from live replaces its name only; backup.1 keeps the old bytes.
TEST(RepairSnapshots, AFileWithOtherNamesIsReplacedAndTheOtherNamesKeepTheirBytes)
{
    TestDir dir;
    dir.MakeFile("live/doc.txt", "v2 edited", kNew);
    const std::string older = dir.MakeFile("backup.1/doc.txt", "v1", kOld);
    dir.MakeFolder("backup.0");
    // From here on the inode has two names and a link count of 2.
    ASSERT_EQ(::link(older.c_str(), dir("backup.0/doc.txt").c_str()), 0);
    // Taken before the repair, to recognise the shared inode afterwards.
    struct stat shared { };
    ASSERT_EQ(::stat(older.c_str(), &shared), 0);

    const RepairRoots roots {dir("live"), dir("backup.0"), false};
    std::vector<ComparisonRow> rows = CompareFolders(roots.sourceRoot, roots.targetRoot, {}).rows;
    ComparisonRow* row = FindRow(rows, "/doc.txt");
    ASSERT_NE(row, nullptr);
    row->fixTarget = FixMark::On;
    const Outcome outcome = Repair(rows, roots);

    EXPECT_EQ(outcome.count, 1);
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_EQ(dir.Read("backup.0/doc.txt"), "v2 edited");
    EXPECT_EQ(dir.Read("backup.1/doc.txt"), "v1");
    struct stat copy { };
    struct stat kept { };
    ASSERT_EQ(::stat(dir("backup.0/doc.txt").c_str(), &copy), 0);
    ASSERT_EQ(::stat(older.c_str(), &kept), 0);
    // A new inode shows that the name was replaced. Writing into the old file would have changed
    // backup.1 as well.
    EXPECT_NE(copy.st_ino, shared.st_ino);
    EXPECT_EQ(copy.st_nlink, 1u);
    // The copy takes the date of live/doc.txt, not the time of the repair.
    EXPECT_EQ(copy.st_mtim.tv_sec, kNew);
    EXPECT_EQ(kept.st_ino, shared.st_ino);
    // The count fell from 2 to 1: the old inode lost the name in backup.0 and keeps the one in
    // backup.1.
    EXPECT_EQ(kept.st_nlink, 1u);
    EXPECT_EQ(kept.st_mtim.tv_sec, kOld);
    std::vector<std::string> names; // no temporary left beside it
    for (const auto& entry : std::filesystem::directory_iterator(dir("backup.0")))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string> {"doc.txt"});
}

// Every entry below the test folder, links not followed: a file's bytes, "-> text" for a link,
// "/" for a folder, "<fifo>" for a named pipe.
using TreeState = std::map<std::string, std::string>;

TreeState StateOf(const TestDir& dir)
{
    namespace fs = std::filesystem;
    TreeState state;
    // By default this iterator does not go into linked folders, so the victim's files appear under
    // their own path and not a second time below a link.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        const std::string path = entry.path().lexically_relative(dir.path()).string();
        // Links must be tested first, because is_directory and is_fifo follow them and would
        // report what the link points to.
        if (entry.is_symlink()) {
            state[path] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            state[path] = "/";
        } else if (entry.is_fifo()) {
            // A pipe is not opened: reading one that has no writer would wait without end.
            state[path] = "<fifo>";
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            state[path] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return state;
}

// Marks a path that must have disappeared. It is recognised by its text, so it cannot serve as the
// expected bytes of a file.
constexpr const char* kGone = "<gone>";

// Links to folders and races against the repair: nothing is ever written below a link or outside
// the two trees, links are copied as links, and a file swapped for a pipe fails its row at once.
struct RaceCase {
    const char* name;
    // Builds the trees before the comparison. The source root is "s" in each case.
    std::function<void(TestDir&)> make; // s/ and t/ (and victim/, outside both)
    const char* target; // the target root as given
    bool fixSource; // else Fix Target, ticked on every row that offers it
    // Runs just before the repair and sets up what happens in the middle of it. Null where the
    // trees stay as the comparison saw them.
    std::function<void(TestDir&, test::FaultyFileSystem&)> during; // staged during the repair
    // How many rows the repair must report as done.
    int32_t fixed;
    const char* cause; // in the one failure's message; null: no failure
    // Laid over the state from before the repair, so whatever is not listed here must be
    // unchanged.
    TreeState changes; // what differs afterwards (kGone: no longer there)
};

// GoogleTest finds this function by its argument's type and prints the case's name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const RaceCase& c, std::ostream* os)
{
    *os << c.name;
}

// A folder outside both roots that links point to. StateOf covers it, so a write that went through
// a link shows up as a change here.
void Victim(TestDir& dir)
{
    dir.MakeFile("victim/notes.txt", "the victim's own", kOld);
}

// The text is stored as given. A relative text is resolved from the folder that holds the link, so
// "../victim" in t/docs leads to the victim beside t.
void Link(TestDir& dir, const std::string& text, const std::string& at)
{
    std::filesystem::create_symlink(text, dir(at));
}

// real/docs/notes.txt and real/a.txt facing linked/docs, a link to the victim's folder.
void LinkFacingRealFolder(TestDir& dir, const std::string& real, const std::string& linked)
{
    Victim(dir);
    // Newer than the victim's file of the same name. If a link were followed, this pair would look
    // like a repair worth doing, and the victim's file would be overwritten. The expected result
    // is one repaired row, a.txt.
    dir.MakeFile(real + "/docs/notes.txt", "from " + real, kNew);
    dir.MakeFile(real + "/a.txt", "a", kOld);
    dir.MakeFolder(linked);
    Link(dir, "../victim", linked + "/docs");
}

// The first five cases have links in place before the comparison. The last two change the trees
// between comparison and copy, so what the comparison found is no longer true and the copy has to
// notice it itself. In those two no row is repaired and the one failure names its cause.
const RaceCase kRaceCases[] = {
    {"TargetFolderIsALink", [](TestDir& d) { LinkFacingRealFolder(d, "s", "t"); }, "t", false,
        nullptr, 1, nullptr, {{"t/a.txt", "a"}}},
    {"SourceFolderIsALink", [](TestDir& d) { LinkFacingRealFolder(d, "t", "s"); }, "t", true,
        nullptr, 1, nullptr, {{"s/a.txt", "a"}}},
    {"RootGivenAsALinkIsFollowed",
        [](TestDir& d) {
            // A root is the exception to the rule on links: the user named it, so a.txt arrives in
            // t, the folder behind the link.
            d.MakeFile("s/a.txt", "a", kOld);
            d.MakeFolder("t");
            Link(d, "t", "t-link");
        },
        "t-link", false, nullptr, 1, nullptr, {{"t/a.txt", "a"}}},
    {"LinksWithoutCounterpartAreCopiedAsLinks",
        [](TestDir& d) {
            Victim(d);
            d.MakeFolder("s");
            d.MakeFolder("t");
            Link(d, "../victim", "s/folder-link");
            Link(d, "../victim/notes.txt", "s/file-link");
        },
        "t", false, nullptr, 2, nullptr,
        {{"t/folder-link", "-> ../victim"}, {"t/file-link", "-> ../victim/notes.txt"}}},
    {"LinkInsideACopiedFolder",
        [](TestDir& d) {
            Victim(d);
            d.MakeFile("s/tree/a.txt", "a", kOld);
            // Two levels up, since the link lies in s/tree. The copy in t/tree has the same depth,
            // so the unchanged text leads to the same folder.
            Link(d, "../../victim", "s/tree/inner");
            d.MakeFolder("t");
        },
        "t", false, nullptr, 1, nullptr,
        {{"t/tree", "/"}, {"t/tree/a.txt", "a"}, {"t/tree/inner", "-> ../../victim"}}},
    {"LinkSwappedInBeforeTheCopy",
        [](TestDir& d) {
            Victim(d);
            d.MakeFile("s/docs/notes.txt", "from s", kNew);
            d.MakeFile("t/docs/notes.txt", "old", kOld);
        },
        "t", false,
        [](TestDir& d, test::FaultyFileSystem& fs) {
            // When notes.txt is about to be copied, t/docs is moved aside to t/docs.swapped and a
            // link takes its place. The old file therefore appears under the new folder name, and
            // its former path is gone, since StateOf does not look behind links.
            fs.Before(
                FsOp::CopyFile, d("t/docs/notes.txt"), test::SwapForLink(d("t/docs"), "../victim"));
        },
        0, "A symbolic link stands in its way",
        {{"t/docs", "-> ../victim"}, {"t/docs/notes.txt", kGone}, {"t/docs.swapped", "/"},
            {"t/docs.swapped/notes.txt", "old"}}},
    {"FileSwappedForAPipeBeforeTheCopy",
        [](TestDir& d) {
            d.MakeFile("s/a.txt", "from s", kNew);
            d.MakeFile("t/a.txt", "old", kOld);
        },
        "t", false,
        [](TestDir& d, test::FaultyFileSystem& fs) {
            // The source becomes a pipe when the copy is due. Opening it in the ordinary way would
            // block for lack of a writer, so the row has to fail and the target's "old" has to
            // stay.
            fs.Before(FsOp::CopyFile, d("s/a.txt"), test::SwapForFifo(d("s/a.txt")));
        },
        0, "It is not a regular file.", {{"s/a.txt", "<fifo>"}, {"s/a.txt.swapped", "from s"}}},
};

class RepairRaces : public ::testing::TestWithParam<RaceCase> { };

TEST_P(RepairRaces, NothingLandsOutsideTheTreesOrBehindALink)
{
    const RaceCase& c = GetParam();
    TestDir dir;
    // The order matters: build, compare, tick, record the state, stage the race, repair, compare
    // the states.
    c.make(dir);
    const RepairRoots roots {dir("s"), dir(c.target), false};
    std::vector<ComparisonRow> rows = CompareFolders(roots.sourceRoot, roots.targetRoot, {}).rows;
    for (ComparisonRow& row : rows) {
        FixMark& mark = c.fixSource ? row.fixSource : row.fixTarget;
        if (mark == FixMark::Off)
            mark = FixMark::On;
    }
    // What the trees must look like in the end: the present state with the case's changes applied.
    // Erased and overwritten paths are handled in the loop below.
    TreeState expected = StateOf(dir);
    for (const auto& [path, value] : c.changes) {
        if (std::string_view(value) == kGone)
            expected.erase(path);
        else
            expected[path] = value;
    }

    // Stays empty unless the case stages something, so the other cases run on the normal file
    // system.
    std::optional<test::ScopedFaultyFileSystem> fs;
    if (c.during) {
        fs.emplace();
        // The first star opens the optional, the second gives the file system inside the scoped
        // object.
        c.during(dir, **fs);
    }
    const Outcome outcome = Repair(rows, roots);
    fs.reset();

    EXPECT_EQ(outcome.count, c.fixed);
    if (c.cause) {
        ASSERT_EQ(outcome.failures.size(), 1u);
        EXPECT_THAT(outcome.failures[0].message, ::testing::HasSubstr(c.cause));
    } else {
        EXPECT_TRUE(outcome.failures.empty());
    }
    // Comparing the complete state also catches what no case lists: a temporary file left behind,
    // or a new entry in the victim's folder.
    EXPECT_EQ(StateOf(dir), expected);
}

// Names the tests after the cases. GoogleTest requires these names to be unique and made of
// letters and digits, so keep to that when adding a case.
INSTANTIATE_TEST_SUITE_P(Table, RepairRaces, ::testing::ValuesIn(kRaceCases),
    [](const auto& info) { return std::string(info.param.name); });

// A set-user-ID program whose owner the repair cannot give its copy: the copy loses the bit.
TEST(RepairSetId, ACopyThatCannotKeepTheOwnerLosesTheSetIdBits)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another owner needs root";
    TestDir dir;
    const std::string tool = dir.MakeFile("s/tool", "#!/bin/sh\n", kOld);
    // The owner is set before the mode, because a change of owner can clear the set-ID bits.
    ASSERT_EQ(::chown(tool.c_str(), 1234, 4321), 0);
    ASSERT_EQ(::chmod(tool.c_str(), 06755), 0);
    dir.MakeFolder("t");
    const RepairRoots roots {dir("s"), dir("t"), false};
    std::vector<ComparisonRow> rows = CompareFolders(roots.sourceRoot, roots.targetRoot, {}).rows;
    // Makes sure that rows[0] is the tool's row.
    ASSERT_EQ(rows.size(), 1u);
    rows[0].fixTarget = FixMark::On;

    test::ScopedFaultyFileSystem fs;
    // The test runs as root, whose owner changes would succeed, so the refusal has to be staged.
    fs->RefuseOwnerChanges();
    EXPECT_EQ(Repair(rows, roots).count, 1);

    struct stat copy { };
    ASSERT_EQ(::stat(dir("t/tool").c_str(), &copy), 0);
    // 06755 without the two set-ID bits (06000) is 0755. The copy belongs to root, so with the
    // bits kept it would run with root's rights instead of those of the tool's owner.
    EXPECT_EQ(copy.st_mode & 07777, 0755u);
    EXPECT_EQ(copy.st_uid, 0u);
    EXPECT_EQ(dir.Read("t/tool"), "#!/bin/sh\n");
    // The bits are dropped from the copy; the original keeps its mode.
    struct stat original { };
    ASSERT_EQ(::stat(tool.c_str(), &original), 0);
    EXPECT_EQ(original.st_mode & 07777, 06755u);
    EXPECT_EQ(dir.Read("s/tool"), "#!/bin/sh\n");
}

// A file where a folder is to go, and a folder where a file is to go: the message says what is
// in the way, and the system's reason only once.
TEST(RepairMessages, AnEntryOfAnotherKindInTheWayIsNamedOnce)
{
    TestDir dir;
    // The names tell what the entry is in the source. The target holds the other kind under the
    // same name.
    dir.MakeFolder("s/isdir");
    dir.MakeFile("s/isfile", "x");
    dir.MakeFile("t/isdir", "x");
    dir.MakeFolder("t/isfile");
    const RepairRoots roots {dir("s"), dir("t"), false};
    std::vector<ComparisonRow> rows = CompareFolders(roots.sourceRoot, roots.targetRoot, {}).rows;
    for (ComparisonRow& row : rows)
        if (row.fixTarget == FixMark::Off)
            row.fixTarget = FixMark::On;
    const Outcome outcome = Repair(rows, roots);
    ASSERT_EQ(outcome.failures.size(), 2u);
    // Keyed by row name, so the checks do not depend on the order of the failures.
    std::map<std::string, std::string> messages;
    for (const Failure& failure : outcome.failures)
        messages[failure.name] = failure.message;
    // The sentence about the file in the way follows the system's reason, and "Not a directory"
    // must appear just once.
    EXPECT_EQ(messages["/isdir"],
        "There was a problem fixing folder /isdir\r\nError: " + std::to_string(ENOTDIR)
            + "\r\nDescription: cannot copy " + dir("s/isdir") + " to " + dir("t/isdir")
            + ": Not a directory. A file of that name is in the way.");
    EXPECT_EQ(messages["/isfile"],
        "There was a problem fixing file /isfile\r\nError: " + std::to_string(EISDIR)
            + "\r\nDescription: cannot copy " + dir("s/isfile") + " to " + dir("t/isfile")
            + ": Is a directory. A folder of that name is in the way.");
    // The entries in the way are left as they were, not replaced.
    EXPECT_EQ(dir.Read("t/isdir"), "x");
    EXPECT_TRUE(std::filesystem::is_directory(dir("t/isfile")));
}

TEST(RepairMessages, FailureTextNamesKindItemNumberAndDescription)
{
    // This error is built without a fault, so the message ends with its description and nothing is
    // added.
    EXPECT_EQ(
        FixFailureMessage("folder", "/docs", FsError(13, "cannot copy /a: Permission denied")),
        "There was a problem fixing folder /docs\r\nError: 13\r\n"
        "Description: cannot copy /a: Permission denied");
    // A fault the system's reason does not name is said in the user's words.
    EXPECT_EQ(FixFailureMessage("file", "/a.txt",
                  FsError(EINVAL, "cannot copy /s/a.txt: it is a named pipe, not a regular file",
                      FsFault::NotRegular, FsStep::File)),
        "There was a problem fixing file /a.txt\r\nError: 22\r\n"
        "Description: cannot copy /s/a.txt: it is a named pipe, not a regular file. It is not a "
        "regular file.");
    // A cause that is only the system's reason again is not repeated.
    EXPECT_EQ(FixFailureMessage("file", "/b.txt",
                  FsError(ENOENT, "cannot copy /s/b.txt: No such file or directory",
                      FsFault::System, FsStep::Read)),
        "There was a problem fixing file /b.txt\r\nError: 2\r\n"
        "Description: cannot copy /s/b.txt: No such file or directory");
}

} // namespace
} // namespace parvane
