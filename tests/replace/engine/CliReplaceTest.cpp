// parvane-cli replace, run as a program.

#include "TestDir.h"
#include "common/Settings.h"

#include <QFile>
#include <QProcess>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace parvane::test {
namespace {

// Runs the command-line program as a child process against a small folder tree and checks what a
// caller can observe: exit status, standard output, standard error and the files left on disk. The
// fixture rebuilds the tree for each test, a helper starts the program and collects its results,
// and the tests compare these with exact text or fragments. The statuses expected here are 0 for
// success, 1 when a file could not be read or was left unreplaced, and 2 when the arguments are
// refused before any work.
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Puts "replace" ahead of the given arguments, so callers pass only what follows the subcommand.
// Both streams are read after the wait, when the child has ended and its output is complete.
CliRun RunCli(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral(PARVANE_CLI_PATH), QStringList {"replace"} + args);
    // The wait is in milliseconds, so a run gets one minute. It also returns false if the program
    // could not be started.
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
        process.readAllStandardError().toStdString()};
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// GoogleTest builds a new fixture object for each test, so one test's replacements never reach
// another. Ignoring case, "foo" occurs 3 times in a.txt, once in notes.htm and once in sub/b.txt;
// the expected totals below come from these counts.
class CliReplaceTest : public testing::Test {
protected:
    void SetUp() override
    {
        dir.MakeFile("a.txt", "Foo foo FOO");
        dir.MakeFile("empty.txt", "");
        dir.MakeFile("notes.htm", "foo");
        dir.MakeFile("sub/b.txt", "a foo");
    }
    TestDir dir;
};

