// The file list: which files are listed, in which order, moving entries, ticks.

#include "rename/RenameList.h"
#include "FaultyFileSystem.h"
#include "GateFileSystem.h"
#include "TestDir.h"

#include <cerrno>
#include <chrono>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace parvane::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Keeps the list's order, so comparing the result checks the sorting as well as the choice of
// files.
std::vector<std::string> Originals(const RenameList& list)
{
    std::vector<std::string> names;
    for (const RenameEntry& entry : list)
        names.push_back(entry.OriginalName);
    return names;
}

// Sets the flag at the index the extension has in kKnownExtensions. A spelling that is not in that
// table sets nothing and leaves the selection empty.
ExtensionSelection Known(std::initializer_list<std::string_view> extensions)
{
    ExtensionSelection selection;
    for (const std::string_view extension : extensions)
        for (size_t i = 0; i < kKnownExtensions.size(); ++i)
            if (kKnownExtensions[i] == extension)
                selection.known[i] = true;
    return selection;
}

// Fills the two free-text fields; a test that gives only one leaves the second empty.
ExtensionSelection Other(std::string first, std::string second = {})
{
    ExtensionSelection selection;
    selection.other = {std::move(first), std::move(second)};
    return selection;
}

class RenameListing : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"b.png", "A.PNG", "c.jpg", "d.jpeg", "e.JPG", "f.tif", "g.tiff",
                 "noext", "h.", ".png", "i.gif", "j.webp", "k.HEIC"})
            dir.MakeFile(name, name);
        // Two traps for every listing: a matching file one level down, and a folder whose own name
        // ends like a picture's.
        dir.MakeFile("sub/inner.png");
        dir.MakeFolder("folder.png");
    }

    // Lists the fixture's folder and returns the names, checking on the way that each new entry
    // comes ticked and without a new name.
    std::vector<std::string> Listed(const ExtensionSelection& selection)
    {
        RenameList list;
        EXPECT_EQ(ListImageFiles(dir.path(), selection, list).outcome, ListOutcome::Listed);
        for (const RenameEntry& entry : list) {
            EXPECT_TRUE(entry.Checked);
            EXPECT_TRUE(entry.NewName.empty());
        }
        return Originals(list);
    }

    TestDir dir;
};

TEST_F(RenameListing, ListsTheSelectedFilesInNameOrderNeverFolders)
{
    // Written in no strict order, with .png last although a dot sorts before the letters; the loop
    // below sorts each expectation before comparing.
    const std::vector<std::string> everything = {"A.PNG", "b.png", "c.jpg", "d.jpeg", "e.JPG",
        "f.tif", "g.tiff", "h.", "i.gif", "j.webp", "k.HEIC", "noext", ".png"};
    // Known extensions and free text match regardless of case, but exactly otherwise: JPG does not
    // take d.jpeg, and tif does not take g.tiff. In the free text a dot or a leading blank is part
    // of the extension, so " png;jpg" finds only the jpg files, and empty parts between semicolons
    // match nothing.
    const struct {
        ExtensionSelection selection;
        std::vector<std::string> names;
    } cases[] = {
        {Known({"PNG"}), {".png", "A.PNG", "b.png"}},
        {Known({"JPG"}), {"c.jpg", "e.JPG"}},
        {Known({"JPEG"}), {"d.jpeg"}},
        {Known({"TIFF"}), {"g.tiff"}},
        {Other("tif"), {"f.tif"}},
        {Other("png"), {".png", "A.PNG", "b.png"}},
        {Other(".png"), {}},
        {Other(" png"), {}},
        // a list of whole extensions, each matched as a whole
        {Other("webp;heic;avif"), {"j.webp", "k.HEIC"}},
        {Other("png;jpg"), {".png", "A.PNG", "b.png", "c.jpg", "e.JPG"}},
        {Other(" png;jpg"), {"c.jpg", "e.JPG"}},
        {Other(";;gif;"), {"i.gif"}},
        {Other("gif; *"), {"i.gif"}},
        {Other("", "GiF"), {"i.gif"}},
        {Known({"GIF", "TIFF"}), {"g.tiff", "i.gif"}},
        {Other("*"), everything},
        {Other("", "*"), everything},
        {Other("png;*"), everything},
        {Other(" *"), {}},
        {ExtensionSelection {}, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> expected = c.names;
        // the layer's order: case-insensitive by name
        std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
            return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive)
                < 0;
        });
        EXPECT_THAT(Listed(c.selection), ElementsAreArray(expected))
            << "other '" << c.selection.other[0] << "' / '" << c.selection.other[1] << "'";
    }
}

