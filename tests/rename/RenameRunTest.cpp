// Renaming on real folders: in place and with preserve, the plan refused before anything moves,
// chains and swaps, failures recorded and the run going on.

#include "rename/RenameRun.h"
#include "FaultyFileSystem.h"
#include "TestDir.h"
#include "rename/RenameNaming.h"

#include <QDir>
#include <cerrno>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace parvane::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

// The names in a folder with their contents.
std::map<std::string, std::string> Contents(const TestDir& dir, const std::string& relative = {})
{
    // The map sorts by name, so comparisons do not depend on the order of the listing. Subfolders
    // are not included, but hidden files are, so a temporary file left behind would show up.
    std::map<std::string, std::string> files;
    const QDir folder(QString::fromStdString(relative.empty() ? dir.path() : dir(relative)));
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
        files[name.toStdString()]
            = dir.Read((relative.empty() ? "" : relative + "/") + name.toStdString());
    return files;
}

std::vector<RenameOutcome> Outcomes(const RenameRunResult& result)
{
    // The outcomes keep the order of the entries, so a position here is a position in the rename
    // list.
    std::vector<RenameOutcome> outcomes;
    for (const EntryResult& entry : result.entries)
        outcomes.push_back(entry.outcome);
    return outcomes;
}

RenameList Plan(std::initializer_list<std::pair<const char*, const char*>> renames)
{
    // Every entry starts ticked, and an empty second name stands for no new name. Tests that need
    // an unticked entry clear the flag afterwards.
    RenameList list;
    for (const auto& [from, to] : renames)
        list.push_back({from, to, true});
    return list;
}

constexpr auto kRenamed = RenameOutcome::Renamed;

TEST(RenameInPlace, RenamesTheTickedFilesAndLeavesTheRest)
{
    TestDir dir;
    dir.MakeFile("a.jpg", "A", 1000);
    dir.MakeFile("b.gif", "B");
    dir.MakeFile("c.JPG", "C");
    RenameList list = Plan({{"a.jpg", ""}, {"b.gif", ""}, {"c.JPG", ""}});
    // This has to come before the names are given, because only ticked entries use up a number:
    // c.JPG becomes Holiday002.JPG, not 003.
    list[1].Checked = false;
    AssignNewNames(list, "Holiday", "001");

    const RenameRunResult result = RenameFiles(dir.path(), list, false);
    EXPECT_EQ(result.outcome, RunOutcome::Done);
    EXPECT_THAT(Outcomes(result), ElementsAre(kRenamed, RenameOutcome::NotInRun, kRenamed));
    EXPECT_EQ(result.ticked, 2u);
    EXPECT_EQ(result.renamed, 2u);
    EXPECT_EQ(Contents(dir),
        (std::map<std::string, std::string> {
            {"Holiday001.JPG", "A"}, {"Holiday002.JPG", "C"}, {"b.gif", "B"}}));
    struct stat st;
    ASSERT_EQ(::stat(dir("Holiday001.JPG").c_str(), &st), 0);
    // Renaming in place must not touch the modification time the file was made with.
    EXPECT_EQ(st.st_mtim.tv_sec, 1000);
}

TEST(RenameInPlace, ChainsSwapsAndRingsSucceedWithEveryByteKept)
{
    TestDir dir;
    // The contents differ from each other and from the names, so a file that was overwritten or
    // ended up under the wrong name is noticed.
    const std::map<std::string, std::string> before = {{"H001.JPG", "one"}, {"H002.JPG", "two"},
        {"x", "ex"}, {"y", "why"}, {"z", "zed"}, {"p", "pe"}, {"q", "queue"}, {"r", "are"}};
    for (const auto& [name, bytes] : before)
        dir.MakeFile(name, bytes);
    // A swap (the list holds H002 before H001), a chain x -> y -> z -> free, a ring of three.
    const RenameList list = Plan({{"H002.JPG", "H001.JPG"}, {"H001.JPG", "H002.JPG"}, {"x", "y"},
        {"y", "z"}, {"z", "w"}, {"p", "q"}, {"q", "r"}, {"r", "p"}});

    // Only w is free at the start. A plain rename replaces an existing target, so running the list
    // from top to bottom would destroy H001.JPG at the first step.
    const RenameRunResult result = RenameFiles(dir.path(), list, false);
    EXPECT_EQ(result.outcome, RunOutcome::Done);
    EXPECT_EQ(result.renamed, list.size());
    // The bytes travel with their file: x held "ex" and is now y, y held "why" and is now z, and z
    // has taken the free name w. Eight files went in and eight come out.
    EXPECT_EQ(Contents(dir),
        (std::map<std::string, std::string> {{"H001.JPG", "two"}, {"H002.JPG", "one"}, {"y", "ex"},
            {"z", "why"}, {"w", "zed"}, {"q", "pe"}, {"r", "queue"}, {"p", "are"}}));
}