TEST_F(CliReplaceTest, FindOnlyPrintsEachFileThenTheTotal)
{
    // No --ext is passed below, so the child has to take its extensions from this stored setting.
    // That is why notes.htm is missing from the expected output.
    WriteSetting("Replace", "Extensions", "txt");
    // Taken after WriteSetting, so the later comparison covers only what the child run might
    // change.
    const QByteArray settingsBefore = [] {
        QFile file(SettingsFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const CliRun run = RunCli({Q(dir.path()), "--find", "foo"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The whole output is compared, so the order of files matters too. The empty file gets its own
    // message and adds nothing: 3 + 1 = 4.
    EXPECT_EQ(run.out,
        dir("a.txt") + "\t3 matches found\n" + dir("empty.txt") + "\tFile has 0 size\n"
            + dir("sub/b.txt") + "\t1 matches found\n" + "4 total matches were found\n");
    QFile settings(SettingsFilePath());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_EQ(settings.readAll(), settingsBefore); // the command line never writes settings
    RemoveSetting("Replace", "Extensions");
}

TEST_F(CliReplaceTest, AnEmptyReplacementRemovesThePhrase)
{
    const CliRun run = RunCli(
        {Q(dir.path()), "--ext", "txt;htm", "--subfolders", "0", "--find", "FOO", "--replace", ""});
    EXPECT_EQ(run.status, 0) << run.err;
    // The three words go and the two spaces between them stay.
    EXPECT_EQ(dir.Read("a.txt"), "  ");
    EXPECT_EQ(dir.Read("notes.htm"), "");
    EXPECT_EQ(dir.Read("sub/b.txt"), "a foo");
    // 3 in a.txt plus 1 in notes.htm; sub/b.txt is left out by --subfolders 0.
    EXPECT_TRUE(run.out.ends_with("\n4 total matches were replaced\n")) << run.out;
}

TEST_F(CliReplaceTest, RefusesWhatTheWindowRefuses)
{
    const QString folder = Q(dir.path());
    // Each row breaks one rule and is otherwise acceptable, so the message can only come from that
    // rule. In the last row, Foo and fOO count as the same because --match-case is absent.
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{"", "--ext", "txt", "--find", "x"}, "Please select the path to find files in."},
        {{folder + "/none", "--ext", "txt", "--find", "x"},
            "Please path you selected does not exist."},
        {{folder, "--ext", "", "--find", "x"},
            "Please select the extensions of the files you want to search in."},
        {{folder, "--ext", "*", "--find", "x"},
            "Do not use the asterisk wildcard when specifying extensions."},
        {{folder, "--ext", "txt,htm", "--find", "x"},
            "Separate multiple file extensions with semi-colons, not commas."},
        {{folder, "--ext", "txt"}, "Please specify the text string to find."},
        {{folder, "--ext", "txt", "--find", "Foo", "--replace", "fOO"},
            "Your find and replace text strings are the same."},
    };
    for (const auto& c : cases) {
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_EQ(run.err, std::string(c.message) + "\n");
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(dir.Read("a.txt"), "Foo foo FOO");

    // These are faults of syntax rather than of value: no arguments, an option without its value,
    // a value out of range and an unknown option. They are answered with the usage text, which is
    // searched for because other text may surround it.
    for (const QStringList& bad : {QStringList {}, QStringList {folder, "--find"},
             QStringList {folder, "--find", "x", "--subfolders", "2"},
             QStringList {folder, "--find", "x", "--colour", "red"}}) {
        const CliRun run = RunCli(bad);
        EXPECT_EQ(run.status, 2) << bad.join(' ').toStdString();
        EXPECT_NE(run.err.find("Usage: parvane-cli replace"), std::string::npos);
    }
}

TEST_F(CliReplaceTest, CommasAreTakenAsTheyStandWhenReplacing)
{
    // "txt,htm" acts as a single extension that no file has, so nothing is listed and the run
    // still succeeds. Without --replace the same text is refused with status 2.
    const CliRun run
        = RunCli({Q(dir.path()), "--ext", "txt,htm", "--find", "foo", "--replace", "x"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "0 total matches were replaced\n");
}

TEST_F(CliReplaceTest, AnUnreadableFileMakesTheStatusOne)
{
    // The link's target is never created, so opening it fails with "No such file or directory".
    std::filesystem::create_symlink(dir("gone"), dir("dangling.txt"));
    const CliRun run = RunCli({Q(dir.path()), "--ext", "txt", "--find", "foo"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(
                  dir("dangling.txt") + "\tCould not read the file: No such file or directory\n"),
        std::string::npos)
        << run.out;
    // One failure does not stop the search; the other files still give 3 + 1.
    EXPECT_TRUE(run.out.ends_with("4 total matches were found\n"));
}

TEST_F(CliReplaceTest, WritesTheReport)
{
    const std::string report = dir("out/report.htm");
    // The report's folder must exist beforehand, as a missing one is refused.
    std::filesystem::create_directory(dir("out"));
    const CliRun run = RunCli({Q(dir.path()), "--ext", "htm", "--find", "<foo>", "--replace", "x&y",
        "--report", Q(report)});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string html = dir.Read("out/report.htm");
    EXPECT_TRUE(html.starts_with("<html><head><meta charset=\"utf-8\"><title>Find and "
                                 "Replace</title></head><body><p><b>Folder to Search</b>: "
        + dir.path() + "</p>"))
        << html;
    EXPECT_NE(html.find("<p><b>Phrase to find within the files</b>: &lt;foo&gt;</p><p><b>Phrase "
                        "to replace the found text with</b>: x&amp;y</p><table"),
        std::string::npos)
        << html;
    // The fragment runs from the header row to the end of the page, so notes.htm must be the only
    // row: a file without matches is listed, and the report, itself an .htm under the searched
    // folder, is not. The count is 0 because notes.htm holds foo without the angle brackets.
    EXPECT_NE(html.find("nowrap=\"nowrap\">Replaces</td></tr><tr><td width=\"60%\" "
                        "nowrap=\"nowrap\">"
                  + dir("notes.htm")
                  + "</td><td width=\"40%\" nowrap=\"nowrap\">0 matches "
                    "replaced&nbsp;</td></tr></table></body></html>"),
        std::string::npos)
        << html;
}

TEST_F(CliReplaceTest, MatchCaseFindsAndReplacesOnlyTheExactBytes)
{
    const QString folder = Q(dir.path());
    CliRun run = RunCli({folder, "--ext", "txt", "--find", "foo", "--match-case"});
    EXPECT_EQ(run.status, 0) << run.err;
    // One exact foo in a.txt and one in sub/b.txt.
    EXPECT_TRUE(run.out.ends_with("\n2 total matches were found\n")) << run.out;
    // With Match case, Foo in place of foo is a real change.
    run = RunCli({folder, "--ext", "txt", "--find", "foo", "--replace", "Foo", "--match-case",
        "--subfolders", "0"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir.Read("a.txt"), "Foo Foo FOO");
    EXPECT_EQ(dir.Read("sub/b.txt"), "a foo");
}

// Every line is one record of valid UTF-8 with its two fields, whatever the names hold; and
// the same with any number of threads, report included.
TEST_F(CliReplaceTest, EveryLineIsOneRecordForAnyNameAndAnyThreadCount)
{
    dir.MakeFile("tab\there.txt", "foo");
    dir.MakeFile("new\nline.txt", "foo");
    dir.MakeFile("back\\slash.txt", "foo");
    // The bytes FF and FE can never occur in valid UTF-8, so this name cannot be printed as it is.
    dir.MakeFile("bad\xff\xfe.txt", "foo");
    // Every third file, 20 of the 60, has no match but must still produce a line.
    for (int i = 0; i < 60; ++i)
        dir.MakeFile("many/f" + std::to_string(i) + ".txt", i % 3 ? "foo foo" : "none");
    std::string out;
    std::string report;
    for (const char* threads : {"1", "7"}) {
        const std::string reportFile = dir("report" + std::string(threads) + ".htm");
        const CliRun run = RunCli({Q(dir.path()), "--ext", "txt", "--find", "foo", "--threads",
            threads, "--report", Q(reportFile)});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("/tab\\there.txt\t1 matches found\n"), std::string::npos);
        EXPECT_NE(run.out.find("/new\\nline.txt\t1 matches found\n"), std::string::npos);
        // A backslash in a name is doubled, which keeps a real one distinct from the start of an
        // escape such as \t.
        EXPECT_NE(run.out.find("/back\\\\slash.txt\t1 matches found\n"), std::string::npos);
        EXPECT_NE(run.out.find("/bad\\xFF\\xFE.txt\t1 matches found\n"), std::string::npos);
        size_t lines = 0;
        for (size_t start = 0; start < run.out.size(); ++lines) {
            const size_t end = run.out.find('\n', start);
            const std::string line = run.out.substr(start, end - start);
            // Decoding replaces invalid bytes with U+FFFD, so only valid UTF-8 survives the round
            // trip unchanged.
            EXPECT_TRUE(QString::fromUtf8(line.c_str()).toUtf8().toStdString() == line) << line;
            if (!line.ends_with(" total matches were found")) {
                EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 1) << line;
            }
            start = end + 1;
        }
        // The fixture's three .txt files, the four odd names, the 60 in many and the total line
        // make 68. The reports are .htm, so the first one does not disturb the second run.
        EXPECT_EQ(lines, 3u + 4u + 60u + 1u);
        // An empty string marks the first pass, whose output and report become the reference for
        // the run with 7 threads.
        if (out.empty()) {
            out = run.out;
            report = dir.Read("report1.htm");
        } else {
            EXPECT_EQ(run.out, out);
            EXPECT_EQ(dir.Read("report7.htm"), report);
        }
    }
    const CliRun help = RunCli({"--help"});
    EXPECT_NE(help.out.find("written as \\t, \\n or \\\\"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--threads N"), std::string::npos);
}

// A report that cannot be written is refused before anything is searched or rewritten.
TEST_F(CliReplaceTest, AReportFileThatCannotBeWrittenIsRefusedFirst)
{
    dir.MakeFolder("locked");
    ::chmod(dir("locked").c_str(), 0500);
    // Mode 0500 denies writing to the folder's owner, but root bypasses permission bits, so the
    // locked case would not fail for it.
    const bool root = ::geteuid() == 0;
    std::vector<std::pair<std::string, std::string>> cases = {
        {"", "--report needs a file name"},
        {dir("none/r.htm"), "the folder '" + dir("none") + "' does not exist"},
        {dir("sub"), "not the folder"},
    };
    if (!root) // root may write anywhere
        cases.emplace_back(dir("locked/r.htm"), "Permission denied");
    for (const auto& [path, reason] : cases) {
        const CliRun run = RunCli({Q(dir.path()), "--ext", "txt", "--find", "foo", "--replace", "x",
            "--report", Q(path)});
        EXPECT_EQ(run.status, 2) << path;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
    }
    // Every refused run asked for a replacement, so the untouched text shows that the report path
    // was checked first.
    EXPECT_EQ(dir.Read("a.txt"), "Foo foo FOO");
}

// A link to a file outside the folder is counted, never rewritten, and makes the status 1.
TEST_F(CliReplaceTest, ALinkOutOfTheFolderIsNotRewritten)
{
    // A second temporary folder, so that the link's target lies outside the searched one.
    TestDir outside;
    outside.MakeFile("o.txt", "foo");
    std::filesystem::create_symlink(outside("o.txt"), dir("link.txt"));
    const CliRun run = RunCli({Q(dir.path()), "--ext", "txt", "--subfolders", "0", "--find", "foo",
        "--replace", "bar", "--threads", "3"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(dir("link.txt")
                  + "\t1 matches found, but the file is a link to a file outside the folder; "
                    "nothing was replaced\n"),
        std::string::npos)
        << run.out;
    // The total holds only the 3 replacements in a.txt; the match behind the link is reported on
    // its own line but not added.
    EXPECT_TRUE(run.out.ends_with("\n3 total matches were replaced\n")) << run.out;
    EXPECT_EQ(outside.Read("o.txt"), "foo");
    EXPECT_EQ(dir.Read("a.txt"), "bar bar bar");
}

} // namespace
} // namespace parvane::test
