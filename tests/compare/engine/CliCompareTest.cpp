// parvane-cli compare, run as a program: its lines, exit statuses, the settings it starts from,
// the repair and the report.

#include "CliRun.h"
#include "CompareTestTree.h"
#include "TestEnvironment.h"
#include "common/Settings.h"

#include <QStringList>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace parvane::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Puts the subcommand in front of the arguments. The qualified name is needed to reach the
// two-argument runner of the enclosing namespace, which this function hides.
CliRun RunCli(const QStringList& args)
{
    return test::RunCli(
        QStringLiteral(PARVANE_CLI_PATH), QStringList {QStringLiteral("compare")} + args);
}

// Decodes the text as UTF-8, so a path with other bytes would not survive the conversion. Names
// with such bytes are therefore only created inside the trees and never passed as arguments.
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The program starts from the stored settings, so they are cleared on both sides of each test: one
// left behind, such as a switched-off rule, would change the rows and exit statuses of the next.
class CliCompare : public ::testing::Test {
protected:
    void SetUp() override { ClearSettings(); }
    void TearDown() override { ClearSettings(); }
};

TEST_F(CliCompare, RefusesWithTheWindowsChecksAndBadUsage)
{
    TwoTrees t;
    const QString missing = Q(t.dir("missing"));
    // The source folder is checked before the target, and an empty argument counts as no folder
    // chosen. The message is only a part of the error output, so the program may print more around
    // it.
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
        // An argument beginning with "-" is an option, never a folder.
        {{"-src", Q(t.target)}, "unknown option -src"},
        {{Q(t.source), Q(t.target), "--threads", "0"}, "--threads needs a whole number"},
        {{Q(t.source), Q(t.target), "--threads", "many"}, "--threads needs a whole number"},
        {{Q(t.source), Q(t.target), "--time-tolerance", "1.5"},
            "--time-tolerance needs a whole number of seconds from 0 to 86400"},
    };
    for (const auto& c : cases) {
        const CliRun run = RunCli(c.args);
        // Status 2 stands for a refused command line, apart from 1 for a comparison that found
        // something. No row may be printed either, which shows that the refusal comes before the
        // comparison.
        EXPECT_EQ(run.status, 2) << c.args.join(' ').toStdString();
        EXPECT_THAT(run.err, HasSubstr(c.message)) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.lines.empty());
    }
}

