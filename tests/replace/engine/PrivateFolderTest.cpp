// A file written in place goes first to the user's private folder, which may lie on another
// disk than the file: when that disk is full, the message says which one. The test mounts a
// small file system for the private folder in a mount namespace of its own, in a child process.

#include "RecordingProgress.h"
#include "TestDir.h"

#include "common/ErrorText.h"
#include <cerrno>

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace parvane::test {
namespace {

// Runs `work` in a child whose TMPDIR is a fresh file system of 64 KiB; what it writes to the
// pipe comes back. Empty with `skipped` set when no such file system could be made here.
std::string WithSmallTemporaryDisk(
    const std::string& mountPoint, const std::function<std::string()>& work, std::string& skipped)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        std::string said;
        if (::unshare(CLONE_NEWNS) != 0
            || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("parvane-small", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
            said = "skip: " + ErrorText(errno);
        } else {
            ::setenv("TMPDIR", mountPoint.c_str(), 1);
            said = work();
        }
        const ssize_t written = ::write(pipe[1], said.data(), said.size());
        ::_exit(written == static_cast<ssize_t>(said.size()) ? 0 : 1);
    }
    ::close(pipe[1]);
    std::string said;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<size_t>(n));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (said.starts_with("skip: ")) {
        skipped = said;
        return {};
    }
    return said;
}

TEST(PrivateFolderTest, AFullPrivateFolderNamesItsDisk)
{
    TestDir dir;
    // Two names: a rename would leave the other with the old bytes, so it is written in place.
    const std::string original = std::string(200 * 1024, 'x') + " foo";
    dir.MakeFile("big.txt", original);
    std::filesystem::create_hard_link(dir("big.txt"), dir("other.txt"));
    const std::string small = dir.MakeFolder("small");
    std::string skipped;
    const std::string said = WithSmallTemporaryDisk(
        small,
        [&] {
            RunOutcome run;
            RunEngine(run, dir.path(), "txt", "", false, "foo", "bar", ReplaceMode::FindAndReplace);
            return run.progress.causes.empty() ? std::string("no failure")
                                               : run.progress.causes.front();
        },
        skipped);
    if (!skipped.empty())
        GTEST_SKIP() << "no small file system could be mounted: " << skipped;
    // The private folder is {TMPDIR}/parvane-{user}/.
    EXPECT_TRUE(said.starts_with("The disk that holds your private folder " + small + "/parvane-"))
        << said;
    EXPECT_TRUE(said.ends_with("/ is full.")) << said;
    EXPECT_EQ(dir.Read("big.txt"), original);
}

} // namespace
} // namespace parvane::test
