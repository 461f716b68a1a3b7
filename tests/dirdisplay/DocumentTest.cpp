// The directory document: its shape in both forms, the order of its elements and properties,
// the names and value texts, the include flags, and what happens with links and with folders
// and files that cannot be read.

#include "DisplayTestTree.h"
#include "FaultyFileSystem.h"
#include "dirdisplay/DirectoryDocument.h"
#include "dirdisplay/DisplayOutput.h"

#include <libxml/parser.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace parvane::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Runs the whole display and expects it to end as Done, also for trees with unreadable entries:
// those are reported in the output's unreadable list, not through the outcome. The check is an
// EXPECT, so the output still comes back to the caller when it fails.
DisplayOutput XmlOutput(const DirectoryDisplayOptions& options)
{
    DisplayOutput output
        = ProduceDirectoryDisplay(options, DisplayFormat::Xml, options.xmlType, "\t");
    EXPECT_EQ(output.outcome, DisplayOutcome::Done);
    return output;
}

std::string Xml(const DirectoryDisplayOptions& options)
{
    return XmlOutput(options).bytes;
}

// The search resumes behind the inserted text, so a replacement that itself contains the
// placeholder is not replaced again. The placeholder must not be empty: an empty one matches at
// every position and the loop would not end.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// GoogleTest builds a new fixture for each test, so a test may add to or alter its tree freely.
// The time zone and default locale set here belong to the whole process and stay set after the
// test.
class DirectoryDocument : public ::testing::Test {
protected:
    void SetUp() override { UseKnownDateForms(); }
    DisplayTree tree;
};

// Sizes cover everything below a folder, quantities just its direct entries: the root has 5 + 3 +
// 0 + 2 + 4 = 14 bytes, but 4 files without b.md and 2 sub-folders without deep. Files are ordered
// without regard to case, which puts README after archive.tar.gz. A time of exactly midnight is
// written as the date alone, as .profile shows.
TEST_F(DirectoryDocument, AttributeFormHasPropertiesInListOrderThenFoldersThenFiles)
{
    const DirectoryDisplayOptions options = OptionsFor(tree.root,
        {"Size", "Path", "Files", "Subfolders", "IsRootFolder", "ParentFolder"},
        {"Name", "Size", "Extension", "DateLastModified"});
    const std::string expected = Replace(
        R"(<directory_display style="attribute" path="ROOT">
  <folder size="14" full_name="ROOT" file_quantity="4" subfolder_quantity="2" is_root="False" parent_folder="PARENT">
    <folder size="0" full_name="ROOT/empty" file_quantity="0" subfolder_quantity="0" is_root="False" parent_folder="ROOT"/>
    <folder size="4" full_name="ROOT/sub" file_quantity="1" subfolder_quantity="1" is_root="False" parent_folder="ROOT">
      <folder size="0" full_name="ROOT/sub/deep" file_quantity="0" subfolder_quantity="0" is_root="False" parent_folder="ROOT/sub"/>
      <file name="b.md" size="4" extension="MD" date_last_modified="1/2/23 3:04:05 PM"/>
    </folder>
    <file name=".profile" size="2" extension="PROFILE" date_last_modified="1/3/23"/>
    <file name="a.txt" size="5" extension="TXT" date_last_modified="1/2/23 3:04:05 PM"/>
    <file name="archive.tar.gz" size="3" extension="GZ" date_last_modified="1/2/23 3:04:05 PM"/>
    <file name="README" size="0" extension="" date_last_modified="1/2/23 3:04:05 PM"/>
  </folder>
</directory_display>
)",
        "ROOT", tree.root);
    EXPECT_EQ(Xml(options),
        Replace(expected, "PARENT", std::filesystem::path(tree.root).parent_path().string()));
}

TEST_F(DirectoryDocument, ElementFormPutsPropertyElementsBeforeTheChildren)
{
    DirectoryDisplayOptions options = OptionsFor(tree.root, {"Path"}, {"Name", "Type"}, 0);
    // The trailing slash stays in the path attribute, which repeats the option as given, but is
    // dropped from the full names of the folders.
    options.rootPath = tree.root + "/sub/";
    EXPECT_EQ(Xml(options),
        Replace(R"(<directory_display style="element" path="ROOT/sub/">
  <folder>
    <full_name>ROOT/sub</full_name>
    <folder>
      <full_name>ROOT/sub/deep</full_name>
    </folder>
    <file>
      <name>b.md</name>
      <type>Markdown document</type>
    </file>
  </folder>
</directory_display>
)",
            "ROOT", tree.root));
}

