// The request: what the window starts with, the stored lists and their repair, the Display
// checks in their order, and the messages after a run.

#include "TestEnvironment.h"
#include "common/Settings.h"
#include "dirdisplay/DirDisplayRequest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace parvane::test {
namespace {

using ::testing::HasSubstr;

// The tests drive DirDisplayRequest without a window: Store or SaveToSettings puts values into the
// settings, FromSettings turns them back into a request, and the outcome is judged by fields,
// stored text or the answer of Check. Stored values outlive a request, so the Request fixture
// clears them around each test and a test has to store its values before it calls the function
// that reads them. The last test uses no fixture, as it passes its input straight to the message
// functions.
void Store(const char* key, const char* value)
{
    WriteSetting(
        QStringLiteral("DirectoryDisplay"), QString::fromLatin1(key), QString::fromUtf8(value));
}

// A setting that is not there reads as "(none)", which keeps it apart from one stored as empty
// text.
std::string Stored(const char* key)
{
    return ReadSetting(
        QStringLiteral("DirectoryDisplay"), QString::fromLatin1(key), QStringLiteral("(none)"))
        .toStdString();
}

// Keeps the order of the list, so one comparison checks both which keys are present and where they
// stand. With checkedOnly set, unchecked entries are skipped and the rest stay in list order.
std::vector<std::string> Keys(const PropertyList& list, bool checkedOnly = false)
{
    std::vector<std::string> keys;
    for (const DisplayProperty& entry : list) {
        if (!checkedOnly || entry.checked)
            keys.push_back(entry.key);
    }
    return keys;
}

class Request : public ::testing::Test {
protected:
    // Clearing before the test matters as much as clearing after it: the defaults test expects
    // that nothing at all is stored.
    void SetUp() override { ClearSettings(); }
    void TearDown() override { ClearSettings(); }
};

TEST_F(Request, FirstUseStartsWithTheDefaults)
{
    const DirDisplayRequest request = DirDisplayRequest::FromSettings();
    // -1 stands for no format chosen, a state that Check refuses.
    EXPECT_EQ(request.formatIndex, -1);
    EXPECT_TRUE(request.includeFolders && request.includeSubfolders && request.includeFiles);
    EXPECT_EQ(request.folderProperties, FolderPropertyCatalogue());
    EXPECT_EQ(request.fileProperties, FilePropertyCatalogue());
    EXPECT_EQ(request.xmlType, 0);
    EXPECT_EQ(request.Delimiter(), "\t");
    // A missing value counts as yes. The setting is read anew at each call, so storing "0" changes
    // the answer at once and no request object is needed.
    EXPECT_TRUE(DirDisplayRequest::SaveFormValues());
    Store("SaveFormValues", "0");
    EXPECT_FALSE(DirDisplayRequest::SaveFormValues());
}

TEST_F(Request, StoredValuesComeBackAsTheyWereLeft)
{
    DirDisplayRequest request = DirDisplayRequest::FromSettings();
    request.formatIndex = 2;
    request.includeSubfolders = false;
    // Moving an entry shows that the order is stored too, not just the checks. After the swap
    // index 0 holds the entry that was at 6, so the next line checks that one and the former first
    // entry stays unchecked.
    std::swap(request.fileProperties[0], request.fileProperties[6]); // Short Path first
    request.fileProperties[0].checked = true;
    request.folderProperties[0].checked = true; // Full Name
    request.folderProperties[9].checked = true; // Size
    request.SaveToSettings();

    // Each entry is written as display name, "|", key and a closing ";", whether it is checked or
    // not. The checked ones are kept apart, as keys alone.
    EXPECT_EQ(Stored("FolderInfo"),
        "Full Name|Path;Date Created|DateCreated;Date Last Accessed|DateLastAccessed;"
        "Date Last Modified|DateLastModified;File Quantity|Files;Is Root|IsRootFolder;"
        "Parent Folder|ParentFolder;Short Name|ShortName;Short Path|ShortPath;Size|Size;"
        "Subfolder Quantity|Subfolders;Type|Type;");
    EXPECT_EQ(Stored("FolderSelected"), "Path;Size;");
    EXPECT_EQ(Stored("FileSelected"), "ShortPath;");
    EXPECT_EQ(Stored("DisplayFormat"), "2");
    EXPECT_EQ(Stored("FolderSubs"), "0");

    const DirDisplayRequest again = DirDisplayRequest::FromSettings();
    EXPECT_EQ(again.formatIndex, 2);
    EXPECT_FALSE(again.includeSubfolders);
    EXPECT_EQ(again.folderProperties, request.folderProperties);
    EXPECT_EQ(again.fileProperties, request.fileProperties); // Path stays unchecked
}

TEST_F(Request, AStoredListIsRepaired)
{
    // No Type; an entry without "|"; a repeated key; a name no document can use; an empty name.
    const PropertyList list = RestorePropertyList(
        "Size|Size;Full Name|Path;broken;Path again|path;1st<|Files;|Subfolders;Colour|Colour",
        "size;Colour;Type;", FolderPropertyCatalogue());
    // Size, Path and Colour keep their stored places, Colour although the catalogue does not know
    // it. "Path again|path" repeats Path in another case, and the entries for Files and Subfolders
    // are dropped for their names. Those two keys then return from the catalogue with the eight
    // others that were missing, in catalogue order.
    EXPECT_THAT(Keys(list),
        ::testing::ElementsAre("Size", "Path", "Colour", "DateCreated", "DateLastAccessed",
            "DateLastModified", "Files", "IsRootFolder", "ParentFolder", "ShortName", "ShortPath",
            "Subfolders", "Type"));
    // Keys are matched without regard to case, so "size" checks Size. Type is checked although the
    // repair had to add it.
    EXPECT_THAT(Keys(list, true), ::testing::ElementsAre("Size", "Colour", "Type"));
    EXPECT_EQ(list[0].displayName, "Size");

    Store("DisplayFormat", "5");
    Store("FileInclude", "0");
    const DirDisplayRequest request = DirDisplayRequest::FromSettings();
    // A stored format of 5 is not brought to the nearest valid one but falls back to no choice.
    EXPECT_EQ(request.formatIndex, -1);
    EXPECT_FALSE(request.includeFiles);
}

TEST_F(Request, DisplayChecksInTheirOrder)
{
    // A new request already has both property lists filled, otherwise index 0 would not exist
    // here. This one passes each check, and every case below spoils a copy of it in one way.
    DirDisplayRequest ready;
    ready.folder = "/tmp";
    ready.formatIndex = 0;
    ready.folderProperties[0].checked = true;
    ready.fileProperties[0].checked = true;
    // An empty result means that nothing is wrong; a refusal carries the message.
    EXPECT_FALSE(ready.Check());

    // The cases follow the order of the checks. The first one leaves several things missing, yet
    // only the directory is asked for: the earliest failing check decides.
    const struct {
        std::function<void(DirDisplayRequest&)> change;
        const char* message;
        const char* focus;
    } cases[] = {
        {[](DirDisplayRequest& r) { r = DirDisplayRequest(); }, // everything missing
            "Please select the directory that you wish to display", ""},
        {[](DirDisplayRequest& r) { r.formatIndex = -1; }, "Please select the display format",
            "optFormat_0"},
        {[](DirDisplayRequest& r) { r.includeFolders = r.includeFiles = false; },
            "You must include either folders, files, or both", ""},
        {[](DirDisplayRequest& r) { r.folderProperties[0].checked = false; },
            "Please identify the folder data to include in the display", ""},
        {[](DirDisplayRequest& r) { r.fileProperties[0].checked = false; },
            "Please identify the file data to include in the display", ""},
    };
    for (const auto& c : cases) {
        DirDisplayRequest request = ready;
        c.change(request);
        const CheckResult refusal = request.Check();
        // This has to be an ASSERT, because the following lines look inside the refusal and it
        // must hold a value.
        ASSERT_TRUE(refusal) << c.message;
        EXPECT_EQ(refusal->text, c.message);
        EXPECT_EQ(refusal->icon, MsgIcon::Exclamation);
        EXPECT_EQ(refusal->buttons, MsgButtons::Ok);
        EXPECT_EQ(refusal->focus, c.focus);
    }

    // Unchecked folder data does not matter when folders are left out.
    DirDisplayRequest filesOnly = ready;
    filesOnly.includeFolders = false;
    filesOnly.folderProperties[0].checked = false;
    EXPECT_FALSE(filesOnly.Check());
}

TEST_F(Request, OutputSettingsAreReadAgainAtDisplay)
{
    DirDisplayRequest request = DirDisplayRequest::FromSettings();
    // Stored after the request was built, so the request does not know the new values until
    // ReadOutputSettings is called.
    Store("XmlType", "1");
    Store("TextDelimiter", "CHR-44");
    request.ReadOutputSettings();
    EXPECT_EQ(request.xmlType, 1);
    // "CHR-44" gives a character by its code, and 44 is the comma. Other text, such as ";" below,
    // is used as it stands.
    EXPECT_EQ(request.Delimiter(), ",");
    Store("TextDelimiter", ";");
    EXPECT_EQ(DirDisplayRequest::FromSettings().Delimiter(), ";");
}

TEST(DisplayMessages, UnreadablePathsAreListedAndTheRestCounted)
{
    std::vector<std::string> problems;
    // 25 paths against a limit of 20: /x/0 to /x/19 are listed and the remaining 5 are only
    // counted.
    for (int i = 0; i < 25; ++i)
        problems.push_back("cannot open folder /x/" + std::to_string(i) + ": Permission denied");
    const NoticeMessage message = UnreadablePathsMessage(problems);
    EXPECT_EQ(message.icon, MsgIcon::Exclamation);
    EXPECT_TRUE(message.title.empty()); // the window's caption
    EXPECT_THAT(
        message.text, HasSubstr("\ncannot open folder /x/19: Permission denied\n... and 5 more."));
    // /x/20 is the first path past the limit, so its absence pins the cut exactly.
    EXPECT_THAT(message.text, ::testing::Not(HasSubstr("/x/20")));

    const NoticeMessage xsl = XslFailureMessage({2, "cannot open file /a.xsl", 0, {}});
    EXPECT_EQ(xsl.title, "XmlApplyXsl");
    EXPECT_EQ(xsl.icon, MsgIcon::Critical);
}

} // namespace
} // namespace parvane::test
