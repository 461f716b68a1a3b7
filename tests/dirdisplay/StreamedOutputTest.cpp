// The outputs written straight from the walk against what the libraries make of the whole
// document: the text and HTML pages against libxslt with the shipped stylesheets, the XML against
// what libxml2 saves, over a table of trees, properties and separators; and the same output,
// messages and outcome for every number of threads.

#include "DisplayTestTree.h"
#include "FaultyFileSystem.h"
#include "dirdisplay/DirectoryDocument.h"
#include "dirdisplay/DisplayOutput.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace parvane::test {
namespace {

// Every kind of entry, names with markup, separators, the placeholder, controls and bytes that
// are not UTF-8, empty folders, and (through the fault layer) a folder and an entry that cannot
// be read.
class AwkwardTree : public ::testing::Test {
protected:
    // A fatal failure in here makes GoogleTest skip the test body, so the comparisons never run
    // over a half-built tree.
    void SetUp() override
    {
        UseKnownDateForms();
        dir.MakeFile("plain.txt", "hello", kAfternoon);
        dir.MakeFile("R&D <\"x\"> 'q'.md", "x", kMidnight);
        dir.MakeFile("tab\tand\nnew\rline", "x");
        dir.MakeFile("a,b;c|d DELIM-TBD \"quoted\"", "xy");
        dir.MakeFile("\xEE\x80\x80\xEE\x80\x81 marks", "");
        dir.MakeFile("R\xC3\xA9sum\xC3\xA9 \xF0\x9F\x98\x80.txt", "...");
        dir.MakeFile("sub dir/inner.tar.gz", "12", kMidnight);
        dir.MakeFile("sub dir/unread.txt", "1234");
        dir.MakeFile("sub dir/deeper/DDD", "d");
        dir.MakeFolder("empty");
        dir.MakeFile("locked/hidden.txt", "no");
        std::filesystem::create_symlink("plain.txt", dir("link-to-file"));
        std::filesystem::create_directory_symlink("sub dir", dir("link-to-folder"));
        std::filesystem::create_symlink("nowhere", dir("dangling"));
        ASSERT_EQ(::mkfifo(dir("pipe").c_str(), 0644), 0);
        // Bytes that are not UTF-8 (TestDir cannot remove such a name: TearDown does).
        ASSERT_EQ(::mkdir(dir("bad\xff\x01").c_str(), 0755), 0);
        // creat gives a descriptor and close returns 0 for it. If creat fails, close gets -1 and
        // fails as well, so one check covers both calls.
        ASSERT_EQ(::close(::creat(dir("bad\xff\x01/x\xe9").c_str(), 0644)), 0);
        // The faults are injected by path instead of set through file modes, so they also apply
        // when the tests run as root, whom modes do not stop.
        fs->Fail(FsOp::ListFolder, dir("locked"), EACCES);
        fs->Fail(FsOp::GetInfo, dir("sub dir/unread.txt"), EIO);
    }
    // TearDown runs before the members are destroyed, so the folder with the invalid name is gone
    // when TestDir removes the rest.
    void TearDown() override { std::filesystem::remove_all(dir("bad\xff\x01")); }

    DirectoryDisplayOptions Options(std::initializer_list<const char*> folderKeys,
        std::initializer_list<const char*> fileKeys) const
    {
        return OptionsFor(dir.path(), folderKeys, fileKeys);
    }