// Two routes must agree byte for byte: the text that the display produces directly, and the
// document tree built in memory and then saved by libxml2. A change to escaping, indentation or
// element order in one of them has to be made in the other as well.
TEST_F(DirectoryDocument, StreamedXmlIsWhatTheBuiltDocumentSaves)
{
    for (const int16_t xmlType : {int16_t {0}, int16_t {1}}) {
        const DirectoryDisplayOptions options = OptionsFor(tree.root,
            {"Path", "DateLastModified", "Size", "Files", "Subfolders", "Type", "ParentFolder"},
            {"Name", "Path", "Size", "Extension", "DateLastAccessed", "Attributes"}, xmlType);
        DirectoryDocumentResult built = BuildDirectoryDocument(options);
        EXPECT_EQ(Xml(options), Saved(built.document.get())) << "xmlType " << xmlType;
    }
}

TEST_F(DirectoryDocument, IncludeFlagsLeaveOutPropertiesFilesOrSubfolders)
{
    DirectoryDisplayOptions options = OptionsFor(tree.root, {"Path"}, {"Name"});
    // Folder elements stay and keep the nesting; they just lose their properties. Leaving out
    // files, further down, removes the file elements themselves.
    options.includeFolders = false;
    EXPECT_EQ(Xml(options),
        Replace(R"(<directory_display style="attribute" path="ROOT">
  <folder>
    <folder/>
    <folder>
      <folder/>
      <file name="b.md"/>
    </folder>
    <file name=".profile"/>
    <file name="a.txt"/>
    <file name="archive.tar.gz"/>
    <file name="README"/>
  </folder>
</directory_display>
)",
            "ROOT", tree.root));

    options.includeFolders = true;
    options.includeFiles = false;
    EXPECT_THAT(Xml(options), ::testing::Not(HasSubstr("<file")));

    // Without sub-folders the root's size still covers them.
    options = OptionsFor(tree.root, {"Size", "Subfolders"}, {});
    options.includeSubfolders = false;
    options.includeFiles = false;
    EXPECT_EQ(Xml(options),
        "<directory_display style=\"attribute\" path=\"" + tree.root
            + "\">\n  <folder size=\"14\" subfolder_quantity=\"2\"/>\n</directory_display>\n");
}

TEST_F(DirectoryDocument, NamesComeFromDisplayNamesAndUnknownKeysGiveEmptyValues)
{
    DirectoryDisplayOptions options = OptionsFor(tree.root + "/sub", {}, {});
    // Four rules in one list: an unchecked entry is skipped, a key matches in any case
    // (subFOLDERS), an unknown key still gives its attribute with an empty value, and the
    // attribute's name is made from the display name and not from the key.
    options.folderProperties = {{"Date Last Accessed", "DateLastAccessed", false},
        {"Subfolder Quantity", "subFOLDERS", true}, {"Colour", "Colour", true},
        {"Name", "Name", true}};
    options.fileProperties
        = {{"Where It Is", "ParentFolder", true}, {"Attributes", "Attributes", true}};
    // The sub-folder deep gets no element, yet it is still counted in subfolder_quantity.
    options.includeSubfolders = false;
    EXPECT_EQ(Xml(options),
        Replace(R"(<directory_display style="attribute" path="ROOT/sub">
  <folder subfolder_quantity="1" colour="" name="sub">
    <file where_it_is="ROOT/sub" attributes="33188"/>
  </folder>
</directory_display>
)",
            "ROOT", tree.root));
}

// Size is not among the keys here. It covers all levels even when sub-folders are left out, so
// asking for it at "/" would mean adding up the whole file system.
TEST_F(DirectoryDocument, TheFileSystemRootIsRootAndHasNoParent)
{
    DirectoryDisplayOptions options = OptionsFor("/", {"IsRootFolder", "ParentFolder", "Path"}, {});
    options.includeSubfolders = false;
    options.includeFiles = false;
    EXPECT_THAT(
        Xml(options), HasSubstr("<folder is_root=\"True\" parent_folder=\"\" full_name=\"/\"/>"));
}

