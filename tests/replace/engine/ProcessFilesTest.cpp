// Counting and replacing in the listed files: results, notifications, rewrites and failures.

#include "FaultyFileSystem.h"
#include "RecordingProgress.h"
#include "TestDir.h"
#include "replace/PhraseMatcher.h"

#include <cstdio>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace parvane::test {
namespace {

using testing::ElementsAre;

constexpr int64_t kOldTime = 1000000000; // 2001, so a rewrite shows in the time stamp

// The four files cover several matches, an empty file, a single match and none. A case-blind run
// for "foo" therefore finds 3 + 0 + 1 + 0 = 4 matches, the total that several tests expect.
class ProcessFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        dir.MakeFile("a.txt", "Foo foo FOO", kOldTime);
        dir.MakeFile("b.txt", "", kOldTime);
        dir.MakeFile("c.txt", "one foo", kOldTime);
        dir.MakeFile("d.txt", "nothing here", kOldTime);
    }

    // The zeroed struct makes a failed stat return 0 besides failing the test.
    int64_t ModifiedTime(const char* name) const
    {
        struct stat info { };
        EXPECT_EQ(stat(dir(name).c_str(), &info), 0);
        return info.st_mtime;
    }

    std::vector<std::string> ResultTexts() const { return run.progress.results; }

    TestDir dir;
    RunOutcome run;
};

TEST_F(ProcessFilesTest, FindOnlyCountsAndReportsInOrder)
{
    // No fault is set here; the file system only records its calls, so that the end of the test
    // can show that no rewrite was tried.
    ScopedFaultyFileSystem fs;
    RunEngine(run, dir.path(), "txt", "", true, "FOO", "", ReplaceMode::FindOnly);
    EXPECT_EQ(run.total, 4);
    // Every file is listed before the first one is started, and each file gives its status, start,
    // result and end before the next begins.
    EXPECT_THAT(run.progress.events,
        ElementsAre("status Scanning - " + dir.path(), "listed " + dir("a.txt"),
            "listed " + dir("b.txt"), "listed " + dir("c.txt"), "listed " + dir("d.txt"),
            "status Working - " + dir("a.txt"), "started 1", "result 1 3 matches found", "done 1",
            "status Working - " + dir("b.txt"), "started 2", "result 2 File has 0 size", "done 2",
            "status Working - " + dir("c.txt"), "started 3", "result 3 1 matches found", "done 3",
            "status Working - " + dir("d.txt"), "started 4", "result 4 0 matches found", "done 4",
            "status 4 total matches were found"));
    std::vector<int32_t> counts;
    for (const clsFile& file : run.files)
        counts.push_back(file.Replacements());
    EXPECT_THAT(counts, ElementsAre(3, 0, 1, 0));
    for (const auto& call : fs->Calls())
        EXPECT_NE(call.op, FsOp::RewriteFile) << call.path;
}

