// parvane-cli compare, run as a program: its lines, exit statuses, the settings it starts from,
// the repair and the report.

#include "CompareTestTree.h"
#include "TestEnvironment.h"
#include "common/Settings.h"

#include <QProcess>
#include <QStringList>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace parvane::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

struct CliRun {
    int status = -1;
    std::vector<std::string> lines;
    std::string err;
};

CliRun RunCli(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral(PARVANE_CLI_PATH), QStringList {QStringLiteral("compare")} + args);
    EXPECT_TRUE(process.waitForFinished(60000));
    CliRun run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    const QByteArray out = process.readAllStandardOutput();
    for (const QByteArray& line : out.split('\n'))
        run.lines.push_back(line.toStdString());
    if (!run.lines.empty() && run.lines.back().empty())
        run.lines.pop_back();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

class CliCompare : public ::testing::Test {
protected:
    void SetUp() override { ClearSettings(); }
    void TearDown() override { ClearSettings(); }
};

TEST_F(CliCompare, RefusesWithTheWindowsChecksAndBadUsage)
{
    TwoTrees t;
    const QString missing = Q(t.dir("missing"));
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{}, "Please select the source folder.\n"},
        {{QString(), Q(t.target)}, "Please select the source folder.\n"},
        {{missing, Q(t.target)}, "The source folder does not exist.\n"},
        {{Q(t.source)}, "Please select the target folder.\n"},
        {{Q(t.source), missing}, "The target folder does not exist.\n"},
        {{Q(t.source), Q(t.target), "--flags", "101"}, "--flags needs seven digits"},
        {{Q(t.source), Q(t.target), "--subfolders", "yes"}, "--subfolders needs 0 or 1"},
        {{Q(t.source), Q(t.target), "--fix", "both"}, "--fix needs source or target"},
        {{Q(t.source), Q(t.target), "--report"}, "option --report needs a value"},
        {{Q(t.source), Q(t.target), "--colour", "1"}, "unknown option --colour"},
        {{Q(t.source), Q(t.target), Q(t.source)}, "too many folders"},
    };
    for (const auto& c : cases) {
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.status, 2) << c.args.join(' ').toStdString();
        EXPECT_THAT(run.err, HasSubstr(c.message)) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.lines.empty());
    }
}

TEST_F(CliCompare, PrintsOneTabSeparatedLinePerRow)
{
    TwoTrees t;
    t.Make("src/a.txt", "same", 1000);
    t.Make("tgt/a.txt", "same", 1000);
    t.Make("src/d/b.txt", "same", 1000);
    t.Make("tgt/d/b.txt", "same", 1000);
    const CliRun same = RunCli({Q(t.source), Q(t.target)});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_THAT(same.lines,
        ElementsAre("File\t/a.txt\tArrowGreenDbl\t\tNone\tNone",
            "FolderOpen\t/d\tArrowGreenDbl\t\tNone\tNone",
            "File\t/d/b.txt\tArrowGreenDbl\t\tNone\tNone"));

    t.Make("tgt/d/new.txt");
    const CliRun flagged = RunCli({Q(t.source), Q(t.target)});
    EXPECT_EQ(flagged.status, 1);
    EXPECT_EQ(flagged.lines.back(),
        "File\t/d/new.txt\tArrowRedL\tTarget file was not found in source folder\tOff\tNone");
    // The same difference with its rule switched off is no flagged row.
    EXPECT_EQ(RunCli({Q(t.source), Q(t.target), "--flags", "1011111"}).status, 0);
}

