// parvane-cli as a program: output that cannot be written makes the command fail, whatever the
// command did, so a script never takes a cut output for a whole one; Ctrl+C or SIGTERM in the
// middle of a run that writes stops it as the window's Stop does.

#include "CliRun.h"
#include "TestDir.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace parvane {
namespace {

using test::TestDir;
using ::testing::HasSubstr;

TEST(CliProgram, OutputThatCannotBeWrittenFailsTheCommand)
{
    TestDir dir;
    dir.MakeFile("s/a.txt", "foo");
    dir.MakeFile("t/a.txt", "foo");
    const QString source = QString::fromStdString(dir("s"));
    const QString target = QString::fromStdString(dir("t"));
    const struct {
        const char* what;
        QStringList args;
    } cases[] = {
        {"compare", {"compare", source, target}},
        {"dirdisplay",
            {"dirdisplay", source, "--format", "xml", "--folder-props", "Path", "--file-props",
                "Name"}},
        {"replace --diff",
            {"replace", source, "--ext", "txt", "--find", "foo", "--replace", "bar", "--diff",
                "--no-history"}},
        {"help", {"--help"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QProcess process;
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        process.start(PARVANE_CLI_PATH, c.args);
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_THAT(process.readAllStandardError().toStdString(),
            HasSubstr("parvane-cli: cannot write the output: No space left on device"));
    }
    // --diff writes nothing to the files, whether its output went anywhere or not.
    EXPECT_EQ(dir.Read("s/a.txt"), "foo");
}

// A signal in the middle of a run that writes: the files in hand are finished, no other is
// started, the rows of what was done and the closing line are printed, the history's entry is
// closed as stopped (nothing left for the next start to recover, no temporary left), undo
// puts every file back, and the exit status is the signal's, as a shell would give.
TEST(CliProgram, ASignalStopsAWritingRunAfterTheFilesInHand)
{
    const struct {
        const char* signal;
        int status;
        const char* killAt; // the point where the signal is sent: after the third file's copy
        bool replace; // else a Fix of the target
    } cases[] = {
        {"INT", 130, "rewrite-commit:3:INT", true},
        {"TERM", 143, "copy-filled:3:TERM", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        TestDir dir;
        TestDir data;
        constexpr int kFiles = 40;
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "f" + std::to_string(100 + i) + ".txt";
            dir.MakeFile("s/" + name, "foo " + name);
            dir.MakeFile("t/" + name, "old", 1000000000);
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", QString::fromStdString(data.path()));
        const auto run = [&](const QStringList& args, const char* killAt = nullptr) {
            QProcessEnvironment with = env;
            if (killAt)
                with.insert("PARVANE_KILL_AT", killAt);
            return test::RunProgram(PARVANE_CLI_PATH, args, with);
        };
        const QString folder = QString::fromStdString(dir(c.replace ? "s" : "t"));
        const QStringList args = c.replace
            ? QStringList {"replace", folder, "--ext", "txt", "--find", "foo", "--replace", "bar",
                "--threads", "1"}
            : QStringList {"compare", QString::fromStdString(dir("s")), folder, "--fix", "target",
                "--threads", "1"};
        const test::CliRun stopped = run(args, c.killAt);
        EXPECT_EQ(stopped.status, c.status) << stopped.err;
        EXPECT_THAT(stopped.err,
            HasSubstr(std::string("stopped by SIG") + c.signal
                + ": the files in hand were finished, and no other was started."));
        EXPECT_THAT(stopped.out,
            HasSubstr(
                c.replace ? "total matches were replaced" : "files/folders have been fixed."));

        int changed = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir(c.replace ? "s" : "t"))) {
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(name.find(".parvane"), std::string::npos) << name;
            const std::string bytes = dir.Read((c.replace ? "s/" : "t/") + name);
            changed += bytes != (c.replace ? "foo " + name : std::string("old"));
        }
        EXPECT_GE(changed, 3);
        EXPECT_LT(changed, kFiles);
        // Every row the command printed as done is a file changed, and no other file is.
        const std::string done = c.replace ? "\t1 matches replaced" : "(FIXED)";
        int told = 0;
        for (const std::string& line : stopped.lines)
            told += line.find(done) != std::string::npos;
        EXPECT_EQ(told, changed);

        const test::CliRun listed = run({"history"});
        ASSERT_FALSE(listed.lines.empty());
        EXPECT_THAT(listed.lines.front(), ::testing::EndsWith("\tstopped"));
        const test::CliRun undone = run({"undo"});
        EXPECT_EQ(undone.status, 0) << undone.out << undone.err;
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "f" + std::to_string(100 + i) + ".txt";
            EXPECT_EQ(dir.Read("s/" + name), "foo " + name);
            EXPECT_EQ(dir.Read("t/" + name), "old");
        }
    }
}

// A reader that goes away (`parvane-cli replace ... | head`) stops a run whose rows go out as
// it goes, as a signal does, instead of ending it in the middle of its changes: every file is
// either replaced and in the entry, or untouched, and the command says why it stopped. A repair,
// whose rows go out once it is over, is whole and not called stopped; only the output failed.
TEST(CliProgram, AReaderThatGoesAwayStopsAWritingRunAfterTheFilesInHand)
{
    for (const bool replace : {true, false}) {
        SCOPED_TRACE(replace ? "replace" : "compare --fix");
        TestDir dir;
        TestDir data;
        constexpr int kFiles = 3000; // rows for several times what the output and its pipe hold
        const auto name = [](const char* folder, int i) {
            return std::string(folder) + "/a-file-with-a-longer-name-" + std::to_string(i) + ".txt";
        };
        for (int i = 0; i < kFiles; ++i) {
            dir.MakeFile(name("t", i), "foo");
            dir.MakeFile(name("s", i), "bar");
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", QString::fromStdString(data.path()));
        QProcess process;
        QProcess head; // reads the first line, then goes
        process.setProcessEnvironment(env);
        process.setStandardOutputProcess(&head);
        head.setStandardOutputFile(QProcess::nullDevice());
        head.start("head", {"-n", "1"});
        const QString t = QString::fromStdString(dir("t"));
        process.start(PARVANE_CLI_PATH,
            replace ? QStringList {"replace", t, "--ext", "txt", "--find", "foo", "--replace",
                "bar", "--threads", "1"}
                    : QStringList {"compare", QString::fromStdString(dir("s")), t, "--fix",
                        "target", "--content", "--threads", "1"});
        ASSERT_TRUE(process.waitForFinished(60000));
        ASSERT_TRUE(head.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), replace ? 141 : 1);
        const std::string err = process.readAllStandardError().toStdString();
        EXPECT_EQ(
            err.find("stopped as nothing reads its output any more") != std::string::npos, replace);
        EXPECT_THAT(err, HasSubstr("parvane-cli: cannot write the output: Broken pipe"));
        int changed = 0;
        for (int i = 0; i < kFiles; ++i)
            changed += dir.Read(name("t", i)) == "bar";
        if (replace)
            EXPECT_LT(changed, kFiles);
        else
            EXPECT_EQ(changed, kFiles);
        for (const auto& entry : std::filesystem::directory_iterator(dir("t")))
            EXPECT_EQ(entry.path().filename().string().find(".parvane"), std::string::npos);
        const test::CliRun listed = test::RunProgram(PARVANE_CLI_PATH, {"history"}, env);
        ASSERT_FALSE(listed.lines.empty());
        EXPECT_THAT(listed.lines.front(),
            ::testing::EndsWith(
                "\t" + std::to_string(changed) + (replace ? "\tstopped" : "\tdone")));
    }
}

} // namespace
} // namespace parvane