TEST_F(ProcessFilesTest, ReplacesOnlyWhereThePhraseIs)
{
    // An unusual mode, so that a rewrite which gave the file default permissions would show below.
    chmod(dir("a.txt").c_str(), 0640);
    RunEngine(run, dir.path(), "txt", "", true, "foo", "Bar", ReplaceMode::FindAndReplace);
    EXPECT_EQ(run.total, 4);
    EXPECT_THAT(ResultTexts(),
        ElementsAre(
            "3 matches replaced", "File has 0 size", "1 matches replaced", "0 matches replaced"));
    EXPECT_EQ(run.progress.events.back(), "status 4 total matches were replaced");
    EXPECT_EQ(dir.Read("a.txt"), "Bar Bar Bar");
    EXPECT_EQ(dir.Read("c.txt"), "one Bar");
    EXPECT_EQ(dir.Read("d.txt"), "nothing here");
    // Files without a match, and empty ones, must not be written at all; a rewrite with the same
    // bytes would still move the time stamp.
    EXPECT_EQ(ModifiedTime("d.txt"), kOldTime);
    EXPECT_EQ(ModifiedTime("b.txt"), kOldTime);
    EXPECT_NE(ModifiedTime("a.txt"), kOldTime);
    struct stat info { };
    ASSERT_EQ(stat(dir("a.txt").c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permission bits with set-user-ID,
    // set-group-ID and sticky.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// "aa" stands in "aaa" at offsets 0 and 1, so two matches are counted and reported. Replacing
// takes the one at 0 and goes on behind it, which leaves "b" and the last "a". The total follows
// the count, not the number of replacements made.
TEST_F(ProcessFilesTest, OverlapsCountButReplaceFromTheLeft)
{
    TestDir other;
    other.MakeFile("aaa.txt", "aaa");
    RunEngine(run, other.path(), "txt", "", false, "aa", "b", ReplaceMode::FindAndReplace);
    EXPECT_THAT(ResultTexts(), ElementsAre("2 matches replaced"));
    EXPECT_EQ(run.total, 2);
    EXPECT_EQ(other.Read("aaa.txt"), "ba");
}

TEST_F(ProcessFilesTest, RewriteKeepsEveryOtherByte)
{
    TestDir other;
    // The Kelvin sign and Ⱥ change length when lowered, and the two bytes before them are not
    // UTF-8. Offsets taken from a lowered copy would cut the last match in the wrong place.
    const std::string mixed = "Über\r\nüber\rÜBER\n\xff\xfe\xe2\x84\xaa Ⱥ über\r\n\r";
    other.MakeFile("mixed.txt", mixed);
    RunEngine(run, other.path(), "txt", "", false, "über", "x", ReplaceMode::FindAndReplace);
    EXPECT_THAT(ResultTexts(), ElementsAre("4 matches replaced"));
    EXPECT_EQ(other.Read("mixed.txt"), "x\r\nx\rx\n\xff\xfe\xe2\x84\xaa Ⱥ x\r\n\r");
}

TEST_F(ProcessFilesTest, AFailedRewriteLeavesTheFileWholeAndOutOfTheTotal)
{
    ScopedFaultyFileSystem fs;
    fs->Fail(FsOp::RewriteFile, dir("a.txt"), ENOSPC);
    RunEngine(run, dir.path(), "txt", "", true, "foo", "Bar", ReplaceMode::FindAndReplace);
    EXPECT_EQ(dir.Read("a.txt"), "Foo foo FOO");
    EXPECT_EQ(dir.Read("c.txt"), "one Bar"); // the run went on
    EXPECT_EQ(run.total, 1);
    // The record holds what was replaced, not the 3 matches found, so the total is only the 1 from
    // c.txt.
    EXPECT_EQ(run.files.Item(1).Replacements(), 0);
    const auto& events = run.progress.events;
    const auto failed = std::find(events.begin(), events.end(), "rewrite failed " + dir("a.txt"));
    ASSERT_NE(failed, events.end());
    // The failure is told first, then the file's result and its end follow directly, so a failed
    // file still closes like the others.
    EXPECT_EQ(*(failed + 1),
        "result 1 3 matches found, but the file could not be rewritten; nothing was "
        "replaced");
    EXPECT_EQ(*(failed + 2), "done 1");
    EXPECT_EQ(events.back(), "status 1 total matches were replaced");
    EXPECT_THAT(run.progress.causes, ElementsAre("The disk is full."));
}

TEST_F(ProcessFilesTest, FilesThatCannotBeReadAreSaidSoAndTheRunGoesOn)
{
    // A link to a missing target is still listed by the scan and fails only when it is read. Its
    // name sorts after d.txt, so its result comes last.
    std::filesystem::create_symlink(dir("gone"), dir("dangling.txt"));
    ScopedFaultyFileSystem fs;
    fs->Fail(FsOp::ReadFile, dir("a.txt"), EACCES);
    // The scan and the processing are called apart, not through RunEngine, so that the folder can
    // change between them.
    ScanFolder(dir.path(), {"txt"}, {}, true, run.files, run.progress);
    std::filesystem::remove(dir("c.txt")); // vanished since the scan
    std::filesystem::remove(dir("d.txt"));
    ASSERT_EQ(mkfifo(dir("d.txt").c_str(), 0600), 0); // a pipe in its place must not block
    // The file was empty when scanned. Its match is found only if the size is taken at reading
    // time and not from the scan.
    dir.MakeFile("b.txt", "foo, grown since the scan");
    run.total = ProcessFiles(run.files, "foo", "", ReplaceMode::FindOnly, run.progress);
    EXPECT_THAT(ResultTexts(),
        ElementsAre("Could not read the file: Permission denied", "1 matches found",
            "Could not read the file: No such file or directory",
            "Could not read the file: it is not a regular file",
            "Could not read the file: No such file or directory"));
    EXPECT_EQ(run.total, 1);
}

// Files read a window at a time count and rewrite exactly as the whole file at once, with the
// phrase, or a character that lowering changes, across the edge of a window.
TEST_F(ProcessFilesTest, FilesLongerThanAWindowGiveWhatTheWholeFileGives)
{
    constexpr size_t window = WindowedSearch::kWindow;
    const struct {
        const char* phrase;
        const char* across; // placed so that it straddles the end of the first window
    } cases[] = {
        {"foo", "xFoOy"},
        {"über", "ÜBER"},
        {"k", "\xe2\x84\xaa"}, // the Kelvin sign lowers to k
        {"ⱥa", "Ⱥa"}, // grows by a byte when lowered
        {"aa", "aaaa"},
    };
    TestDir other;
    std::vector<std::string> contents;
    for (const auto& c : cases) {
        // The sizes lie just below, at and just above one window, and just past two, where the end
        // of the text and the window's edge meet or nearly do.
        for (const size_t size : {window - 1, window, window + 1, 2 * window + 3}) {
            const std::string across = c.across;
            // The shift is the number of bytes that lie before the edge: 1, 2 and 4 for the five
            // bytes of "xFoOy".
            for (const size_t shift : {size_t(1), across.size() / 2, across.size() - 1}) {
                std::string text(size, 'a');
                // The start is held back so that the piece fits and the size stays as chosen. With
                // five bytes and a size of window + 1, it can start no later than window - 4,
                // whatever the shift.
                text.replace(std::min(window - shift, size - across.size()), across.size(), across);
                text.replace(0, across.size(), across);
                contents.push_back(text);
                // Adding 1000 gives all names the same number of digits, so their sorted order is
                // the order of contents; "f10" would sort before "f2". The results below are
                // matched by that index.
                other.MakeFile("f" + std::to_string(contents.size() + 1000) + ".txt", text);
            }
        }
        // A new outcome for each phrase, in place of the fixture's, since results pile up and are
        // read from index 0.
        RunOutcome run;
        RunEngine(run, other.path(), "txt", "", false, c.phrase, "<>", ReplaceMode::FindAndReplace);
        for (size_t i = 0; i < contents.size(); ++i) {
            PhraseMatcher whole(c.phrase);
            const int64_t count = whole.Count(contents[i]);
            EXPECT_EQ(run.progress.results[i], std::to_string(count) + " matches replaced")
                << c.phrase << " in file " << i;
            EXPECT_EQ(other.Read("f" + std::to_string(i + 1001) + ".txt"),
                ReplaceText(contents[i], c.phrase, "<>"))
                << c.phrase << " in file " << i;
        }
        // The next phrase must find only its own files in the folder, or its results would no
        // longer line up with contents.
        for (size_t i = 0; i < contents.size(); ++i)
            std::filesystem::remove(other("f" + std::to_string(i + 1001) + ".txt"));
        contents.clear();
    }
}

// A sparse file whose phrase is replaced by one of the same length keeps its holes.
TEST_F(ProcessFilesTest, ASparseFileStaysSparse)
{
    TestDir other;
    const std::string path = other.MakeFile("sparse.txt", "foo at the start");
    constexpr off_t size = 64 << 20;
    // Growing the file this way leaves a hole behind the first 16 bytes on file systems that
    // support them.
    std::filesystem::resize_file(path, size);
    {
        // "r+" writes in place; "w" would empty the file first. The text put at the end is exactly
        // 15 bytes, so the size does not change.
        std::FILE* file = std::fopen(path.c_str(), "r+");
        ASSERT_TRUE(file);
        std::fseek(file, size - 15, SEEK_SET);
        std::fputs("and foo at end.", file);
        std::fclose(file);
    }
    RunEngine(run, other.path(), "txt", "", false, "foo", "bar", ReplaceMode::FindAndReplace);
    EXPECT_THAT(ResultTexts(), ElementsAre("2 matches replaced"));
    struct stat info { };
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, size);
    // st_blocks counts units of 512 bytes. Less than 1 MiB may be allocated, where a copy with its
    // zeros written out would take 64 MiB.
    EXPECT_LT(info.st_blocks * 512, 1 << 20);
    const std::string text = other.Read("sparse.txt");
    EXPECT_TRUE(text.starts_with("bar at the start"));
    EXPECT_TRUE(text.ends_with("and bar at end."));
    // Behind the 16 bytes at the start, the first byte that is not zero must be the start of the
    // closing text.
    EXPECT_EQ(text.find_first_not_of('\0', 16), size - 15);
}

// A stop asked for while a file is in hand (here: while c.txt is being opened) lets it finish
// and be reported, and starts no file after it, in both modes.
TEST_F(ProcessFilesTest, StopsAfterTheFileInHandWhenAsked)
{
    for (const ReplaceMode mode : {ReplaceMode::FindOnly, ReplaceMode::FindAndReplace}) {
        TestDir other;
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
            other.MakeFile(name, "foo");
        ScopedFaultyFileSystem fs;
        RunOutcome stopped;
        // The hook runs inside RunEngine, just before c.txt is opened, so the request arrives when
        // that file has started but has no result yet.
        fs->Before(FsOp::ReadFile, other("c.txt"), [&] { stopped.progress.stop.request_stop(); });
        RunEngine(stopped, other.path(), "txt", "", true, "foo", "Bar", mode);
        // One match each from a.txt, b.txt and c.txt; the file in hand still counts.
        EXPECT_EQ(stopped.total, 3);
        EXPECT_EQ(stopped.progress.results.size(), 3u);
        EXPECT_FALSE(stopped.progress.Saw("started 4"));
        const std::string done = mode == ReplaceMode::FindOnly ? "foo" : "Bar";
        EXPECT_EQ(other.Read("c.txt"), done);
        EXPECT_EQ(other.Read("d.txt"), "foo");
    }
}

} // namespace
} // namespace parvane::test
