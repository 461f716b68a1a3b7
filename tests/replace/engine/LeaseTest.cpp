// While a file is read and rewritten, another program that opens it for writing waits on the
// rewrite's lease; the rewrite then leaves the file as it is, and the other program's bytes
// land whole. A file already open for writing elsewhere is not rewritten at all.

#include "FaultyFileSystem.h"
#include "RecordingProgress.h"
#include "TestDir.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace parvane::test {
namespace {

using testing::ElementsAre;

// Whether /proc/locks shows a lease on the inode being broken.
bool LeaseBreaking(ino_t inode)
{
    std::ifstream locks("/proc/locks");
    const std::string tail = ":" + std::to_string(inode) + " ";
    for (std::string line; std::getline(locks, line);)
        if (line.find("LEASE") != std::string::npos && line.find("BREAK") != std::string::npos
            && line.find(tail) != std::string::npos)
            return true;
    return false;
}

// Another program appends to the file: it forks, opens the file for writing (waiting on any
// lease) and appends the bytes. Returns once it has appended or waits on a lease.
class Appender {
public:
    void Start(const std::string& path, const std::string& bytes)
    {
        struct stat st { };
        ::stat(path.c_str(), &st);
        child_ = ::fork();
        if (child_ == 0) {
            // Not the test's descriptors: one of them holds the lease this open must wait on.
            ::close_range(3, ~0u, 0);
            const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            const bool ok = fd >= 0
                && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
            ::_exit(ok ? 0 : 1);
        }
        while (!LeaseBreaking(st.st_ino) && !Exited())
            std::this_thread::yield();
    }
    // True once the child has appended; the test waits for it here.
    bool Finish()
    {
        if (!exited_) {
            int status = 0;
            ::waitpid(child_, &status, 0);
            status_ = status;
            exited_ = true;
        }
        return WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
    }

private:
    bool Exited()
    {
        int status = 0;
        if (::waitpid(child_, &status, WNOHANG) != child_)
            return false;
        status_ = status;
        exited_ = true;
        return true;
    }
    pid_t child_ = -1;
    int status_ = 0;
    bool exited_ = false;
};

TEST(LeaseTest, AProgramThatOpensTheFileForWritingMeanwhileKeepsItsBytes)
{
    // A small file (rename way) and one with a second name (in place).
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "by rename");
        TestDir dir;
        dir.MakeFile("a.txt", "foo\n");
        dir.MakeFile("b.txt", "foo\n");
        if (inPlace)
            ::link(dir("a.txt").c_str(), dir("a-second-name.dat").c_str());
        ScopedFaultyFileSystem faults;
        Appender appender;
        faults->Before(FsOp::Commit, dir("a.txt"), [&] { appender.Start(dir("a.txt"), "line\n"); });
        RunOutcome run;
        RunEngine(run, dir.path(), "txt", "", true, "foo", "bar", ReplaceMode::FindAndReplace);
        EXPECT_TRUE(appender.Finish());
        EXPECT_THAT(
            run.progress.outcomes, ElementsAre(FileOutcome::Changed, FileOutcome::Replaced));
        EXPECT_EQ(dir.Read("a.txt"), "foo\nline\n");
        EXPECT_EQ(dir.Read("b.txt"), "bar\n");
    }
}

