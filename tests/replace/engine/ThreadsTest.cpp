// Several threads give what one thread gives: the same notifications in the same order, the
// same records and totals, and the same bytes on the disk, on a tree where much goes wrong; a
// stop in the middle of a many-thread run leaves no file half done and none unreported.

#include "FaultyFileSystem.h"
#include "RecordingProgress.h"
#include "TestDir.h"
#include "replace/PhraseMatcher.h"
#include "replace/ReplaceReport.h"
#include "replace/ReplaceRequest.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>

namespace parvane::test {
namespace {

namespace fs = std::filesystem;

// Every file below root (links as "-> target"), by path relative to it.
std::map<std::string, std::string> Contents(const TestDir& dir)
{
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        const std::string relative = entry.path().lexically_relative(dir.path()).string();
        if (entry.is_symlink())
            contents[relative] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            contents[relative] = dir.Read(relative);
        else if (!entry.is_directory())
            contents[relative] = "(not a file)";
    }
    return contents;
}

std::string Without(std::string text, const std::string& root)
{
    for (size_t at = text.find(root); at != std::string::npos; at = text.find(root, at))
        text.replace(at, root.size(), "<root>");
    return text;
}

// A tree ("tree", beside "outside") of ordinary files with everything the run must get
// through, and the faults that go with it (installed on `faults` for this tree's paths).
void MakeTree(TestDir& dir, FaultyFileSystem& faults)
{
    const auto at = [&dir](const std::string& relative) { return dir("tree/" + relative); };
    const char* forms[] = {"foo", "Foo", "FOO", "fOo"};
    for (int folder = 0; folder < 12; ++folder) {
        for (int file = 0; file < 25; ++file) {
            std::string text = "line " + std::to_string(file) + "\n";
            for (int k = 0; k < (file * 7 + folder) % 5; ++k)
                text += std::string("a ") + forms[(file + k) % 4] + " and Über\r\n";
            dir.MakeFile("tree/d" + std::to_string(folder) + "/f" + std::to_string(file) + ".txt",
                file % 9 == 4 ? "" : text);
        }
    }
    // A file longer than a window, with the phrase across the window's edge.
    std::string big(WindowedSearch::kWindow - 1, 'x');
    big += "foo";
    big += std::string(WindowedSearch::kWindow, 'y');
    dir.MakeFile("tree/d3/big.txt", big);
    dir.MakeFile("outside/o.txt", "foo");
    fs::create_symlink("../../outside/o.txt", at("d5/out.txt"));
    fs::create_symlink("../d7/f1.txt", at("d5/in.txt")); // to a file listed later
    fs::create_hard_link(at("d2/f3.txt"), at("d8/hard.txt")); // one file under two names
    // The same next to each other in the listing, so that both are in hand at once.
    dir.MakeFile("tree/d8/h1.txt", "foo foo");
    fs::create_hard_link(at("d8/h1.txt"), at("d8/h2.txt"));
    dir.MakeFile("tree/d9/g-target.txt", "foo foo");
    fs::create_symlink("g-target.txt", at("d9/g-link.txt"));
    faults.FailBelow(FsOp::ListFolder, at("d6"), EACCES);
    faults.Fail(FsOp::ReadFile, at("d1/f2.txt"), ENOENT); // vanished
    faults.Fail(FsOp::RewriteFile, at("d4/f1.txt"), ENOSPC);
    faults.Fail(FsOp::Commit, at("d9/f6.txt"), EIO);
    faults.Before(FsOp::ReadFile, at("d10/f5.txt"), SwapForFifo(at("d10/f5.txt")));
    faults.Before(FsOp::Commit, at("d11/f3.txt"), AppendTo(at("d11/f3.txt"), "foo later\n"));
}

struct Outcome {
    std::vector<std::string> events;
    std::vector<std::string> causes;
    std::vector<int32_t> counts;
    int32_t total = 0;
    std::map<std::string, std::string> contents;
    std::string report;
};

Outcome RunOn(ReplaceMode mode, unsigned threads)
{
    TestDir dir;
    ScopedFaultyFileSystem faults;
    MakeTree(dir, *faults);
    RunOutcome run;
    RunEngine(
        run, dir("tree"), "txt", "", true, "foo", "Bar", mode, EngineOptions {threads, false});
    Outcome outcome;
    for (const std::string& event : run.progress.events)
        outcome.events.push_back(Without(event, dir.path()));
    outcome.causes = run.progress.causes;
    for (const clsFile& file : run.files)
        outcome.counts.push_back(file.Replacements());
    outcome.total = run.total;
    outcome.contents = Contents(dir);
    std::vector<std::vector<std::string>> rows;
    for (size_t i = 0; i < run.progress.results.size(); ++i)
        rows.push_back(
            {Without(run.Paths()[i], dir.path()), Without(run.progress.results[i], dir.path())});
    ReplaceReportInput report;
    report.findPhrase = "foo";
    report.results = ReplaceResultList(ResultColumnCaption(mode), rows);
    outcome.report = BuildReplaceReport(report);
    return outcome;
}

TEST(ThreadsTest, ManyThreadsGiveWhatOneThreadGives)
{
    for (const ReplaceMode mode : {ReplaceMode::FindOnly, ReplaceMode::FindAndReplace}) {
        const Outcome one = RunOn(mode, 1);
        ASSERT_GT(one.events.size(), 1000u);
        for (const unsigned threads : {3u, 8u}) {
            SCOPED_TRACE(threads);
            const Outcome many = RunOn(mode, threads);
            EXPECT_EQ(many.events, one.events);
            EXPECT_EQ(many.causes, one.causes);
            EXPECT_EQ(many.counts, one.counts);
            EXPECT_EQ(many.total, one.total);
            EXPECT_EQ(many.contents, one.contents);
            EXPECT_EQ(many.report, one.report);
        }
        if (mode == ReplaceMode::FindAndReplace) {
            // What the tree was built to show.
            EXPECT_THAT(one.causes,
                testing::ElementsAre(
                    "The disk is full.", "The disk reported an input/output error."));
            EXPECT_EQ(one.contents.at("outside/o.txt"), "foo");
            EXPECT_THAT(one.contents.at("tree/d11/f3.txt"), testing::EndsWith("foo later\n"));
            EXPECT_THAT(one.contents.at("tree/d8/hard.txt"), testing::HasSubstr("a Bar and"));
            EXPECT_EQ(one.contents.at("tree/d8/hard.txt"), one.contents.at("tree/d2/f3.txt"));
            EXPECT_EQ(one.contents.at("tree/d5/in.txt"), "-> ../d7/f1.txt");
            EXPECT_EQ(one.contents.at("tree/d8/h2.txt"), "Bar Bar");
            EXPECT_EQ(one.contents.at("tree/d9/g-target.txt"), "Bar Bar");
            EXPECT_EQ(one.contents.at("tree/d10/f5.txt"), "(not a file)");
        }
    }
}

TEST(ThreadsTest, AStopInAManyThreadRunLeavesEveryFileWholeAndReported)
{
    TestDir dir;
    constexpr int count = 400;
    for (int i = 0; i < count; ++i)
        dir.MakeFile("f" + std::to_string(1000 + i) + ".txt", "foo and foo");
    RunOutcome run;
    run.progress.stopOn = "done 40";
    RunEngine(run, dir.path(), "txt", "", true, "foo", "bar", ReplaceMode::FindAndReplace,
        EngineOptions {8, false});
    const size_t reported = run.progress.results.size();
    EXPECT_GE(reported, 40u);
    EXPECT_LT(reported, static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string text = dir.Read("f" + std::to_string(1000 + i) + ".txt");
        if (static_cast<size_t>(i) < reported) {
            EXPECT_EQ(run.progress.results[static_cast<size_t>(i)], "2 matches replaced");
            EXPECT_EQ(text, "bar and bar") << i;
        } else {
            EXPECT_EQ(text, "foo and foo") << i; // never started, or it would be reported
        }
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
        count); // no temporary file left behind
    EXPECT_EQ(run.progress.events.back(),
        "status " + std::to_string(2 * reported) + " total matches were replaced");
}

// Counting on many threads takes the files in runs; a stop still reports the files up to a
// point and nothing after it, each with its beginning, result and end.
TEST(ThreadsTest, AStopInAManyThreadCountReportsTheFilesUpToAPoint)
{
    TestDir dir;
    for (int i = 0; i < 3000; ++i)
        dir.MakeFile("d" + std::to_string(i / 100) + "/f" + std::to_string(i) + ".txt", "foo");
    RunOutcome run;
    run.progress.stopOn = "done 500";
    RunEngine(run, dir.path(), "txt", "", true, "foo", "", ReplaceMode::FindOnly,
        EngineOptions {8, false});
    const size_t reported = run.progress.results.size();
    EXPECT_GE(reported, 500u);
    EXPECT_LT(reported, 3000u);
    std::vector<std::string> expected;
    for (size_t i = 1; i <= reported; ++i) {
        expected.push_back("status Working - " + run.Paths()[i - 1]);
        expected.push_back("started " + std::to_string(i));
        expected.push_back("result " + std::to_string(i) + " 1 matches found");
        expected.push_back("done " + std::to_string(i));
    }
    expected.push_back("status " + std::to_string(reported) + " total matches were found");
    const auto& events = run.progress.events;
    const auto first = std::find(events.begin(), events.end(), "started 1") - 1;
    EXPECT_EQ(std::vector<std::string>(first, events.end()), expected);
    EXPECT_EQ(run.total, static_cast<int32_t>(reported));
}

} // namespace
} // namespace parvane::test
