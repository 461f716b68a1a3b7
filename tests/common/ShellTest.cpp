/*
 * Checks the private temporary folder, the opening of a file by an outside program, and the table
 * of shell error texts. Environment variables steer the code under test: TMPDIR chooses where the
 * folder goes and PARVANE_OPEN_COMMAND which program opens a file, each replaced for one scope and
 * then put back. The opener runs beside the test, so a test must wait for its end, through
 * WaitForOpeners or by turning the event loop itself, before it judges the log of opened files or
 * the recorded messages.
 */
#include "common/Shell.h"
#include "ScriptedMessages.h"
#include "TestDir.h"
#include "TestEnvironment.h"
#include "common/FileSystem.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace parvane {
namespace {

using test::ScopedScriptedMessages;
using test::TestDir;

// Sets an environment variable for the lifetime of this object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value)
        : name_(name)
    {
        // The old value is copied before setenv, which may invalidate the pointer that getenv
        // returned.
        if (const char* old = std::getenv(name))
            old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        // A variable that was not set before is unset again, since an empty value is not the same
        // as none.
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Kept as a pointer, so the name must outlive the object; the callers pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

// The script is started as a program of its own, so it needs the execute bit as well as the
// "#!/bin/sh" line.
std::string MakeScript(TestDir& dir, const std::string& name, const std::string& body)
{
    const std::string path = dir.MakeFile(name, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0700);
    return path;
}

// Gives one entry per line of the log, or none if the log cannot be opened. Other tests may have
// added lines, so a caller compares with the count it took beforehand.
std::vector<std::string> OpenedFiles()
{
    std::vector<std::string> lines;
    std::ifstream log(test::OpenedFilesLog());
    for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    return lines;
}

TEST(GetTempFolderTest, APrivateFolderEndingInOneSlash)
{
    TestDir temp;
    for (const std::string& tmpdir : {temp.path(), temp.path() + "/"}) {
        ScopedEnv env("TMPDIR", tmpdir);
        const std::string folder = GetTempFolder();
        EXPECT_EQ(folder.rfind(temp.path() + "/parvane-", 0), 0u) << folder;
        EXPECT_EQ(folder.back(), '/');
        // The last character but one must not be a slash, so a TMPDIR that already ends in one
        // does not lead to a doubled slash.
        EXPECT_NE(folder[folder.size() - 2], '/');
        struct stat st;
        // lstat looks at the name itself, so a link to a folder would fail the directory check
        // below.
        ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
}

// A link or someone else's folder planted under our name never receives a report: a fresh
// private folder of this run takes its place, and stays the same for the run.
TEST(GetTempFolderTest, APlantedLinkOrSomeoneElsesFolderGivesAFreshPrivateFolder)
{
    TestDir temp;
    ScopedEnv env("TMPDIR", temp.path());
    std::string folder = GetTempFolder();
    // Without the slash the path names the entry itself, which is what remove and symlink need to
    // work on.
    folder.pop_back();
    std::filesystem::remove(folder);

    temp.MakeFolder("victim");
    ASSERT_EQ(::symlink(temp("victim").c_str(), folder.c_str()), 0);
    const std::string fresh = GetTempFolder();
    EXPECT_EQ(fresh.rfind(folder + "-", 0), 0u) << fresh;
    EXPECT_EQ(fresh.back(), '/');
    struct stat st;
    ASSERT_EQ(::lstat(fresh.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(GetTempFolder(), fresh);
    EXPECT_TRUE(std::filesystem::is_empty(temp("victim")));
    std::filesystem::remove(folder);

    // The usual name is now a real folder of this user, merely too open. It is taken into use
    // again, in preference to the fresh one, after its mode goes from 0755 to 0700.
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    EXPECT_EQ(GetTempFolder(), folder + "/");
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "our own folder is made private";

    if (::geteuid() != 0)
        GTEST_SKIP() << "handing the folder to another user needs root";
    // With another owner the usual name is refused again, and the fresh folder from before comes
    // back instead of a second new one.
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    EXPECT_EQ(GetTempFolder(), fresh);
}

TEST(ShellOpenFileTest, PassesThePathAsOneArgument)
{
    ScopedScriptedMessages messages;
    const size_t before = OpenedFiles().size();
    // Spaces, both kinds of quote, a command substitution, a semicolon and an asterisk would all
    // be changed or acted on if a shell read this path.
    const std::string path = "/tmp/a folder/it's \"$(touch /tmp/x)\";*.htm";
    ShellOpenFile(nullptr, path);
    test::WaitForOpeners();
    const auto opened = OpenedFiles();
    ASSERT_EQ(opened.size(), before + 1);
    EXPECT_EQ(opened.back(), path);
    EXPECT_TRUE(messages->asked.empty());
}

TEST(ShellOpenFileTest, EarlyFailuresShowTheShellMessage)
{
    TestDir dir;
    const QString notFound = "The specified file was not found.";
    const QString noProgram = "There is no application associated with the given file name "
                              "extension.";
    // Exit statuses 2, 3 and 4 lead to a message. Statuses 0 and 1 and an end by signal stay
    // silent, which the empty text stands for.
    const struct {
        const char* body;
        QString message;
    } cases[] = {
        {"exit 0", QString()},
        {"exit 1", QString()},
        {"exit 2", notFound},
        {"exit 3", noProgram},
        {"exit 4", noProgram},
        {"kill -9 $$", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        ScopedEnv env("PARVANE_OPEN_COMMAND", MakeScript(dir, "opener.sh", c.body));
        ScopedScriptedMessages messages;
        QObject owner;
        ShellOpenFile(&owner, "/tmp/report.htm");
        EXPECT_TRUE(messages->asked.empty()) << "nothing waits for the opener";
        test::WaitForOpeners();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages->asked.empty());
            continue;
        }
        ASSERT_EQ(messages->asked.size(), 1u);
        EXPECT_EQ(messages->asked[0].text, c.message + "\n/tmp/report.htm");
        EXPECT_EQ(messages->asked[0].title, "Run Program");
        EXPECT_EQ(messages->asked[0].icon, MsgIcon::Exclamation);
        EXPECT_EQ(messages->asked[0].buttons, MsgButtons::Ok);
        EXPECT_EQ(messages->asked[0].owner, &owner);
    }

    // An opener that cannot be started at all gives the same text as exit statuses 3 and 4.
    ScopedEnv env("PARVANE_OPEN_COMMAND", dir("no-such-opener"));
    ScopedScriptedMessages messages;
    ShellOpenFile(nullptr, "/tmp/report.htm");
    test::WaitForOpeners();
    ASSERT_EQ(messages->asked.size(), 1u);
    EXPECT_EQ(messages->asked[0].text, noProgram + "\n/tmp/report.htm");
}

TEST(ShellOpenFileTest, AViewerStillRunningIsLeftToRun)
{
    TestDir dir;
    // The file "done" appears only after two seconds, so it proves that the opener outlived the
    // call and was not ended early.
    ScopedEnv env("PARVANE_OPEN_COMMAND",
        MakeScript(dir, "slow.sh", "sleep 2\nprintf '%s' \"$1\" > '" + dir("done") + "'"));
    ScopedScriptedMessages messages;
    ShellOpenFile(nullptr, "/tmp/slow.htm");
    // Waits at most 200 rounds of 50 ms, about ten seconds. msleep blocks this thread, so events
    // have to be handled by hand in each round.
    for (int i = 0; i < 200 && !dir.Exists("done"); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(50);
    }
    EXPECT_EQ(dir.Read("done"), "/tmp/slow.htm");
    for (int i = 0; i < 10; ++i) { // let the opener's end be seen, so it is cleaned up
        QThread::msleep(20);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(messages->asked.empty());
}

TEST(ShellErrorMessageTest, CodesOutsideTheTableHaveNoMessage)
{
    EXPECT_EQ(ShellErrorMessage(3), "The specified path was not found.");
    EXPECT_EQ(ShellErrorMessage(32), "The specified dynamic-link library was not found.");
    // 11 lies between codes that do have a text, so a gap inside the table must give an empty text
    // too, not a neighbour's.
    for (const int code : {0, 1, 11, 33, 42})
        EXPECT_TRUE(ShellErrorMessage(code).isEmpty()) << code;
}

} // namespace
} // namespace parvane
