// How the walks go: what they list, their progress texts and yields, stopping, and the rows of
// folders and files that cannot be read.

#include "CompareTestTree.h"
#include "FaultyFileSystem.h"

#include "compare/ComparePlan.h"
#include "compare/CompareRepair.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace parvane::test {
namespace {

using ::testing::ElementsAre;

// The recording file system supplies the evidence: each call it saw must be a folder listing, and
// the paths listed must be the seven expected. The tree has a folder on both sides (a), one in the
// source alone (b) and a nested pair in the target alone (c and c/d), so a needless attempt on a
// missing counterpart would show up as an extra path.
TEST(CompareWalk, ListsEachFolderOfBothTreesOnceAndNothingElse)
{
    TwoTrees t;
    t.Make("src/a/1.txt");
    t.Make("src/a/2.txt");
    t.Make("src/b/3.txt");
    t.Make("tgt/a/1.txt");
    t.Make("tgt/c/4.txt");
    t.Make("tgt/c/d/5.txt");
    for (const unsigned threads : {1u, 8u}) {
        SCOPED_TRACE(threads);
        ScopedFaultyFileSystem fs;
        // With the last two flags, the folder rules, off, a one-sided folder is walked into
        // instead of being reported whole. That is what brings src/b, tgt/c and tgt/c/d into the
        // list.
        CompareOptions options = FlagOptions("1111100");
        options.threads = threads;
        CompareFolders(t.source, t.target, options);

        std::vector<std::string> listed;
        for (const FaultyFileSystem::Call& call : fs->Calls()) {
            // Reading a file's properties would fail here as well: a/1.txt lies on both sides, and
            // the comparison has to manage with what the listings gave it.
            EXPECT_EQ(call.op, FsOp::ListFolder) << call.path;
            listed.push_back(call.path);
        }
        // b has no target folder and c no source folder: neither counterpart is listed. One
        // thread lists in the walks' order; several list each folder once all the same.
        const std::vector<std::string> inWalkOrder {t.source, t.target, t.dir("src/a"),
            t.dir("tgt/a"), t.dir("src/b"), t.dir("tgt/c"), t.dir("tgt/c/d")};
        if (threads == 1)
            EXPECT_EQ(listed, inWalkOrder);
        else
            EXPECT_THAT(listed, ::testing::UnorderedElementsAreArray(inWalkOrder));
    }
}

// The source tree is told of first and the target tree after it, and a folder comes before its
// contents. tgt/sub gets its own text although the source walk has already met its counterpart,
// the excluded src/excl.bak gets none, and an empty text closes the run.
TEST(CompareWalk, ProgressForEveryEntryAndAYieldAfterEachExcludedOrNot)
{
    TwoTrees t;
    t.Make("src/a.txt");
    t.Make("src/excl.bak");
    t.Make("src/sub/b.txt");
    t.Make("tgt/c.txt");
    t.Make("tgt/sub/");
    std::vector<std::string> progress;
    RunHooks hooks;
    hooks.progress = [&](std::string_view text) { progress.emplace_back(text); };
    CompareOptions options;
    options.extensionList = "bak";
    const CompareResult result = CompareFolders(t.source, t.target, options, hooks);

    EXPECT_FALSE(result.cancelled);
    EXPECT_THAT(progress,
        ElementsAre("Checking " + t.dir("src/a.txt"), "Checking " + t.dir("src/sub"),
            "Checking " + t.dir("src/sub/b.txt"), "Checking " + t.dir("tgt/c.txt"),
            "Checking " + t.dir("tgt/sub"), ""));
}

TEST(CompareWalk, AStopEndsTheWalkAfterTheCurrentEntryWithSortedRows)
{
    TwoTrees t;
    t.Make("src/z.txt");
    t.Make("src/a/1.txt");
    t.Make("src/a/2.txt");
    t.Make("tgt/only.txt");
    std::stop_source stop;
    int entries = 0;
    // Starts as a text no walk sends, so that the check for an empty last text proves the closing
    // call came even though the walk was stopped.
    std::string lastProgress = "unset";
    RunHooks hooks;
    hooks.stop = stop.get_token();
    hooks.progress = [&](std::string_view text) {
        lastProgress = text;
        if (!text.empty() && ++entries == 2)
            stop.request_stop(); // while the second entry is in hand
    };
    const CompareResult result = CompareFolders(t.source, t.target, {}, hooks);

    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(entries, 2);
    EXPECT_EQ(lastProgress, "");
    // The second entry still gets its row although the stop was requested while it was in hand.
    // Folder a is missing from the target and is reported whole, so its two files count as no
    // entries, and tgt/only.txt has no row because the target walk did not get that far.
    EXPECT_THAT(RowLines(result.rows),
        ElementsAre("FolderOpen|/a|ArrowRedR|Sub-folder was not found in target folder|None|Off",
            "File|/z.txt|ArrowRedR|Source file was not found in target folder|None|Off"));
}

TEST(CompareWalk, UnreadableItemsGetARowAndTheWalkGoesOn)
{
    TwoTrees t;
    for (const char* path : {"src/bad.txt", "tgt/bad.txt", "src/locked/a.txt", "tgt/locked/a.txt",
             "tgt/locked/b.txt", "src/tbad.txt", "tgt/tbad.txt", "src/tlock/a.txt",
             "tgt/tlock/a.txt", "tgt/tonly/c.txt", "src/zz.txt", "tgt/zz.txt"})
        t.Make(path);
    // Needs no injected fault: the link leads nowhere, so reading the properties behind it gives
    // the system's own "No such file or directory".
    std::filesystem::create_symlink(t.dir("nowhere"), t.dir("src/dangling"));
    ScopedFaultyFileSystem fs;
    fs->Fail(FsOp::GetInfo, t.dir("src/bad.txt"), EIO);
    fs->Fail(FsOp::GetInfo, t.dir("tgt/tbad.txt"), EIO);
    // Both sides hold a folder named locked, and the target's has an extra b.txt. Once the source
    // listing fails, nothing inside is reported, since b.txt could not be told from a file missing
    // in the source.
    fs->Fail(FsOp::ListFolder, t.dir("src/locked"), EACCES);
    fs->Fail(FsOp::ListFolder, t.dir("tgt/tlock"), EACCES);
    fs->Fail(FsOp::ListFolder, t.dir("tgt/tonly"), EACCES);
    // The last digit is off, so the target-only folder tonly is walked into and its listing can
    // fail. The digit before it stays on.
    const CompareResult result = CompareFolders(t.source, t.target, FlagOptions("1111110"));

    EXPECT_THAT(RowLines(result.rows),
        ElementsAre("File|/bad.txt|ArrowYellowDbl|Could not read the source file's properties: "
                    "Input/output error|None|None",
            "File|/dangling|ArrowYellowDbl|Could not read the source file's properties: No such "
            "file or directory|None|None",
            "FolderOpen|/locked|ArrowYellowDbl|Could not read the source folder: Permission "
            "denied|None|None",
            "File|/tbad.txt|ArrowYellowDbl|Could not read the target file's properties: "
            "Input/output error|None|None",
            "FolderOpen|/tlock|ArrowYellowDbl|Could not read the target folder: Permission "
            "denied|None|None",
            "FolderOpen|/tonly|ArrowYellowDbl|Could not read the target folder: Permission "
            "denied|None|None",
            "File|/zz.txt|ArrowGreenDbl||None|None"));
    // Row 5 is tonly, which exists in the target alone and carries targetSide. Row 4 is tlock: its
    // target listing failed too, but both sides have the folder, so targetSide stays false.
    const ComparisonRow& tonly = result.rows[5];
    EXPECT_TRUE(tonly.targetSide);
    EXPECT_EQ(tonly.errorNumber, EACCES);
    EXPECT_FALSE(result.rows[4].targetSide);
}

// One row is expected whichever root fails. The file under the readable root must not be reported
// as missing on the other side, because the other side was not seen. The row shows the full path,
// as a root has no path below itself to show.
TEST(CompareWalk, UnreadableRootIsNamedByItsPath)
{
    for (const bool sourceFails : {true, false}) {
        TwoTrees t;
        t.Make("src/a.txt");
        t.Make("tgt/b.txt");
        ScopedFaultyFileSystem fs;
        const std::string& failing = sourceFails ? t.source : t.target;
        fs->Fail(FsOp::ListFolder, failing, EACCES);
        const CompareResult result = CompareFolders(t.source, t.target, {});
        EXPECT_THAT(RowLines(result.rows),
            ElementsAre("FolderOpen|" + failing + "|ArrowYellowDbl|Could not read the "
                + (sourceFails ? "source" : "target") + " folder: Permission denied|None|None"))
            << (sourceFails ? "source" : "target");
    }
}

// Opening a pipe for reading blocks until a writer appears, so a comparison that opened one of
// these would hang here. The cases cover a pipe in the source, in the target, in a sub-folder,
// opposite a regular file, behind an excluded name, and also a socket and a link to a device.
TEST(CompareWalk, PipesSocketsAndDevicesGetARowAndAreNeverOpened)
{
    TwoTrees t;
    ASSERT_EQ(::mkfifo(t.dir("src/pipe").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(t.dir("tgt/theirs").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(t.dir("tgt/clash").c_str(), 0644), 0);
    t.Make("src/clash");
    t.Make("src/sub/x.txt");
    t.Make("tgt/sub/x.txt");
    ASSERT_EQ(::mkfifo(t.dir("src/sub/deeper").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/null", t.dir("src/null"));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string socketPath = t.dir("tgt/sock");
    // Strictly less, so that a zero byte remains after the path: copy() writes no terminator and
    // relies on the address having been zeroed.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    t.Make("src/skip.bak");
    ::unlink(t.dir("src/skip.bak").c_str());
    ASSERT_EQ(::mkfifo(t.dir("src/skip.bak").c_str(), 0644), 0);

    // Whatever the flags: not even a source without a target gets these rows from a rule.
    for (const char* flags : {"1111111", "0000000"}) {
        SCOPED_TRACE(flags);
        CompareOptions options = FlagOptions(flags);
        options.extensionList = "bak";
        const std::vector<std::string> rows = t.Compare(options);
        const std::string notRegular = "|ArrowYellowDbl|Not a regular file: not compared|None|None";
        const std::vector<std::string> wanted {"File|/clash|ArrowYellowDbl|The target is not a "
                                               "regular file: not compared|None|None",
            "File|/null" + notRegular, "File|/pipe" + notRegular, "File|/sock" + notRegular,
            "File|/sub/deeper" + notRegular, "File|/theirs" + notRegular};
        // The other rows, such as the one for sub/x.txt, depend on the flags, so the list is
        // checked as a subset; the count below then rules out extra rows of this kind.
        EXPECT_THAT(rows, ::testing::IsSupersetOf(wanted));
        // Both texts contain "regular": one row for the clash and five for the others make six.
        // The excluded pipe skip.bak would make it seven.
        EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                      [](const std::string& row) { return row.find("regular") != row.npos; }),
            6);
    }
    ::close(sock);
}

// Runs work on a thread of its own whose stack is so small that a call a folder level of a
// tree thousands of folders deep would not fit in it.
void OnSmallStack(const std::function<void()>& work)
{
    pthread_attr_t attributes;
    ASSERT_EQ(::pthread_attr_init(&attributes), 0);
    ASSERT_EQ(::pthread_attr_setstacksize(&attributes, size_t(512) << 10), 0);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer pthread_create takes, so
    // the work travels through the void pointer. The join below keeps the caller's function alive
    // for as long as the thread uses it.
    ASSERT_EQ(::pthread_create(
                  &thread, &attributes,
                  [](void* given) -> void* {
                      (*static_cast<const std::function<void()>*>(given))();
                      return nullptr;
                  },
                  const_cast<std::function<void()>*>(&work)),
        0);
    ::pthread_join(thread, nullptr);
    ::pthread_attr_destroy(&attributes);
}

// Lowers the process's limit of open descriptors (a user's soft limit is often 1,024) while it
// lives, so that a run holding a descriptor a folder level fails.
class ScopedFileLimit {
public:
    explicit ScopedFileLimit(rlim_t most)
    {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        struct rlimit lower = saved_;
        // The smaller of the two, so a limit that is already lower is not raised. The hard limit
        // stays untouched, since an unprivileged process could not raise the soft one back above a
        // lowered hard limit.
        lower.rlim_cur = std::min(most, saved_.rlim_cur);
        ::setrlimit(RLIMIT_NOFILE, &lower);
    }
    ~ScopedFileLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    ScopedFileLimit(const ScopedFileLimit&) = delete;
    ScopedFileLimit& operator=(const ScopedFileLimit&) = delete;

private:
    struct rlimit saved_ { };
};

TEST(CompareWalk, ATreeDeeperThanAPathCanBeIsWalkedAndRepaired)
{
    // 3,000 folders deep: its paths are far longer than one system call takes, and a call a
    // level would not fit in the small stack the comparison and the repair run on here, nor
    // a descriptor a level in the 256 the process may hold.
    TwoTrees t;
    const int depth = 3000;
    {
        // Built through descriptors, one level at a time, because no single path could name the
        // bottom: 3,000 levels of "/d" are 6,000 characters, more than the 4,096 Linux accepts.
        // Each parent is closed once its child is open, so one descriptor is held between steps.
        int fd = ::open(t.source.c_str(), O_RDONLY | O_DIRECTORY);
        for (int i = 0; i < depth; ++i) {
            ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
            const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
            ::close(fd);
            fd = next;
        }
        const int file = ::openat(fd, "bottom.txt", O_WRONLY | O_CREAT, 0644);
        ASSERT_EQ(::write(file, "deep", 4), 4);
        ::close(file);
        ::close(fd);
    }
    // Declared after the trees, so it is destroyed before them and their removal runs under the
    // original limit.
    const ScopedFileLimit fewDescriptors(256);
    OnSmallStack([&] {
        CompareOptions oneThread;
        oneThread.threads = 1;
        CompareResult result = CompareFolders(t.source, t.target, oneThread);
        ASSERT_EQ(result.rows.size(), 1u);
        EXPECT_EQ(RowLine(result.rows[0]),
            "FolderOpen|/d|ArrowRedR|Sub-folder was not found in target folder|None|Off");

        result.rows[0].fixTarget = FixMark::On;
        EXPECT_EQ(PlanFix(result.rows, {t.source, t.target, false}).items.size(),
            size_t(depth) + 1); // a folder made a level, and the file
        // The repair counts rows, not copies: the single ticked row covers the 3,001 items the
        // plan lists.
        EXPECT_EQ(FixSelectedDifferences(result.rows, {t.source, t.target, false}), 1);
        CompareOptions withFiles = FlagOptions("1111100");
        withFiles.threads = 1;
        const CompareResult after = CompareFolders(t.source, t.target, withFiles);
        // With the folder rules off and both sides now alike, each level gets a row of its own:
        // 3,000 folders and one file. The deepest path sorts last.
        ASSERT_EQ(after.rows.size(), size_t(depth) + 1);
        for (const ComparisonRow& row : after.rows)
            ASSERT_EQ(row.resultIcon, IconKey::ArrowGreenDbl) << row.resultText();
        EXPECT_TRUE(after.rows.back().displayName.ends_with("/d/bottom.txt"));
    });
}

} // namespace
} // namespace parvane::test