TEST_F(DirectoryDocument, EveryKindOfEntryIsListedAsItselfAndNeverOpened)
{
    TestDir outside;
    // If the link to this folder were followed, these 1000 bytes would show up in the total.
    outside.MakeFile("big.bin", std::string(1000, 'x'));
    const std::string away = outside.path();
    const std::string linked = tree.dir("a.txt");
    std::filesystem::create_directory_symlink(away, tree.dir("sub/away"));
    std::filesystem::create_symlink(linked, tree.dir("sub/link.txt"));
    std::filesystem::create_symlink("nowhere", tree.dir("sub/dangling"));
    // Opening a pipe for reading blocks until a writer appears, so code that opened the entries
    // would hang here.
    ASSERT_EQ(::mkfifo(tree.dir("sub/pipe").c_str(), 0644), 0);
    DirectoryDisplayOptions options = OptionsFor(
        tree.root + "/sub", {"Size", "Files", "Subfolders", "Name"}, {"Name", "Size", "Type"});
    // Links are files with their own size (the length of their text), as du and tree show them.
    const size_t total = 4 + away.size() + linked.size() + std::string("nowhere").size();
    // The link to a folder counts as a file: the five files are away, b.md, dangling, link.txt and
    // pipe, and deep is the single sub-folder. The dangling link has size 7, the length of
    // "nowhere".
    std::string expected = R"(<directory_display style="attribute" path="ROOT/sub">
  <folder size="TOTAL" file_quantity="5" subfolder_quantity="1" name="sub">
    <folder size="0" file_quantity="0" subfolder_quantity="0" name="deep"/>
    <file name="away" size="AWAY" type="symbolic link"/>
    <file name="b.md" size="4" type="Markdown document"/>
    <file name="dangling" size="7" type="symbolic link"/>
    <file name="link.txt" size="LINKED" type="symbolic link"/>
    <file name="pipe" size="0" type="pipe"/>
  </folder>
</directory_display>
)";
    // The first pair must keep its type spelled out, since the element type of the list is deduced
    // from it and the braced pairs after it are converted to that type.
    for (const auto& [from, to] : {std::pair {"ROOT", tree.root}, {"TOTAL", std::to_string(total)},
             {"AWAY", std::to_string(away.size())}, {"LINKED", std::to_string(linked.size())}})
        expected = Replace(expected, from, to);
    const DisplayOutput output = XmlOutput(options);
    EXPECT_EQ(output.bytes, expected);
    // A link whose target does not exist is not a failure to read.
    EXPECT_TRUE(output.unreadable.empty());
}

TEST_F(DirectoryDocument, WhatCannotBeReadIsKeptEmptyAndNamed)
{
    ScopedFaultyFileSystem fs;
    fs->Fail(FsOp::ListFolder, tree.dir("sub/deep"), EACCES);
    fs->Fail(FsOp::GetInfo, tree.dir("a.txt"), EIO);
    const DirectoryDisplayOptions options
        = OptionsFor(tree.root, {"Name", "Size", "Files"}, {"Name", "Size", "Extension"});
    const DisplayOutput output = XmlOutput(options);
    // An unknown size is written as empty and not as 0, which keeps the unread folder apart from
    // one that is really empty.
    EXPECT_THAT(output.bytes, HasSubstr("<folder name=\"deep\" size=\"\" file_quantity=\"\"/>"));
    // Totals above an unread folder are unknown; beside it they stand.
    EXPECT_THAT(output.bytes, HasSubstr("<folder name=\"sub\" size=\"\" file_quantity=\"1\">"));
    EXPECT_THAT(output.bytes, HasSubstr("<folder name=\"empty\" size=\"0\""));
    // Name and extension come from the listing of the parent folder, so they survive when the
    // file's own properties cannot be read.
    EXPECT_THAT(output.bytes, HasSubstr("<file name=\"a.txt\" size=\"\" extension=\"TXT\"/>"));
    // The list is compared as a whole, order included. Since Size is asked for, folders are listed
    // twice, but the failure of sub/deep may be named just once.
    EXPECT_THAT(output.unreadable,
        ElementsAre("cannot read the properties of " + tree.dir("a.txt") + ": Input/output error",
            "cannot open folder " + tree.dir("sub/deep") + ": Permission denied"));
}