TEST_F(RenameListing, ExtensionTestOnItsOwn)
{
    // Only the star takes a file without an extension. An empty field does not, or leaving both
    // fields blank would select noext.
    EXPECT_TRUE(IsExtensionSelected("", Other("*")));
    EXPECT_FALSE(IsExtensionSelected("", Other("")));
    EXPECT_TRUE(IsExtensionSelected("PNG", Other("x", "png")));
    EXPECT_FALSE(IsExtensionSelected("JPG", Known({"JPEG"})));
}

TEST_F(RenameListing, AnEmptyFolderPathKeepsTheList)
{
    // Unticked and already named, so a list that was rebuilt would show: a fresh entry has neither
    // a new name nor a cleared tick.
    RenameList list = {{"kept.jpg", "New.JPG", false}};
    EXPECT_EQ(ListImageFiles("", Other("*"), list).outcome, ListOutcome::Unchanged);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].NewName, "New.JPG");
}

TEST_F(RenameListing, AnUnreadableFolderEmptiesTheList)
{
    RenameList list = {{"old.jpg", "", true}};
    // The folder does not exist. The old entries have to go, as they would belong to a folder no
    // longer shown, and the error names the path.
    const ListResult missing = ListImageFiles(dir("gone"), Other("*"), list);
    EXPECT_EQ(missing.outcome, ListOutcome::FolderUnreadable);
    EXPECT_THAT(missing.error, HasSubstr(dir("gone")));
    EXPECT_THAT(list, IsEmpty());

    ScopedFaultyFileSystem fs;
    // Here the folder does exist, and it is the listing itself that fails with a permission error.
    fs->Fail(FsOp::ListFolder, dir.path(), EACCES);
    // Filled again because the first call emptied it; otherwise the check for an empty list would
    // prove nothing.
    list = {{"old.jpg", "", true}};
    EXPECT_EQ(ListImageFiles(dir.path(), Other("*"), list).outcome, ListOutcome::FolderUnreadable);
    EXPECT_THAT(list, IsEmpty());
}

TEST_F(RenameListing, ALinkThatPointsNowhereIsListedAsTheNameItIs)
{
    // The target is never made. The link is chosen by its own extension, and it is not reported
    // among the skipped entries.
    ASSERT_EQ(::symlink("nowhere.png", dir("dangling.png").c_str()), 0);
    RenameList list;
    const ListResult result = ListImageFiles(dir.path(), Known({"PNG"}), list);
    EXPECT_EQ(result.outcome, ListOutcome::Listed);
    EXPECT_THAT(Originals(list), ElementsAre(".png", "A.PNG", "b.png", "dangling.png"));
    EXPECT_THAT(result.skipped, IsEmpty());
}

// The temporary files of a run going on, or left by a killed one (a repair's copy, a rewrite,
// the renamer's own parked names), are never listed, even with "*": renamed, they would break
// that run or turn a leftover into a photo of the user's. Names only like them are listed.
TEST_F(RenameListing, TemporariesOfRunsAreNeverListed)
{
    // The first three have the exact form of a temporary. The other three each miss it by a
    // little: notours has seven characters where six are due, the next lacks the leading dot, and
    // the last ends in five characters instead of six.
    for (const char* name :
        {".e.png.parvane-h12-AbCd3f", ".e.png.parvane-x1Y2z3", ".parvane-rename-s5aqtbvmqc",
            ".e.png.parvane-notours", "e.png.parvane-x1Y2z3", ".e.png.parvane-h12-AbCd3"})
        dir.MakeFile(name);
    EXPECT_THAT(Listed(Other("*")),
        ElementsAre(".e.png.parvane-h12-AbCd3", ".e.png.parvane-notours", ".png", "A.PNG", "b.png",
            "c.jpg", "d.jpeg", "e.JPG", "e.png.parvane-x1Y2z3", "f.tif", "g.tiff", "h.", "i.gif",
            "j.webp", "k.HEIC", "noext"));
}

TEST_F(RenameListing, AFolderThatDoesNotAnswerIsReportedAndGivenNoSecondThread)
{
    auto gate = std::make_unique<GateFileSystem>();
    // Ownership moves into the scoped installer on the next line, so this plain pointer is how the
    // test still reaches the gate. It may be used only while installed lives.
    GateFileSystem* hanging = gate.get();
    ScopedFileSystem installed(std::move(gate));
    using std::chrono::milliseconds;
    RenameList list = {{"old.jpg", "", true}};
    // The gate holds the read, so the call has to give up after 50 ms and come back by itself. The
    // old entries are dropped, just as for a folder that cannot be read.
    const ListResult first
        = ListImageFiles(dir.path(), Other("*"), list, {}, ListDetail::Kinds, milliseconds(50));
    EXPECT_EQ(first.outcome, ListOutcome::NoAnswer);
    EXPECT_THAT(list, IsEmpty());
    EXPECT_TRUE(hanging->entered);
    // The first read still hangs, past the limit: the next listing of that folder is told so at
    // once, without reading it again.
    const ListResult again
        = ListImageFiles(dir.path(), Other("*"), list, {}, ListDetail::Kinds, milliseconds(50));
    EXPECT_EQ(again.outcome, ListOutcome::NoAnswer);
    // Still one: the second call was answered from the knowledge that a read is outstanding, and
    // never reached the file system.
    EXPECT_EQ(hanging->listings, 1);

    // Release only lets the held read go on; it ends a little later on its own thread. Listing
    // before that could still be told that there is no answer, hence the polling loop.
    hanging->Release();
    // Once the hanging read has come back (and left the layer), the folder is read again.
    while (ListingOutstanding(dir.path()))
        std::this_thread::sleep_for(milliseconds(5));
    EXPECT_EQ(ListImageFiles(dir.path(), Other("*"), list).outcome, ListOutcome::Listed);
    EXPECT_FALSE(list.empty());
}

