// Several threads give exactly what one thread gives: the rows with everything they carry, the
// progress texts, the report, and where a stop leaves the walk.

#include "CompareTestTree.h"
#include "FaultyFileSystem.h"
#include "compare/CompareReport.h"

#include <cerrno>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace parvane::test {
namespace {

// Folders on both sides, on one side only, differing files, folders and files that cannot be
// read, a file gone between listing and reading, links facing real folders, names equal but for
// case, and excluded names.
struct MixedTrees : TwoTrees {
    MixedTrees()
    {
        for (int f = 0; f < 12; ++f) {
            const std::string folder = "d" + std::to_string(f) + "/";
            for (int i = 0; i < 6; ++i) {
                const std::string file = folder + "f" + std::to_string(i) + ".txt";
                Make("src/" + file, "x", 1000);
                if ((f + i) % 5 != 0)
                    Make("tgt/" + file, (f * i) % 7 == 1 ? "xy" : "x",
                        (f + i) % 4 == 0 ? 2000 : 1000);
            }
            Make("src/" + folder + "deep/inner.txt");
            if (f % 3 != 0)
                Make("tgt/" + folder + "deep/inner.txt");
        }
        Make("src/README");
        Make("tgt/readme");
        Make("src/skip.bak");
        Make("tgt/only/a/b.txt");
        Make("tgt/only/c.txt");
        Make("src/locked/a.txt");
        Make("tgt/locked/a.txt");
        Make("tgt/tlocked/a.txt");
        Make("src/tlocked/a.txt");
        Make("src/gone.txt");
        Make("tgt/gone.txt");
        Make("src/link/x.txt");
        std::filesystem::create_directory_symlink(dir("src/d1"), dir("tgt/link"));
    }

    void Faults(FaultyFileSystem& fs) const
    {
        fs.Fail(FsOp::ListFolder, dir("src/locked"), EACCES);
        fs.Fail(FsOp::ListFolder, dir("tgt/tlocked"), EACCES);
        fs.Fail(FsOp::ListFolder, dir("tgt/only/a"), EACCES);
        fs.Fail(FsOp::GetInfo, dir("tgt/gone.txt"), ENOENT);
        fs.Fail(FsOp::GetInfo, dir("src/d3/f2.txt"), EIO);
    }
};

struct Outcome {
    std::vector<std::string> rows; // every field, the side and the errno included
    std::vector<std::string> progress;
    std::string report;
    bool cancelled = false;
};

Outcome Compare(const MixedTrees& t, CompareOptions options, unsigned threads, size_t stopAt = 0)
{
    ScopedFaultyFileSystem fs;
    t.Faults(*fs);
    options.threads = threads;
    Outcome run;
    std::stop_source stop;
    RunHooks hooks;
    hooks.stop = stop.get_token();
    hooks.progress = [&](std::string_view text) {
        run.progress.emplace_back(text);
        if (run.progress.size() == stopAt)
            stop.request_stop();
    };
    const CompareResult result = CompareFolders(t.source, t.target, options, hooks);
    for (const ComparisonRow& row : result.rows)
        run.rows.push_back(RowLine(row) + "|" + (row.targetSide ? "target" : "source") + "|"
            + std::to_string(row.errorNumber));
    run.report = BuildCompareReport(result.rows, DefaultCompareReportLayout());
    run.cancelled = result.cancelled;
    return run;
}

CompareOptions Options(const char* flags, bool subfolders)
{
    CompareOptions options = FlagOptions(flags);
    options.compareSubfolders = subfolders;
    options.extensionList = "bak";
    return options;
}

TEST(CompareThreads, EveryThreadCountGivesTheOneThreadRowsProgressAndReport)
{
    MixedTrees t;
    // All rules; the folder rules off (whole target-only folders are walked); no sub-folders;
    // the contents compared.
    CompareOptions contents = Options("1111111", true);
    contents.compareContents = true;
    for (const CompareOptions& options :
        {Options("1111111", true), Options("1111100", true), Options("1111111", false), contents}) {
        const Outcome one = Compare(t, options, 1);
        ASSERT_GE(one.rows.size(), 3u);
        for (const unsigned threads : {2u, 3u, 8u}) {
            SCOPED_TRACE(threads);
            const Outcome many = Compare(t, options, threads);
            EXPECT_EQ(many.rows, one.rows);
            EXPECT_EQ(many.progress, one.progress);
            EXPECT_EQ(many.report, one.report);
        }
    }
}

TEST(CompareThreads, AStopAnywhereLeavesTheRowsOneThreadLeaves)
{
    MixedTrees t;
    const CompareOptions options = Options("1111100", true);
    const size_t entries = Compare(t, options, 1).progress.size();
    for (size_t stopAt = 1; stopAt < entries; stopAt += 9) {
        SCOPED_TRACE(stopAt);
        const Outcome one = Compare(t, options, 1, stopAt);
        const Outcome many = Compare(t, options, 8, stopAt);
        EXPECT_TRUE(one.cancelled);
        EXPECT_TRUE(many.cancelled);
        EXPECT_EQ(many.rows, one.rows);
        EXPECT_EQ(many.progress, one.progress);
        // The walk ended within the entry in hand (a folder's first entry is inside it).
        EXPECT_LT(many.progress.size(), stopAt + 4);
    }
}

} // namespace
} // namespace parvane::test