TEST(RenameInPlace, AClashIsRefusedBeforeAnythingMoves)
{
    TestDir dir;
    dir.MakeFile("a.jpg", "A");
    dir.MakeFile("b.jpg", "B");
    dir.MakeFile("H2.JPG", "not in the list");
    // A folder takes up a name just as a file does, although Contents does not list it.
    dir.MakeFolder("H3.JPG");
    const auto before = Contents(dir);
    // In the first case a.jpg could become H1.JPG without trouble, but the clash of b.jpg must
    // stop that rename as well.
    const struct {
        RenameList list;
        const char* problem;
    } cases[] = {
        {Plan({{"a.jpg", "H1.JPG"}, {"b.jpg", "H2.JPG"}}),
            "H2.JPG is already the name of a file that is not being renamed."},
        {Plan({{"a.jpg", "H1.JPG"}, {"b.jpg", "H3.JPG"}}),
            "H3.JPG is already the name of a folder that is not being renamed."},
        {Plan({{"a.jpg", "H1.JPG"}, {"b.jpg", "H1.JPG"}}),
            "H1.JPG would be the new name of both a.jpg and b.jpg."},
        {Plan({{"a.jpg", ""}, {"b.jpg", "a.jpg"}}), // a.jpg stays: ticked, but without a new name
            "a.jpg is already the name of a file that is not being renamed."},
        {Plan({{"a.jpg", "sub/H1.JPG"}, {"b.jpg", "H4.JPG"}}),
            "sub/H1.JPG is not a valid file name."},
        {Plan({{"a.jpg", ".."}, {"b.jpg", "H4.JPG"}}), ".. is not a valid file name."},
    };
    // The folder's names as a listing that made the list would have kept them.
    ListResult listed;
    listed.outcome = ListOutcome::Listed;
    // The listing names only what is not in the rename list; a.jpg and b.jpg are known from the
    // list itself.
    listed.otherFiles = {"H2.JPG"};
    listed.folders = {"H3.JPG"};
    for (const auto& c : cases)
        for (const ListResult* snapshot :
            {static_cast<const ListResult*>(nullptr), static_cast<const ListResult*>(&listed)}) {
            // Without a snapshot the clashes have to be found in the folder itself; with one, the
            // same problems must come out.
            const RenameRunResult result = RenameFiles(dir.path(), c.list, false, {}, snapshot);
            EXPECT_EQ(result.outcome, RunOutcome::Refused) << c.problem;
            EXPECT_THAT(result.problems, ElementsAre(c.problem));
            // Since a refusal changes nothing, all the cases can share one folder.
            EXPECT_EQ(Contents(dir), before) << c.problem;
        }
}

TEST(RenameInPlace, AFailingMoveIsRecordedAndTheRunGoesOn)
{
    TestDir dir;
    // Each file holds its own original name, so the contents show where it ended up.
    for (const char* name : {"a", "b", "c", "d"})
        dir.MakeFile(name, name);
    ScopedFaultyFileSystem fs;
    // The fault is tied to one operation and one source path, so the moves of a and d go through.
    fs->Fail(FsOp::MoveFile, dir("b"), EACCES);
    // c waits for b's name, so it cannot move either; d goes on.
    const RenameList list = Plan({{"a", "A"}, {"b", "B"}, {"c", "b"}, {"d", "D"}});

    const RenameRunResult result = RenameFiles(dir.path(), list, false);
    // Done means that the run got to its end, not that every file was renamed.
    EXPECT_EQ(result.outcome, RunOutcome::Done);
    // Blocked is kept apart from Failed: c met no error itself, but moving it would have replaced
    // the b that is still there.
    EXPECT_THAT(Outcomes(result),
        ElementsAre(kRenamed, RenameOutcome::Failed, RenameOutcome::Blocked, kRenamed));
    EXPECT_EQ(result.entries[1].reason,
        "b could not be renamed to B: You have no right to change the file.");
    EXPECT_EQ(result.entries[2].reason,
        "c was not renamed: b is still the name of b, which could not be renamed.");
    EXPECT_EQ(result.renamed, 2u);
    EXPECT_EQ(Contents(dir),
        (std::map<std::string, std::string> {{"A", "a"}, {"b", "b"}, {"c", "c"}, {"D", "d"}}));
}