// A program that looked the file up by its name just before the rewrite replaced it, and
// reached its open only after the rewrite's own moment (a busy machine): it waits on the
// replaced original's lease, and its bytes are carried to the file under the name.
TEST(LeaseTest, AProgramThatReachesTheReplacedFileLateKeepsItsBytes)
{
    TestDir dir;
    dir.MakeFile("a.txt", "foo\n");
    const int found = ::open(dir("a.txt").c_str(), O_PATH | O_CLOEXEC); // looked up, not opened
    ASSERT_GE(found, 0);
    ScopedFaultyFileSystem faults;
    faults->HoldReplacedOriginals(500);
    RunOutcome run;
    bool appended = false;
    run.progress.onFileDone = [&](int32_t) {
        // Opens what the name led to before the rewrite, as the late program does.
        const std::string late = "/proc/self/fd/" + std::to_string(found);
        const int fd = ::open(late.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        appended = fd >= 0 && ::write(fd, "line\n", 5) == 5;
        ::close(fd);
    };
    RunEngine(run, dir.path(), "txt", "", true, "foo", "bar", ReplaceMode::FindAndReplace);
    ::close(found);
    ASSERT_TRUE(appended);
    EXPECT_THAT(run.progress.outcomes, ElementsAre(FileOutcome::Replaced));
    for (int waited = 0; waited < 5000 && dir.Read("a.txt") != "bar\nline\n"; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1)); // carried after it closed
    EXPECT_EQ(dir.Read("a.txt"), "bar\nline\n");
}

TEST(LeaseTest, AFileOpenForWritingElsewhereIsNotRewritten)
{
    TestDir dir;
    dir.MakeFile("a.txt", "foo foo\n");
    dir.MakeFile("b.txt", "foo\n");
    const int writer = ::open(dir("a.txt").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    RunOutcome run;
    RunEngine(run, dir.path(), "txt", "", true, "foo", "bar", ReplaceMode::FindAndReplace);
    EXPECT_THAT(run.progress.results,
        ElementsAre(std::string("2") + kOpenElsewhereText, "1 matches replaced"));
    EXPECT_THAT(run.progress.causes, ElementsAre("Another program has it open for writing."));
    ASSERT_EQ(::write(writer, "more\n", 5), 5);
    ::close(writer);
    EXPECT_EQ(dir.Read("a.txt"), "foo foo\nmore\n");
    EXPECT_EQ(run.total, 1);
}

// A file that another program holds under a lease, being written (its write lease stops even
// readers) or read (its read lease stops a writer that may not wait): the rows and the message
// say so in the program's words, not the system's "Resource temporarily unavailable".
TEST(LeaseTest, AFileAnotherProgramHoldsIsToldInTheProgramsWords)
{
    TestDir dir;
    dir.MakeFile("a.txt", "foo foo\n");
    const int writing = ::open(dir("a.txt").c_str(), O_RDWR | O_CLOEXEC);
    ::fcntl(writing, F_SETSIG, SIGURG); // its break is asked for, not signalled (SIGIO ends us)
    ASSERT_EQ(::fcntl(writing, F_SETLEASE, F_WRLCK), 0);
    RunOutcome counted;
    RunEngine(counted, dir.path(), "txt", "", true, "foo", "", ReplaceMode::FindOnly);
    EXPECT_THAT(counted.progress.results,
        ElementsAre(std::string(kUnreadableText) + "Another program has it open for writing"));
    ::close(writing);

    // In place (a second name): the rewrite opens the file for writing only at its commit.
    ::link(dir("a.txt").c_str(), dir("a-second-name.dat").c_str());
    ScopedFaultyFileSystem faults;
    int reading = -1;
    faults->Before(FsOp::Commit, dir("a.txt"), [&] {
        reading = ::open(dir("a.txt").c_str(), O_RDONLY | O_CLOEXEC);
        ::fcntl(reading, F_SETSIG, SIGURG);
        ::fcntl(reading, F_SETLEASE, F_RDLCK);
    });
    RunOutcome replaced;
    RunEngine(replaced, dir.path(), "txt", "", true, "foo", "bar", ReplaceMode::FindAndReplace);
    ::close(reading);
    EXPECT_THAT(replaced.progress.results, ElementsAre(std::string("2") + kOpenElsewhereText));
    EXPECT_THAT(replaced.progress.causes, ElementsAre("Another program has it open for writing."));
    EXPECT_EQ(dir.Read("a.txt"), "foo foo\n");
}

} // namespace
} // namespace parvane::test