TEST_F(CliCompare, StartsFromTheWindowsSettingsAndNeverWritesThem)
{
    TwoTrees t;
    t.Make("src/a.txt");
    t.Make("src/skip.tmp");
    t.Make("src/~x.txt");
    t.Make("src/d/b.txt");
    WriteSetting("Compare", "SRC_NOT_TGT", "0");
    WriteSetting("Compare", "CompareSubfolders", "0");
    WriteSetting("Compare", "ShowFullPath", "1");
    WriteSetting("Compare", "Extensions", " tmp ;");
    WriteSetting("Compare", "Prefix", "~");
    const QString settingsFile = SettingsFilePath();
    QFile before(settingsFile);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray stored = before.readAll();

    EXPECT_THAT(RunCli({Q(t.source), Q(t.target)}).lines,
        ElementsAre("File\t" + t.source + "/a.txt\tArrowGreenDbl\t\tNone\tNone"));
    // Options given on the command line take the place of the settings.
    EXPECT_THAT(RunCli({Q(t.source), Q(t.target), "--flags", "1111111", "--subfolders", "1",
                           "--full-path", "0", "--exclude-ext", "", "--exclude-prefix=d"})
                    .lines,
        ElementsAre("File\t/a.txt\tArrowRedR\tSource file was not found in target "
                    "folder\tNone\tOff",
            "File\t/skip.tmp\tArrowRedR\tSource file was not found in target "
            "folder\tNone\tOff",
            "File\t/~x.txt\tArrowRedR\tSource file was not found in target "
            "folder\tNone\tOff"));
    QFile after(settingsFile);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), stored);
}

TEST_F(CliCompare, FixCopiesEveryOfferedRowAndReportsFailures)
{
    TwoTrees t;
    t.Make("src/a.txt", "new", 2000);
    t.Make("tgt/a.txt", "old", 1000);
    t.Make("tgt/b.txt", "target only", 1000);
    const CliRun fixed = RunCli({Q(t.source), Q(t.target), "--fix", "target"});
    EXPECT_EQ(fixed.status, 0) << fixed.err;
    EXPECT_THAT(fixed.lines,
        ElementsAre("File\t/a.txt\tCheckmark\tSource file is newer than target file "
                    "(FIXED)\tNone\tNone",
            "File\t/b.txt\tArrowRedL\tTarget file was not found in source "
            "folder\tOff\tNone",
            "1 files/folders have been fixed."));
    EXPECT_EQ(t.dir.Read("tgt/a.txt"), "new");
    EXPECT_FALSE(t.dir.Exists("src/b.txt"));

    // With the folder rule off, a file of a folder missing in the target offers Fix Target,
    // and copying it into the missing folder fails.
    t.Make("src/d/c.txt");
    const CliRun failing
        = RunCli({Q(t.source), Q(t.target), "--fix", "target", "--flags", "1111101"});
    EXPECT_EQ(failing.status, 1);
    EXPECT_THAT(failing.err, HasSubstr("There was a problem fixing file /d/c.txt\nError: "));
    EXPECT_THAT(failing.lines,
        ElementsAre("File\t/a.txt\tArrowGreenDbl\t\tNone\tNone",
            "File\t/b.txt\tArrowRedL\tTarget file was not found in source "
            "folder\tOff\tNone",
            "FolderOpen\t/d\tArrowGreenDbl\t\tNone\tNone",
            "File\t/d/c.txt\tArrowRedR\tSource file was not found in target "
            "folder\tNone\tOn",
            "0 files/folders have been fixed."));
}

TEST_F(CliCompare, ReportIsWrittenAfterTheRepair)
{
    TwoTrees t;
    t.Make("src/a&b.txt");
    const std::string report = t.dir("report.htm");
    const CliRun run = RunCli({Q(t.source), Q(t.target), "--fix", "target", "--report", Q(report)});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string html = t.dir.Read("report.htm");
    EXPECT_THAT(html, HasSubstr("<html>"));
    EXPECT_THAT(html, HasSubstr("/a&amp;b.txt"));
    EXPECT_THAT(html, HasSubstr("icoCheckmark.gif"));
    EXPECT_THAT(html, HasSubstr("(FIXED)"));

    const CliRun unwritable
        = RunCli({Q(t.source), Q(t.target), "--report", Q(t.dir("no/such/folder/r.htm"))});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_THAT(unwritable.err, HasSubstr("no/such/folder/r.htm"));
}

} // namespace
} // namespace parvane::test