TEST(RenameInPlace, ARingWithAFailingMemberIsPutBackWhole)
{
    TestDir dir;
    for (const char* name : {"p", "q", "r"})
        dir.MakeFile(name, name);
    ScopedFaultyFileSystem fs;
    // With p parked first, r has to take the name p before q can become r. When q then fails, r
    // has already moved and p is under its parked name, so both must be moved back.
    fs->Fail(FsOp::MoveFile, dir("q"), EIO);
    const RenameList list = Plan({{"p", "q"}, {"q", "r"}, {"r", "p"}});

    const RenameRunResult result = RenameFiles(dir.path(), list, false);
    EXPECT_EQ(result.renamed, 0u);
    EXPECT_EQ(result.entries[1].outcome, RenameOutcome::Failed);
    // Only q met the error; the others are marked as undone because their moves were reversed.
    EXPECT_EQ(result.entries[0].outcome, RenameOutcome::Undone);
    EXPECT_EQ(result.entries[2].outcome, RenameOutcome::Undone);
    EXPECT_EQ(result.entries[0].reason,
        "p keeps its name: it trades names with q, which could not be renamed.");
    // Hidden files are listed too, so this also shows that no parked file remains.
    EXPECT_EQ(
        Contents(dir), (std::map<std::string, std::string> {{"p", "p"}, {"q", "q"}, {"r", "r"}}));
}

TEST(RenameInPlace, ATickedEntryWithoutANewNameIsReported)
{
    TestDir dir;
    dir.MakeFile("a", "a");
    dir.MakeFile("b", "b");
    const RenameList list = Plan({{"a", ""}, {"b", "B"}});
    const RenameRunResult result = RenameFiles(dir.path(), list, false);
    // A missing new name is a matter for that entry alone and does not refuse the run, so b is
    // still renamed.
    EXPECT_THAT(Outcomes(result), ElementsAre(RenameOutcome::NoNewName, kRenamed));
    EXPECT_EQ(result.entries[0].reason, "a has no new name.");
    // The entry without a new name still counts as ticked, so the message can say that not all
    // were renamed.
    EXPECT_EQ(result.ticked, 2u);
}

TEST(RenameInPlace, StopsBetweenFilesWhenAsked)
{
    TestDir dir;
    for (const char* name : {"a", "b", "c"})
        dir.MakeFile(name, name);
    std::stop_source stop;
    RunHooks hooks;
    hooks.stop = stop.get_token();
    std::vector<std::string> reported;
    hooks.progress = [&](std::string_view name) {
        // The view is copied into a string, because the text behind it need not outlive the call.
        reported.emplace_back(name);
        if (name == "b")
            stop.request_stop();
    };
    const RenameList list = Plan({{"a", "A"}, {"b", "B"}, {"c", "C"}});
    const RenameRunResult result = RenameFiles(dir.path(), list, false, hooks);
    EXPECT_EQ(result.outcome, RunOutcome::Stopped);
    EXPECT_THAT(reported, ElementsAre("a", "b"));
    // The stop is asked for while b is being reported, yet b is renamed: a file in hand is
    // finished and the stop takes effect before the next one.
    EXPECT_THAT(Outcomes(result), ElementsAre(kRenamed, kRenamed, RenameOutcome::NotReached));
    EXPECT_EQ(
        Contents(dir), (std::map<std::string, std::string> {{"A", "a"}, {"B", "b"}, {"c", "c"}}));
}