TEST_F(CliCompare, APipeOrADeviceIsARowAndExitsOne)
{
    TwoTrees t;
    // Opening a pipe without a writer for reading blocks, and /dev/zero never ends, so a
    // comparison or a copy that read either one would hang this test instead of failing it.
    ASSERT_EQ(::mkfifo(t.dir("src/pipe").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", t.dir("src/zero"));
    // The second round asks for a repair as well. Both rows offer no fix in either direction, so
    // the status stays 1 and the target must still be empty after the loop.
    for (const QStringList& extra : {QStringList {}, QStringList {"--fix", "target"}}) {
        const CliRun run = RunCli(QStringList {Q(t.source), Q(t.target)} + extra);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_THAT(run.lines,
            ::testing::IsSupersetOf(
                {"File\t/pipe\tArrowYellowDbl\tNot a regular file: not compared\tNone\tNone",
                    "File\t/zero\tArrowYellowDbl\tNot a regular file: not compared\tNone\tNone"}));
    }
    EXPECT_TRUE(std::filesystem::is_empty(t.target));
}

TEST_F(CliCompare, ContentsToleranceAndHourShiftFromTheCommandLine)
{
    TwoTrees t;
    // The first pair has equal bytes and times exactly 3600 seconds apart; the second has equal
    // sizes and times but one different byte. Date and content comparison must therefore judge
    // each pair in opposite ways.
    t.Make("src/shifted.txt", "same", 1000 + 3600);
    t.Make("tgt/shifted.txt", "same", 1000);
    t.Make("src/edited.txt", "abc", 1000);
    t.Make("tgt/edited.txt", "abd", 1000);
    EXPECT_THAT(RunCli({Q(t.source), Q(t.target)}).lines,
        ElementsAre("File\t/edited.txt\tArrowGreenDbl\t\tNone\tNone",
            "File\t/shifted.txt\tArrowYellowDbl\tSource file is newer than target "
            "file\tOff\tOff"));
    // With contents compared, both verdicts turn round: the shifted pair is equal despite its
    // dates, and the edited pair is flagged although size and time agree. That one row is enough
    // for status 1.
    const CliRun content = RunCli({Q(t.source), Q(t.target), "--content", "--threads", "2"});
    EXPECT_EQ(content.status, 1);
    EXPECT_THAT(content.lines,
        ElementsAre("File\t/edited.txt\tArrowYellowDbl\tSource and target files have different "
                    "content\tOff\tOff",
            "File\t/shifted.txt\tArrowGreenDbl\tSame content, different dates\tNone\tNone"));
    // Neither of these two runs reads contents, so the edited pair passes as equal and the status
    // depends on the shifted pair alone. The tolerance includes its limit: a difference of 3600
    // seconds is accepted with 3600.
    const CliRun shift = RunCli({Q(t.source), Q(t.target), "--ignore-hour-shift"});
    EXPECT_EQ(shift.status, 0) << shift.err;
    const CliRun tolerance = RunCli({Q(t.source), Q(t.target), "--time-tolerance", "3600"});
    EXPECT_EQ(tolerance.status, 0) << tolerance.err;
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

    // The last two fields are the offers to fix the source and the target: None means no offer,
    // Off an offer not chosen. A file found only in the target can only be copied to the source,
    // hence Off and then None.
    t.Make("tgt/d/new.txt");
    const CliRun flagged = RunCli({Q(t.source), Q(t.target)});
    EXPECT_EQ(flagged.status, 1);
    EXPECT_EQ(flagged.lines.back(),
        "File\t/d/new.txt\tArrowRedL\tTarget file was not found in source folder\tOff\tNone");
    // The same difference with its rule switched off is no flagged row.
    EXPECT_EQ(RunCli({Q(t.source), Q(t.target), "--flags", "1011111"}).status, 0);
}

// The second run shows that a given option replaces its setting instead of adding to it: the empty
// extension list brings back skip.tmp, and the prefix d takes the place of ~, so ~x.txt returns
// while the folder d drops out.
TEST_F(CliCompare, StartsFromTheWindowsSettingsAndNeverWritesThem)
{
    TwoTrees t;
    t.Make("src/a.txt");
    t.Make("src/skip.tmp");
    t.Make("src/~x.txt");
    t.Make("src/d/b.txt");
    // Each setting leaves its own mark on the first run: the rule switched off turns the
    // source-only a.txt green, subfolders off hides d, and the extension and prefix drop the other
    // two files. The blanks and the semicolon around tmp must be ignored for skip.tmp to go.
    WriteSetting("Compare", "SRC_NOT_TGT", "0");
    WriteSetting("Compare", "CompareSubfolders", "0");
    WriteSetting("Compare", "ShowFullPath", "1");
    WriteSetting("Compare", "Extensions", " tmp ;");
    WriteSetting("Compare", "Prefix", "~");
    const QString settingsFile = SettingsFilePath();
    QFile before(settingsFile);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    // Kept as raw bytes and compared after both runs, so that even a rewrite with the same values
    // in another order would be noticed.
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
    // The status is 0 although b.txt still exists on one side only: it offers no copy into the
    // target, so a repair in that direction has nothing to do for it and does not count it as a
    // failure.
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
    // The a.txt row is green in this run, which needs the first repair to have given the target
    // file the time of the source as well as its bytes.
    const CliRun failing
        = RunCli({Q(t.source), Q(t.target), "--fix", "target", "--flags", "1111101"});
    EXPECT_EQ(failing.status, 1);
    EXPECT_THAT(failing.err, HasSubstr("There was a problem fixing file /d/c.txt\nError: "));
    // A failed copy leaves its row unrepaired, with On in the target field because the fix was
    // chosen, and it is not counted in the last line. The error itself goes to the error output.
    EXPECT_THAT(failing.lines,
        ElementsAre("File\t/a.txt\tArrowGreenDbl\t\tNone\tNone",
            "File\t/b.txt\tArrowRedL\tTarget file was not found in source "
            "folder\tOff\tNone",
            "FolderOpen\t/d\tArrowGreenDbl\t\tNone\tNone",
            "File\t/d/c.txt\tArrowRedR\tSource file was not found in target "
            "folder\tNone\tOn",
            "0 files/folders have been fixed."));
}

TEST_F(CliCompare, DryRunPrintsThePlanAndWritesNothing)
{
    TwoTrees t;
    t.Make("src/a.txt", "newer", 2000);
    t.Make("tgt/a.txt", "old", 1000);
    t.Make("src/d/c.txt", "cc", 1000);
    t.Make("tgt/b.txt", "target", 3000);
    const CliRun target = RunCli({Q(t.source), Q(t.target), "--fix", "target", "--dry-run"});
    EXPECT_EQ(target.status, 0) << target.err;
    // Three steps and a summary, with no comparison rows among them. Stopping here on another
    // count also keeps the indexes below within range.
    ASSERT_EQ(target.lines.size(), 4u);
    // Each step gives the action, the full path to be written and the bytes to copy: "newer" has 5
    // and "cc" has 2, which makes the 7 in the summary. The folder comes before the file that goes
    // into it, and b.txt is absent because it exists only in the target.
    EXPECT_EQ(target.lines[0], "overwrite\t" + t.dir("tgt/a.txt") + "\t5");
    EXPECT_EQ(target.lines[1], "mkdir\t" + t.dir("tgt/d") + "\t0");
    EXPECT_EQ(target.lines[2], "copy\t" + t.dir("tgt/d/c.txt") + "\t2");
    // The overwritten file is counted among the 2 files to copy and again in the brackets. Only
    // the beginning is matched, so the text after the semicolon is left open.
    EXPECT_THAT(target.lines[3],
        ::testing::StartsWith("Into " + t.target
            + ": 2 files to copy (1 over an existing file), 1 folder to create, 7 bytes in all; "));
    EXPECT_EQ(t.dir.Read("tgt/a.txt"), "old");
    EXPECT_FALSE(t.dir.Exists("tgt/d"));

    // Fix Source would put the older target file over the newer source file.
    const CliRun source = RunCli({Q(t.source), Q(t.target), "--fix", "source", "--dry-run"});
    // Overwriting a newer file has its own action name and makes the status 1, where the plan into
    // the target ended with 0. The sizes are now those of the target files: 3 for "old" and 6 for
    // "target".
    EXPECT_EQ(source.status, 1);
    EXPECT_EQ(source.lines.at(0), "overwrite-newer\t" + t.dir("src/a.txt") + "\t3");
    EXPECT_EQ(source.lines.at(1), "copy\t" + t.dir("src/b.txt") + "\t6");
    EXPECT_FALSE(t.dir.Exists("src/b.txt"));

    const CliRun alone = RunCli({Q(t.source), Q(t.target), "--dry-run"});
    EXPECT_EQ(alone.status, 2);
    EXPECT_THAT(alone.err, HasSubstr("--dry-run needs --fix source or --fix target"));
}

TEST_F(CliCompare, ReportIsWrittenAfterTheRepair)
{
    TwoTrees t;
    t.Make("src/a&b.txt");
    const std::string report = t.dir("report.htm");
    // The file exists only in the source, so the repair copies it. The check mark and the word
    // FIXED can be in the report only if it is built from the rows as they stand after that copy.
    const CliRun run = RunCli({Q(t.source), Q(t.target), "--fix", "target", "--report", Q(report)});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string html = t.dir.Read("report.htm");
    EXPECT_THAT(html, HasSubstr("<html>"));
    EXPECT_THAT(html, HasSubstr("/a&amp;b.txt"));
    EXPECT_THAT(html, HasSubstr("icoCheckmark.gif"));
    EXPECT_THAT(html, HasSubstr("(FIXED)"));
}

TEST_F(CliCompare, AReportThatCannotBeWrittenIsRefusedBeforeTheRepair)
{
    TwoTrees t;
    t.Make("src/a.txt", "new", 2000);
    t.Make("tgt/a.txt", "old", 1000);
    t.Make("file.txt", "a file");
    // The paths are, in order: empty, in a folder that does not exist, below a regular file, an
    // existing folder, and the same folder with a slash at its end.
    for (const std::string& report : {std::string(), t.dir("no/such/folder/r.htm"),
             t.dir("file.txt/r.htm"), t.dir("src"), t.dir("src") + "/"}) {
        SCOPED_TRACE(report);
        const CliRun run
            = RunCli({Q(t.source), Q(t.target), "--fix", "target", "--report", Q(report)});
        EXPECT_EQ(run.status, 2);
        EXPECT_THAT(run.err, HasSubstr("--report"));
        EXPECT_TRUE(run.lines.empty());
        // The old text proves the order: had the report path been tried only after the repair,
        // this file would already hold "new".
        EXPECT_EQ(t.dir.Read("tgt/a.txt"), "old");
    }
    EXPECT_EQ(t.dir.Read("file.txt"), "a file");
}

TEST_F(CliCompare, EveryFieldStaysOnItsLineWhateverTheName)
{
    TwoTrees t;
    t.Make("src/tab\there.txt");
    t.Make("src/new\nline.txt");
    t.Make("src/back\\slash.txt");
    // The literal is split because a hex escape takes every hex digit that follows, and the b of
    // "byte" is one.
    t.Make("src/bad\xFF"
           "byte.txt");
    t.Make("src/R\xC3\xA9sum\xC3\xA9.txt");
    const CliRun run = RunCli({Q(t.source), Q(t.target)});
    EXPECT_EQ(run.status, 1);
    const std::string missing
        = "\tArrowRedR\tSource file was not found in target folder\tNone\tOff";
    // Tab, newline and the stray byte come out as escapes, so a reader can split the output at
    // line ends and tabs. The backslash is doubled to keep a real one apart from an escape, while
    // valid UTF-8 is printed as it is. The order ignores case: R stands between n and t.
    EXPECT_THAT(run.lines,
        ElementsAre("File\t/back\\\\slash.txt" + missing, "File\t/bad\\xFFbyte.txt" + missing,
            "File\t/new\\nline.txt" + missing, "File\t/R\xC3\xA9sum\xC3\xA9.txt" + missing,
            "File\t/tab\\there.txt" + missing));
    EXPECT_THAT(RunCli({"--help"}).out, HasSubstr("every other control character"));
    // Qt cannot remove a name that is not UTF-8.
    std::filesystem::remove(t.dir("src/bad\xFF"
                                  "byte.txt"));
}

TEST_F(CliCompare, AnyThreadCountPrintsAndReportsTheSame)
{
    TwoTrees t;
    // The remainders mix the kinds of difference. For 5 the target file is there with another
    // size, for 4 it is missing, and for 6 the files match but the target has an extra folder. The
    // first remainder spreads the twenty folders over seven parents.
    for (int f = 0; f < 20; ++f) {
        const std::string folder = "d" + std::to_string(f % 7) + "/e" + std::to_string(f) + "/";
        t.Make("src/" + folder + "a.txt", "a", 1000 + f % 3);
        if (f % 4 != 0)
            t.Make("tgt/" + folder + "a.txt", f % 5 == 0 ? "ab" : "a", 1000);
        if (f % 6 == 0)
            t.Make("tgt/" + folder + "only/b.txt");
    }
    std::vector<std::string> outputs;
    for (const char* threads : {"1", "2", "16"}) {
        // The report lies beside the two trees, not in them, so one run does not change what the
        // next compares.
        const std::string report = t.dir(std::string("report") + threads + ".htm");
        const CliRun run
            = RunCli({Q(t.source), Q(t.target), "--threads", threads, "--report", Q(report)});
        EXPECT_EQ(run.status, 1);
        // Makes sure that the equality below is not reached by outputs that are nearly empty.
        EXPECT_GT(run.lines.size(), 40u);
        // Printed rows and report are compared as one text, so neither may depend on the thread
        // count or on the name of the report file.
        outputs.push_back(run.out + t.dir.Read(std::string("report") + threads + ".htm"));
    }
    EXPECT_EQ(outputs[1], outputs[0]);
    EXPECT_EQ(outputs[2], outputs[0]);
}

// A link to a folder facing a real one: the row says so, nothing below it is compared or copied,
// and the exit status tells that part of the trees was left out.
TEST_F(CliCompare, FixNeverWritesThroughALinkAndSaysARowCouldNotBeRead)
{
    namespace fs = std::filesystem;
    // Both directions are tried, each time repairing the side that holds the link, since that is
    // where a copy could pass through it.
    for (const bool targetHasLink : {true, false}) {
        SCOPED_TRACE(targetHasLink ? "target link" : "source link");
        TwoTrees t;
        t.Make("victim/notes.txt", "the victim's own", 1000);
        const std::string real = targetHasLink ? "src" : "tgt";
        const std::string linked = targetHasLink ? "tgt" : "src";
        // Newer than the file behind the link, so a repair that followed the link would see a
        // reason to overwrite the victim's notes.
        t.Make(real + "/docs/notes.txt", "from the tree", 2000);
        t.Make(real + "/other.txt", "copied", 1000);
        // The relative target is resolved from the folder holding the link, so it leads to the
        // victim folder beside the two trees.
        fs::create_directory_symlink("../victim", t.dir(linked + "/docs"));

        const CliRun run
            = RunCli({Q(t.source), Q(t.target), "--fix", targetHasLink ? "target" : "source"});
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_THAT(run.lines,
            ElementsAre(targetHasLink
                    ? "FolderOpen\t/docs\tArrowYellowDbl\tCould not read the target "
                      "folder: it is a symbolic link\tNone\tNone"
                    : "FolderOpen\t/docs\tArrowYellowDbl\tCould not read the source folder: "
                      "it is a symbolic link\tNone\tNone",
                HasSubstr("/other.txt\tCheckmark"), "1 files/folders have been fixed."));
        // The file behind the link is untouched, the ordinary file was still copied, the link was
        // not replaced by a real folder, and the real side kept its own notes.
        EXPECT_EQ(t.dir.Read("victim/notes.txt"), "the victim's own");
        EXPECT_EQ(t.dir.Read(linked + "/other.txt"), "copied");
        EXPECT_EQ(fs::read_symlink(t.dir(linked + "/docs")), "../victim");
        EXPECT_EQ(t.dir.Read(real + "/docs/notes.txt"), "from the tree");
    }
}

} // namespace
} // namespace parvane::test
