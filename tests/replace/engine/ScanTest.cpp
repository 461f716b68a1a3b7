// Listing the files of a run: filters, walk order, links, pipes and folders that cannot be read.

#include "FaultyFileSystem.h"
#include "RecordingProgress.h"
#include "TestDir.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace parvane::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The tests share one tree, whose names differ in case, extension and position of "temp" so that
// each filter has something to take and something to leave.
class ScanTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* file :
            {"a.txt", "b.TXT", "c.htm", "README", "d.doc", "page.html", "Template.txt", "sub/e.txt",
                "sub/deeper/f.htm", "TEMP/g.txt", "TEMP/inner/h.txt", "My Temp/i.txt", "z/j.txt"})
            dir.MakeFile(file, "x");
        std::filesystem::create_directory_symlink(dir("sub"), dir("link"));
        std::filesystem::create_symlink(dir("a.txt"), dir("alias.txt"));
        // Opening a pipe for reading normally blocks until a writer comes, so a scan that opened
        // it would hang.
        ASSERT_EQ(mkfifo(dir("pipe.txt").c_str(), 0600), 0);
    }

    // Returns the paths of everything in files, relative to the test folder; the + 1 drops the
    // slash after the folder's path.
    std::vector<std::string> Scan(
        const std::string& extensions, const std::string& exclude, bool subfolders)
    {
        ScanFolder(dir.path(), ParseValueList(extensions), ParseValueList(exclude), subfolders,
            files, progress, progress.stop.get_token());
        std::vector<std::string> relative;
        for (const clsFile& file : files)
            relative.push_back(file.FilePath().substr(dir.path().size() + 1));
        return relative;
    }

    TestDir dir;
    colFiles files;
    RecordingProgress progress;
};

// The empty entry in "txt;;htm" is what lets README in, as it has no extension. Excluding "temp"
// drops Template.txt and the whole TEMP folder but keeps My Temp: the entry is matched at the
// start of a name, in either case.
TEST_F(ScanTest, OwnFilesFirstThenEachSubfolderDepthFirst)
{
    // The link to a folder is not entered; the link to a file counts as a file; the pipe is
    // listed in its place, marked so that it is never opened.
    EXPECT_THAT(Scan("txt;;htm", "temp", true),
        ElementsAre("a.txt", "alias.txt", "b.TXT", "c.htm", "pipe.txt", "README", "My Temp/i.txt",
            "sub/e.txt", "sub/deeper/f.htm", "z/j.txt"));
    std::vector<std::string> scanned;
    for (const std::string& event : progress.events)
        if (event.starts_with("status "))
            scanned.push_back(event.substr(7));
    EXPECT_THAT(scanned,
        ElementsAre("Scanning - " + dir.path(), "Scanning - " + dir("My Temp"),
            "Scanning - " + dir("sub"), "Scanning - " + dir("sub/deeper"),
            "Scanning - " + dir("z")));
    // The folder's status is event 0, so its first file is reported right after it.
    EXPECT_EQ(progress.events[1], "listed " + dir("a.txt"));
    std::vector<bool> marked;
    for (const clsFile& file : files)
        marked.push_back(file.IsNotRegular());
    EXPECT_THAT(
        marked, ElementsAre(false, false, false, false, true, false, false, false, false, false));
}

TEST_F(ScanTest, FiltersAndSubfolderSwitch)
{
    EXPECT_THAT(Scan("txt", "", false),
        ElementsAre("a.txt", "alias.txt", "b.TXT", "pipe.txt", "Template.txt"));
    // Scan reports all that files holds, so each further call in a test starts with an empty
    // collection.
    files = colFiles();
    EXPECT_THAT(Scan("a;;b", "a;;b", true), IsEmpty()); // an empty entry excludes every name
    files = colFiles();
    // A comma does not separate entries: this is one extension, "txt,htm", which no file has.
    EXPECT_THAT(Scan("txt,htm", "", true), IsEmpty());
    files = colFiles();
    EXPECT_THAT(Scan("html", "", false), ElementsAre("page.html"));
}

TEST_F(ScanTest, AFolderThatCannotBeListedIsReportedAndSkipped)
{
    ScopedFaultyFileSystem fs;
    // Only sub fails, yet sub/deeper/f.htm is missing too, since its folder is found only by
    // listing sub. The walk still goes on to z.
    fs->Fail(FsOp::ListFolder, dir("sub"), EACCES);
    EXPECT_THAT(Scan("txt;htm", "temp", true),
        ElementsAre(
            "a.txt", "alias.txt", "b.TXT", "c.htm", "pipe.txt", "My Temp/i.txt", "z/j.txt"));
    EXPECT_TRUE(progress.Saw("skipped " + dir("sub")));
}

TEST_F(ScanTest, StopsBeforeTheNextFolderWhenAsked)
{
    // The stop is asked for as sub is announced: its own e.txt is still listed, but sub/deeper and
    // z are not entered.
    progress.stopOn = "status Scanning - " + dir("sub");
    EXPECT_THAT(Scan("txt;htm", "temp", true),
        ElementsAre(
            "a.txt", "alias.txt", "b.TXT", "c.htm", "pipe.txt", "My Temp/i.txt", "sub/e.txt"));
}

} // namespace
} // namespace parvane::test