TEST_F(RenameListing, StopsWhenAsked)
{
    std::stop_source stop;
    // Asked before the listing starts, so the result does not depend on how fast the folder is
    // read.
    stop.request_stop();
    RenameList list;
    const ListResult result = ListImageFiles(dir.path(), Other("*"), list, {{}, stop.get_token()});
    EXPECT_EQ(result.outcome, ListOutcome::Stopped);
    EXPECT_THAT(list, IsEmpty());
}

TEST(RenameEntries, MovingSwapsNeighboursAndDropsTheMovedName)
{
    RenameList list = {{"a", "A", true}, {"b", "B", false}, {"c", "C", true}};
    // The first entry cannot go up and the last cannot go down. Index 3 is one past the end and is
    // refused rather than read.
    EXPECT_FALSE(MoveEntry(list, 0, MoveDirection::Up));
    EXPECT_FALSE(MoveEntry(list, 2, MoveDirection::Down));
    EXPECT_FALSE(MoveEntry(list, 3, MoveDirection::Up));
    EXPECT_THAT(Originals(list), ElementsAre("a", "b", "c"));

    // A move returns the entry's new index, which lets a caller keep it selected. Here a and b
    // change places, and only a, the one moved, loses its new name; b keeps both its name and its
    // cleared tick.
    EXPECT_EQ(MoveEntry(list, 0, MoveDirection::Down), 1u);
    EXPECT_THAT(Originals(list), ElementsAre("b", "a", "c"));
    EXPECT_EQ(list[1].NewName, ""); // the moved one
    EXPECT_TRUE(list[1].Checked);
    EXPECT_EQ(list[0].NewName, "B");
    EXPECT_FALSE(list[0].Checked);

    // The order b, a, c becomes b, c, a.
    EXPECT_EQ(MoveEntry(list, 2, MoveDirection::Up), 1u);
    EXPECT_THAT(Originals(list), ElementsAre("b", "c", "a"));
}

TEST(RenameEntries, DraggingMovesOneEntryToItsPlace)
{
    RenameList list = {{"a", "A"}, {"b", "B"}, {"c", "C"}, {"d", "D"}};
    // The target is the index the entry has afterwards, not a gap between rows: a goes from 0 to
    // 2, and b and c each step back by one.
    EXPECT_EQ(MoveEntryTo(list, 0, 2), 2u);
    EXPECT_THAT(Originals(list), ElementsAre("b", "c", "a", "d"));
    EXPECT_EQ(list[2].NewName, "");
    EXPECT_EQ(list[0].NewName, "B");
    // Towards the front the others step forward instead: d goes to 0, and b, c and a follow in
    // their old order.
    EXPECT_EQ(MoveEntryTo(list, 3, 0), 0u);
    EXPECT_THAT(Originals(list), ElementsAre("d", "b", "c", "a"));
    // Dropping an entry on its own place is no move, and it reports none, so the entry need not
    // lose its name.
    EXPECT_FALSE(MoveEntryTo(list, 1, 1));
    EXPECT_FALSE(MoveEntryTo(list, 4, 0));
    // An index equal to the size is not taken as "append"; the last valid target here is 3.
    EXPECT_FALSE(MoveEntryTo(list, 0, 4));
}

TEST(RenameEntries, TicksAndNewNames)
{
    // One entry ticked and one not, so that ticking all has something to change.
    RenameList list = {{"a", "", true}, {"b", "", false}};
    EXPECT_FALSE(HasNewNames(list));
    SetAllChecked(list, true);
    EXPECT_TRUE(list[0].Checked && list[1].Checked);
    SetAllChecked(list, false);
    EXPECT_FALSE(list[0].Checked || list[1].Checked);
    list[1].NewName = "B"; // unticked, yet it counts
    EXPECT_TRUE(HasNewNames(list));
}

} // namespace
} // namespace parvane::test