    TestDir dir;
    // Members are destroyed in reverse order, so the fault layer goes before dir cleans up. It
    // must stay declared after dir.
    ScopedFaultyFileSystem fs;
};

// The result is the base followed by three copies, each with exactly one of the include flags off.
// Each copy starts from the base, so the flags are never off together.
std::vector<DirectoryDisplayOptions> Variants(const DirectoryDisplayOptions& base)
{
    std::vector<DirectoryDisplayOptions> variants {base};
    for (bool DirectoryDisplayOptions::*flag : {&DirectoryDisplayOptions::includeFolders,
             &DirectoryDisplayOptions::includeSubfolders, &DirectoryDisplayOptions::includeFiles}) {
        DirectoryDisplayOptions variant = base;
        variant.*flag = false;
        variants.push_back(variant);
    }
    return variants;
}

// Two routes to the same bytes are compared. One writes straight from the walk, the other builds
// the document and hands it to the library. A change to a shipped stylesheet therefore needs the
// same change in the streamed writer, and the reverse.
TEST_F(AwkwardTree, StreamedOutputsAreWhatTheLibrariesMakeOfTheDocument)
{
    // The sets cover all properties at once, the common short choice, a folder list with a
    // different order, and unknown keys, which both routes must treat alike.
    const std::vector<DirectoryDisplayOptions> chosen = {
        Options({"Path", "DateCreated", "DateLastAccessed", "DateLastModified", "Files",
                    "IsRootFolder", "ParentFolder", "ShortName", "ShortPath", "Size", "Subfolders",
                    "Type", "Attributes", "Name"},
            {"Name", "DateCreated", "DateLastAccessed", "DateLastModified", "Path", "ShortName",
                "ShortPath", "Size", "Type", "Extension", "Attributes", "ParentFolder"}),
        Options({"Path"}, {"Name", "Size"}), Options({"Size", "Name"}, {"Extension"}),
        Options({"Colour"}, {"Name", "Shade"}), // keys the reader does not know
    };
    // Besides ordinary separators there are the ones that clash with the format itself: an empty
    // one, the placeholder, the quote character used for quoting, and one of the marks that
    // protect names.
    const char* separators[] = {"\t", ",", " :: ", "", "DELIM-TBD", "\"", "\xEE\x80\x81"};
    // The folders' access times may change at their first listing.
    ProduceDirectoryDisplay(chosen.front(), DisplayFormat::Xml, 1, "\t");

    int compared = 0;
    for (const DirectoryDisplayOptions& base : chosen) {
        for (DirectoryDisplayOptions options : Variants(base)) {
            // An ASSERT inside a lambda leaves only the lambda, so the loops go on after a failed
            // transformation. The counter is then not raised and the total at the end falls short.
            const auto same = [&](DisplayFormat format, std::string_view separator) {
                const DisplayOutput streamed
                    = ProduceDirectoryDisplay(options, format, 0, separator, {});
                // StylesheetUse::Transform makes the shipped stylesheet run through the library,
                // where the call above writes from the walk.
                const DisplayOutput transformed = ProduceDirectoryDisplay(
                    options, format, 0, separator, {}, StylesheetUse::Transform);
                ASSERT_FALSE(transformed.xslFailure) << transformed.xslFailure->description;
                EXPECT_EQ(streamed.bytes, transformed.bytes)
                    << "format " << int(format) << ", separator [" << separator << "]";
                // The two unreadable entries must be reported in the same words and order by both
                // routes.
                EXPECT_EQ(streamed.unreadable, transformed.unreadable);
                ++compared;
            };
            same(DisplayFormat::Html, "\t");
            for (const char* separator : separators)
                same(DisplayFormat::Text, separator);
            for (const int16_t xmlType : {int16_t {0}, int16_t {1}}) {
                // The builder takes the XML type from the options, while ProduceDirectoryDisplay
                // takes it as an argument. Both must be given the same value or the comparison is
                // meaningless.
                options.xmlType = xmlType;
                DirectoryDocumentResult built = BuildDirectoryDocument(options);
                EXPECT_EQ(ProduceDirectoryDisplay(options, DisplayFormat::Xml, xmlType, "").bytes,
                    Saved(built.document.get()))
                    << "xmlType " << xmlType;
            }
        }
    }
    // Four property sets, four variants each, and eight comparisons for each variant: one HTML
    // page and seven separators, 128 in all. The XML comparisons are not counted.
    EXPECT_EQ(compared, 4 * 4 * 8);
}

// The run with one thread is the reference. Bytes and messages of the others must equal it
// exactly, so results have to be put in order however the threads finish.
TEST_F(AwkwardTree, EveryNumberOfThreadsGivesTheSameOutputAndMessages)
{
    DirectoryDisplayOptions options
        = Options({"Path", "Size", "Files"}, {"Name", "Size", "DateLastModified", "Type"});
    // Thirty sibling folders, each with one file of 0 to 29 bytes, give several threads work at
    // the same time. The differing sizes would show an exchange of two results.
    for (int i = 0; i < 30; ++i)
        dir.MakeFile("sub dir/many/f" + std::to_string(i) + "/x.txt", std::string(i, 'x'));
    ProduceDirectoryDisplay(options, DisplayFormat::Xml, 1, "\t");
    for (const DisplayFormat format :
        {DisplayFormat::Text, DisplayFormat::Html, DisplayFormat::Xml, DisplayFormat::Json}) {
        options.threads = 1;
        const DisplayOutput one = ProduceDirectoryDisplay(options, format, 1, ";");
        ASSERT_EQ(one.outcome, DisplayOutcome::Done);
        // ElementsAre also checks the order: the folder "locked" comes before the entry in "sub
        // dir". A failure to read an entry does not change the outcome from Done.
        EXPECT_THAT(one.unreadable,
            ::testing::ElementsAre("cannot open folder " + dir("locked") + ": Permission denied",
                "cannot read the properties of " + dir("sub dir/unread.txt")
                    + ": Input/output error"));
        for (const unsigned threads : {2u, 3u, 8u, 0u}) {
            options.threads = threads;
            const DisplayOutput many = ProduceDirectoryDisplay(options, format, 1, ";");
            EXPECT_EQ(many.bytes, one.bytes) << threads << " threads, format " << int(format);
            EXPECT_EQ(many.unreadable, one.unreadable);
        }
    }
}

} // namespace
} // namespace parvane::test