TEST(RenamePreserve, CopiesIntoRenamedFilesTwiceLeavingTheSourcesAlone)
{
    TestDir dir;
    dir.MakeFile("a.jpg", "A", 1000);
    dir.MakeFile("b.jpg", "B", 2000);
    ::chmod(dir("b.jpg").c_str(), 0640);
    const auto before = Contents(dir);
    RenameList list = Plan({{"a.jpg", ""}, {"b.jpg", ""}});
    // The start number "1" has no leading zeroes, so the names are H1.JPG and H2.JPG.
    AssignNewNames(list, "H", "1");

    // Copies left by an earlier run are not a clash. The second run has to succeed and put the new
    // content of a.jpg in place of the old copy.
    for (int run = 0; run < 2; ++run) {
        if (run == 1)
            dir.MakeFile("a.jpg", "A again", 1500); // the second run replaces the first's copy
        const RenameRunResult result = RenameFiles(dir.path(), list, true);
        EXPECT_EQ(result.outcome, RunOutcome::Done);
        EXPECT_EQ(result.renamed, 2u);
        EXPECT_EQ(Contents(dir, "Renamed Files"),
            (std::map<std::string, std::string> {
                {"H1.JPG", run == 0 ? "A" : "A again"}, {"H2.JPG", "B"}}));
    }
    // The source must still be there under its old name with its old content.
    EXPECT_EQ(Contents(dir).at("b.jpg"), before.at("b.jpg"));
    struct stat st;
    ASSERT_EQ(::stat(dir("Renamed Files/H2.JPG").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 2000);
    // The mask removes the file type bits, leaving the permissions that the copy has to take over
    // from b.jpg.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ASSERT_EQ(::stat(dir("Renamed Files/H1.JPG").c_str(), &st), 0);
    // The time 1500 belongs to the rewritten a.jpg, so the copy was replaced together with its
    // time.
    EXPECT_EQ(st.st_mtim.tv_sec, 1500);
}

TEST(RenamePreserve, AFailingCopyIsRecordedAndTwoCopiesOfOneNameAreRefused)
{
    TestDir dir;
    dir.MakeFile("a.jpg", "A");
    dir.MakeFile("b.jpg", "B");
    {
        // The inner block ends the fault before the next run, which must be refused for the clash
        // and not for a full disk.
        ScopedFaultyFileSystem fs;
        fs->Fail(FsOp::CopyFile, dir("a.jpg"), ENOSPC);
        const RenameRunResult result
            = RenameFiles(dir.path(), Plan({{"a.jpg", "H1.JPG"}, {"b.jpg", "H2.JPG"}}), true);
        EXPECT_THAT(Outcomes(result), ElementsAre(RenameOutcome::Failed, kRenamed));
        EXPECT_EQ(result.entries[0].reason,
            "a.jpg could not be copied to Renamed Files/H1.JPG: The disk is full.");
    }
    // If this were allowed, the second copy would replace the first and one picture would be
    // missing from the folder.
    const RenameRunResult clash
        = RenameFiles(dir.path(), Plan({{"a.jpg", "X.JPG"}, {"b.jpg", "X.JPG"}}), true);
    EXPECT_EQ(clash.outcome, RunOutcome::Refused);
    EXPECT_FALSE(dir.Exists("Renamed Files/X.JPG"));
}

TEST(RenamePreserve, ARenamedFilesThatIsNoFolderOfItsOwnRefusesTheRun)
{
    TestDir dir;
    dir.MakeFile("a.jpg", "A");
    const std::string renamed = dir("Renamed Files");
    // Runs the same rename of one file against whatever stands at the folder's path and returns
    // the first problem. An empty string stands for no problem, so a failing test does not index
    // an empty vector.
    const auto refusal = [&] {
        const RenameRunResult result = RenameFiles(dir.path(), Plan({{"a.jpg", "H1.JPG"}}), true);
        EXPECT_EQ(result.outcome, RunOutcome::Refused);
        EXPECT_EQ(result.renamed, 0u);
        return result.problems.empty() ? std::string() : result.problems[0];
    };

    dir.MakeFile("Renamed Files", "a file in the way");
    EXPECT_EQ(refusal(), renamed + " is not a folder.");
    ::unlink(renamed.c_str());

    // a link to a folder elsewhere: the copies would land outside the chosen folder
    TestDir elsewhere;
    ASSERT_EQ(::symlink(elsewhere.path().c_str(), renamed.c_str()), 0);
    EXPECT_EQ(refusal(), renamed + " is a symbolic link, and nothing is written through a link.");
    // The refusal must come before anything is written through the link.
    EXPECT_TRUE(Contents(elsewhere).empty());
    ::unlink(renamed.c_str());

    ScopedFaultyFileSystem fs;
    // The link was removed above, so nothing stands at the path and the run gets as far as making
    // the folder.
    fs->Fail(FsOp::CreateFolder, renamed, EROFS);
    EXPECT_EQ(refusal(), renamed + " cannot be made: The file system is read-only.");
}

std::string LinkText(const std::string& path)
{
    char text[256];
    const ssize_t n = ::readlink(path.c_str(), text, sizeof text);
    // readlink adds no terminating zero, so the length must come from its return value. A negative
    // value means failure and gives an empty string.
    return n < 0 ? std::string() : std::string(text, static_cast<size_t>(n));
}

bool IsRegular(const std::string& path)
{
    struct stat st;
    // lstat does not follow links, so a link to a regular file does not count as regular.
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

TEST(RenameLinks, PreserveCopiesWhatALinkPointsAtAndInPlaceRenamesTheLink)
{
    TestDir dir;
    TestDir outside;
    dir.MakeFile("store/pic.jpg", "picture", 1000);
    outside.MakeFile("far.jpg", "far away");
    // A relative target is resolved from the folder that holds the link. Copied as a link into
    // Renamed Files, it would look for a store folder in there, so the copy has to be the picture
    // itself.
    ASSERT_EQ(::symlink("store/pic.jpg", dir("a.jpg").c_str()), 0);
    ASSERT_EQ(::symlink(outside("far.jpg").c_str(), dir("b.jpg").c_str()), 0);
    // This target is never made, so there is nothing to copy, although the link itself can still
    // be renamed.
    ASSERT_EQ(::symlink("store/gone.jpg", dir("c.jpg").c_str()), 0);
    const RenameList list = Plan({{"a.jpg", "H1.JPG"}, {"b.jpg", "H2.JPG"}, {"c.jpg", "H3.JPG"}});

    const RenameRunResult copied = RenameFiles(dir.path(), list, true);
    EXPECT_THAT(Outcomes(copied), ElementsAre(kRenamed, kRenamed, RenameOutcome::Failed));
    EXPECT_EQ(copied.entries[2].reason,
        "c.jpg could not be copied to Renamed Files/H3.JPG: It is a symbolic link that points to "
        "nothing.");
    EXPECT_EQ(copied.renamed, 2u);
    EXPECT_TRUE(IsRegular(dir("Renamed Files/H1.JPG")));
    EXPECT_EQ(Contents(dir, "Renamed Files"),
        (std::map<std::string, std::string> {{"H1.JPG", "picture"}, {"H2.JPG", "far away"}}));
    struct stat st;
    ASSERT_EQ(::stat(dir("Renamed Files/H1.JPG").c_str(), &st), 0);
    // The time is that of the picture, not of the link.
    EXPECT_EQ(st.st_mtim.tv_sec, 1000);
    EXPECT_EQ(LinkText(dir("a.jpg")), "store/pic.jpg");
    EXPECT_EQ(Contents(outside), (std::map<std::string, std::string> {{"far.jpg", "far away"}}));

    const RenameRunResult moved = RenameFiles(dir.path(), list, false);
    // In place all three succeed, the broken link included, because a rename moves the link and
    // never needs its target.
    EXPECT_EQ(moved.renamed, 3u);
    EXPECT_EQ(LinkText(dir("H1.JPG")), "store/pic.jpg");
    EXPECT_EQ(LinkText(dir("H3.JPG")), "store/gone.jpg");
    EXPECT_EQ(dir.Read("store/pic.jpg"), "picture");
}

TEST(RenamePreserve, ASecondRunReplacesOlderCopiesByNameNeverThroughThem)
{
    TestDir dir;
    TestDir elsewhere;
    for (const char* name : {"a", "b", "c"})
        dir.MakeFile(std::string(name) + ".jpg", std::string("new ") + name);
    dir.MakeFile("Renamed Files/H1.JPG", "edited by the user");
    // The hard link shares its data with the older copy. Writing into that copy would change
    // kept.jpg too, while replacing it by name leaves kept.jpg alone.
    ASSERT_EQ(::link(dir("Renamed Files/H1.JPG").c_str(), dir("kept.jpg").c_str()), 0);
    elsewhere.MakeFile("victim.jpg", "not to be written");
    // Opening H2.JPG for writing would follow this link and overwrite the victim.
    ASSERT_EQ(::symlink(elsewhere("victim.jpg").c_str(), dir("Renamed Files/H2.JPG").c_str()), 0);

    const RenameRunResult result = RenameFiles(
        dir.path(), Plan({{"a.jpg", "H1.JPG"}, {"b.jpg", "H2.JPG"}, {"c.jpg", "H3.JPG"}}), true);
    EXPECT_EQ(result.renamed, 3u);
    // H1.JPG and H2.JPG were already taken, the second by a link; H3.JPG is new and does not
    // count.
    EXPECT_EQ(result.replaced, 2u);
    EXPECT_EQ(Contents(dir, "Renamed Files"),
        (std::map<std::string, std::string> {
            {"H1.JPG", "new a"}, {"H2.JPG", "new b"}, {"H3.JPG", "new c"}}));
    EXPECT_TRUE(IsRegular(dir("Renamed Files/H2.JPG")));
    EXPECT_EQ(dir.Read("kept.jpg"), "edited by the user");
    EXPECT_EQ(elsewhere.Read("victim.jpg"), "not to be written");
}

TEST(RenameInPlace, OnlyNamesThatChangeAreCounted)
{
    TestDir dir;
    dir.MakeFile("H1.JPG", "one");
    dir.MakeFile("b.jpg", "two");
    const RenameList list = Plan({{"H1.JPG", "H1.JPG"}, {"b.jpg", "H2.JPG"}});
    // The run in place comes first and uses up b.jpg, so the file is made again for the copying
    // run. The H2.JPG it left in the folder is no clash there, because copies go to the
    // sub-folder.
    for (const bool preserve : {false, true}) {
        const RenameRunResult result = RenameFiles(dir.path(), list, preserve);
        EXPECT_THAT(Outcomes(result), ElementsAre(RenameOutcome::Unchanged, kRenamed));
        EXPECT_EQ(result.ticked, 1u);
        EXPECT_EQ(result.renamed, 1u);
        EXPECT_EQ(result.unchanged, 1u);
        if (!preserve)
            dir.MakeFile("b.jpg", "two");
    }
    // With preserve, a file whose name does not change is still copied, so the sub-folder holds
    // the complete set.
    EXPECT_EQ(dir.Read("Renamed Files/H1.JPG"), "one");
}

TEST(RenamePlanning, ChainsFromTheirFreeEndRingsThroughAParkedNameCopiesInListOrder)
{
    const RenameList list = Plan({{"x", "y"}, {"y", "z"}, {"p", "q"}, {"q", "p"}, {"same", "same"},
        {"off", "OFF"}, {"none", ""}});
    RenameList unticked = list;
    unticked[5].Checked = false;
    // In place and without a listing, the planner has to read the folder itself, and this one does
    // not exist.
    const PlanOrProblems inPlace = MakeRenamePlan("/nowhere", unticked, false, nullptr);
    // The folder cannot be listed for the clash check: the plan says so.
    ASSERT_EQ(inPlace.problems.size(), 1u);

    // An empty listing marked as read says that no other names are taken, so a plan can be made
    // without a real folder.
    ListResult listed;
    listed.outcome = ListOutcome::Listed;
    const PlanOrProblems made = MakeRenamePlan("/f", unticked, false, &listed);
    ASSERT_THAT(made.problems, IsEmpty());
    std::vector<std::string> steps;
    // Only the prefix of a parked name is known here, so the whole name is replaced by a fixed
    // word before comparing.
    for (const PlanStep& step : made.plan.steps)
        steps.push_back((step.from.starts_with(kParkedNamePrefix) ? "parked" : step.from) + ">"
            + (step.to.starts_with(kParkedNamePrefix) ? "parked" : step.to));
    // The free name z lets y go first, and then x can take y. In the ring no name is free, so p is
    // parked, q becomes p, and the parked file becomes q. The unticked entry, the one without a
    // new name and the unchanged one need no step.
    EXPECT_THAT(steps, ElementsAre("y>z", "x>y", "p>parked", "q>p", "parked>q"));
    ASSERT_EQ(made.plan.groups.size(), 2u);
    EXPECT_EQ(made.plan.groups[0].kind, RenameGroupKind::Chain);
    EXPECT_EQ(made.plan.groups[1].kind, RenameGroupKind::Ring);
    // The count is of steps, not files: two files trading names take three moves because of the
    // parking.
    EXPECT_EQ(made.plan.groups[1].count, 3u);
    // The value is an index into the rename list, where entry 4 keeps its own name.
    EXPECT_THAT(made.plan.unchanged, ElementsAre(4u));

    // Copying leaves the sources where they are, so no step has to wait for another and nothing is
    // parked. This uses the list with all entries ticked, which is why off appears, and a name
    // that stays the same still gets a copy.
    const PlanOrProblems copies = MakeRenamePlan("/f", list, true, nullptr);
    ASSERT_THAT(copies.problems, IsEmpty());
    std::vector<std::string> copied;
    for (const PlanStep& step : copies.plan.steps)
        copied.push_back(step.from + ">" + step.to);
    EXPECT_THAT(copied, ElementsAre("x>y", "y>z", "p>q", "q>p", "same>same", "off>OFF"));
}

} // namespace
} // namespace parvane::test