TEST_F(DirectoryDocument, EachFolderIsListedOnceAndOnceMoreForFolderSizes)
{
    const auto listings = [&](std::initializer_list<const char*> folderKeys) {
        // Each call gets its own recording file system, so the second run does not see the
        // listings of the first.
        ScopedFaultyFileSystem fs;
        DirectoryDisplayOptions options = OptionsFor(tree.root, folderKeys, {"Size"});
        // With one thread the order of the listings is fixed and can be compared exactly.
        options.threads = 1;
        Xml(options);
        std::vector<std::string> listed;
        for (const FaultyFileSystem::Call& call : fs->Calls()) {
            if (call.op == FsOp::ListFolder)
                listed.push_back(call.path);
        }
        return listed;
    };
    const std::vector<std::string> once {
        tree.root, tree.dir("empty"), tree.dir("sub"), tree.dir("sub/deep")};
    EXPECT_EQ(listings({"Files", "Path"}), once);
    // A folder's line needs the size of everything below it first: a pass adds them up.
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(listings({"Size", "Files"}), twice);
}

// The output is parsed and saved again, which proves that it is well formed and gives both forms
// the same serializer. The first search stops before the quotation mark because libxml2 escapes it
// in attributes but not in element text.
TEST_F(DirectoryDocument, AwkwardNamesStillGiveWellFormedXml)
{
    tree.dir.MakeFile("sub/Résumé & <co> \"q\".txt");
    const std::string awkward = tree.dir.MakeFile("sub/bad\xe9\x01name\ttab");
    for (const int16_t xmlType : {int16_t {0}, int16_t {1}}) {
        const std::string text = Xml(OptionsFor(tree.root + "/sub", {"Path"}, {"Name"}, xmlType));
        xmlDoc* parsed = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        ASSERT_NE(parsed, nullptr) << text;
        const std::string again = Saved(parsed);
        xmlFreeDoc(parsed);
        EXPECT_THAT(again, HasSubstr("Résumé &amp; &lt;co&gt;"));
        // U+FFFD for the lone byte and for the control character; the tab is kept.
        EXPECT_THAT(again, HasSubstr("bad\xef\xbf\xbd\xef\xbf\xbdname"));
        // In an attribute the tab has to be written as a character reference, because a parser
        // turns a plain tab there into a space. Element text keeps it as it is.
        EXPECT_THAT(again, HasSubstr(xmlType == 1 ? "name&#9;tab" : "name\ttab"));
    }
    std::filesystem::remove(awkward); // the temporary folder cannot remove a name that is not UTF-8
}

// The hook asks for the stop while the root is being reported. No sub-folder may be reported after
// that, and the result must say that it was stopped.
TEST_F(DirectoryDocument, StopAsked)
{
    std::stop_source stop;
    RunHooks hooks;
    hooks.stop = stop.get_token();
    std::vector<std::string> reported;
    // The hook holds references to stop and reported, so both must outlive the build. The folder
    // name arrives as a view and is copied into a string to be kept.
    hooks.progress = [&](std::string_view folder) {
        reported.emplace_back(folder);
        stop.request_stop();
    };
    DirectoryDocumentResult built
        = BuildDirectoryDocument(OptionsFor(tree.root, {"Path"}, {}), hooks);
    EXPECT_TRUE(built.stopped);
    EXPECT_THAT(reported, ElementsAre(tree.root));
}

TEST(DocumentNames, BlanksBecomeUnderscoresInLowerCase)
{
    EXPECT_EQ(DocumentName("Date Last Accessed"), "date_last_accessed");
    EXPECT_EQ(DocumentName("Subfolder Quantity"), "subfolder_quantity");
    // A name may not start with a digit, contain markup characters or be empty, since in the
    // element form it becomes the tag itself.
    EXPECT_TRUE(IsXmlName("full_name"));
    EXPECT_FALSE(IsXmlName("2nd"));
    EXPECT_FALSE(IsXmlName("a<b"));
    EXPECT_FALSE(IsXmlName(""));
}

} // namespace
} // namespace parvane::test
