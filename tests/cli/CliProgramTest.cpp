// parvane-cli as a program: output that cannot be written makes the command fail, whatever the
// command did, so a script never takes a cut output for a whole one.

#include "TestDir.h"

#include <QProcess>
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

} // namespace
} // namespace parvane
