// parvane-cli replace, run as a program.

#include "SystemFile.h"
#include "TestDir.h"
#include "common/Settings.h"

#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace parvane::test {
namespace {

// Runs the command-line program as a child process on scratch folders, then checks its exit
// status, its two output streams and the bytes left on disk. Tests pass their arguments through
// RunCli, which puts "replace" in front and hands back a CliRun. The expected statuses form a
// scheme: 0 when the job was done in full, 1 when some file was left out, 2 when the job was
// refused before it began. Most cases share the fixture's four files, so their counts follow from
// those contents; the dry-run case builds its own tree and compares whole trees through TreeBytes.
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Blocks until the child ends, then collects both streams. A child that dies counts as finished
// too, so the kill test can call this and ignore the result.
CliRun RunCli(const QStringList& args,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(PARVANE_CLI_PATH), QStringList {"replace"} + args);
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
        process.readAllStandardError().toStdString()};
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// GoogleTest builds a new fixture for each test, so a rewrite in one never reaches another. For
// "foo" without regard to case, the txt files hold 3 + 0 + 1 = 4 matches, or 3 without subfolders,
// and notes.htm holds one more. Changing a file in SetUp shifts the totals expected below.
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

// No --ext is passed, so the extension has to come from the stored setting; the lack of a row for
// notes.htm shows that it was used.
TEST_F(CliReplaceTest, FindOnlyPrintsEachFileThenTheTotal)
{
    WriteSetting("Replace", "Extensions", "txt");
    // Taken after WriteSetting and before the run, so a difference found later can only come from
    // something that happened during or after the run.
    const QByteArray settingsBefore = [] {
        QFile file(SettingsFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const CliRun run = RunCli({Q(dir.path()), "--find", "foo"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
        dir("a.txt") + "\t3 matches found\n" + dir("empty.txt") + "\tFile has 0 size\n"
            + dir("sub/b.txt") + "\t1 matches found\n" + "4 total matches were found\n");
    QFile settings(SettingsFilePath());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_EQ(settings.readAll(), settingsBefore); // the command line never writes settings
    // The stored value would otherwise go on supplying extensions to later runs that read the same
    // settings.
    RemoveSetting("Replace", "Extensions");
}

// An empty --replace value still means replace, unlike leaving the option out, which only counts.
// Removing three words from "Foo foo FOO" leaves its two spaces, and the total is 3 in a.txt plus
// 1 in notes.htm.
TEST_F(CliReplaceTest, AnEmptyReplacementRemovesThePhrase)
{
    const CliRun run = RunCli(
        {Q(dir.path()), "--ext", "txt;htm", "--subfolders", "0", "--find", "FOO", "--replace", ""});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir.Read("a.txt"), "  ");
    EXPECT_EQ(dir.Read("notes.htm"), "");
    EXPECT_EQ(dir.Read("sub/b.txt"), "a foo");
    // The leading newline pins the start of the total line; without it "14 total matches" would
    // pass as well.
    EXPECT_TRUE(run.out.ends_with("\n4 total matches were replaced\n")) << run.out;
}

TEST_F(CliReplaceTest, RefusesWhatTheWindowRefuses)
{
    const QString folder = Q(dir.path());
    // Each row pairs a command with the one message it must give. "Foo" and "fOO" count as the
    // same text because case is ignored without --match-case. "(colour" has seven characters, so
    // the parenthesis is missed at offset 7, just past the last one. "o*" is refused because it
    // can match zero characters.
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
        {{folder, "--ext", "txt", "--find", "(colour", "--regex"},
            "The phrase is not a valid regular expression: missing closing parenthesis at "
            "character 7."},
        {{folder, "--ext", "txt", "--find", "o*", "--regex", "--replace", "x"},
            "The phrase must not match empty text."},
    };
    for (const auto& c : cases) {
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.status, 2) << c.message;
        // The whole of standard error is compared, so a usage text or a second message after the
        // expected one fails the test.
        EXPECT_EQ(run.err, std::string(c.message) + "\n");
        EXPECT_EQ(run.out, "");
    }
    // Some of the refused commands carried --replace, so unchanged bytes show that the refusal
    // came before any rewriting.
    EXPECT_EQ(dir.Read("a.txt"), "Foo foo FOO");

    // These are malformed commands rather than unsuitable values: no arguments, an option without
    // its value, a value out of range, an unknown option, --dry-run without --replace, and two
    // case options that exclude each other. They are answered with the usage text.
    for (const QStringList& bad : {QStringList {}, QStringList {folder, "--find"},
             QStringList {folder, "--find", "x", "--subfolders", "2"},
             QStringList {folder, "--find", "x", "--colour", "red"},
             QStringList {folder, "--find", "x", "--dry-run"},
             QStringList {
                 folder, "--find", "x", "--replace", "y", "--preserve-case", "--match-case"}}) {
        const CliRun run = RunCli(bad);
        EXPECT_EQ(run.status, 2) << bad.join(' ').toStdString();
        EXPECT_NE(run.err.find("Usage: parvane-cli replace"), std::string::npos);
    }
}

// The same list "txt,htm" is refused when only finding. Here it stands as a single extension that
// no file has, so there are no rows, the total is zero and the status is still 0.
TEST_F(CliReplaceTest, CommasAreTakenAsTheyStandWhenReplacing)
{
    const CliRun run
        = RunCli({Q(dir.path()), "--ext", "txt,htm", "--find", "foo", "--replace", "x"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "0 total matches were replaced\n");
}

TEST_F(CliReplaceTest, AnUnreadableFileMakesTheStatusOne)
{
    // The link's target does not exist, so opening it fails. The failure gets its own row on
    // standard output and the other files are still counted, 3 + 1 = 4.
    std::filesystem::create_symlink(dir("gone"), dir("dangling.txt"));
    const CliRun run = RunCli({Q(dir.path()), "--ext", "txt", "--find", "foo"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(
                  dir("dangling.txt") + "\tCould not read the file: No such file or directory\n"),
        std::string::npos)
        << run.out;
    EXPECT_TRUE(run.out.ends_with("4 total matches were found\n"));
}

// Named pipes, sockets and devices (and links to them) are never opened; each has its row in
// the listing's order, counting and replacing, and the status says something was left out.
TEST_F(CliReplaceTest, PipesSocketsAndDevicesGetARowSayingTheyWereNotSearched)
{
    ASSERT_EQ(::mkfifo(dir("p.txt").c_str(), 0600), 0); // opening it to read would block
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The address was zeroed and at most its size less one byte is copied, so the path stays
    // terminated.
    std::strncpy(address.sun_path, dir("s.txt").c_str(), sizeof address.sun_path - 1);
    // Binding is what creates the socket's entry in the folder; nothing has to listen on it.
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    std::filesystem::create_symlink("/dev/zero", dir("z.txt")); // would never end
    // The rows come in name order, and p, s and z sort after a.txt and empty.txt, so these three
    // can be expected as one block.
    const std::string others = dir("p.txt") + "\tNot a regular file: not searched\n" + dir("s.txt")
        + "\tNot a regular file: not searched\n" + dir("z.txt")
        + "\tNot a regular file: not searched\n";
    const QStringList args = {Q(dir.path()), "--ext", "txt", "--subfolders", "0", "--find", "foo"};
    for (const char* threads : {"1", "4"}) {
        const CliRun counted = RunCli(args + QStringList {"--threads", threads});
        EXPECT_EQ(counted.status, 1) << counted.err;
        EXPECT_EQ(counted.out,
            dir("a.txt") + "\t3 matches found\n" + dir("empty.txt") + "\tFile has 0 size\n" + others
                + "3 total matches were found\n");
    }
    // The order matters: the dry run must leave the three matches in place for the real replace
    // that follows. Reversed, the dry run would find none.
    for (const char* dryRun : {"--dry-run", "--no-history"}) {
        const CliRun replaced = RunCli(args + QStringList {"--replace", "bar", dryRun});
        EXPECT_EQ(replaced.status, 1) << replaced.err;
        EXPECT_EQ(replaced.out,
            dir("a.txt")
                + (dryRun == std::string("--dry-run") ? "\t3 matches would be replaced\n"
                                                      : "\t3 matches replaced\n")
                + dir("empty.txt") + "\tFile has 0 size\n" + others
                + (dryRun == std::string("--dry-run") ? "3 total matches would be replaced\n"
                                                      : "3 total matches were replaced\n"));
    }
    // Only the second pass above writes, so this also shows that the dry run did not use up the
    // matches.
    EXPECT_EQ(dir.Read("a.txt"), "bar bar bar");
    ::close(sock);
}

// A kill in the middle of an in-place rewrite leaves nothing of the new content in the private
// folder. Without the history, the copy of the original stays there: it is the only whole one.
TEST_F(CliReplaceTest, AKillDuringAnInPlaceRewriteLeavesNoSpool)
{
    for (const bool history : {true, false}) {
        SCOPED_TRACE(history ? "with the history" : "without");
        // Only the folder t is searched. The second name, tmp and data lie beside it, so they add
        // nothing to the search.
        TestDir tree;
        tree.MakeFile("t/big.txt", std::string(300000, 'a') + " foo");
        ::link(tree("t/big.txt").c_str(), tree("second-name").c_str()); // the in-place way
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Set in the child's environment alone; it names the point at which the program is to be
        // killed.
        environment.insert("PARVANE_KILL_AT", "in-place-written");
        // A fresh, empty temporary folder per pass, so whatever is found in it afterwards was left
        // by this run.
        environment.insert("TMPDIR", Q(tree.MakeFolder("tmp")));
        environment.insert("XDG_DATA_HOME", Q(tree.MakeFolder("data")));
        QStringList args = {Q(tree("t")), "--ext", "txt", "--find", "foo", "--replace", "bar"};
        if (!history)
            args << "--no-history";
        RunCli(args, environment);
        // If the original bytes were still there, the kill came before any writing and the check
        // on leftovers would prove nothing, hence the assertion that stops the test.
        ASSERT_NE(tree.Read("t/big.txt"), std::string(300000, 'a') + " foo"); // killed midway
        std::vector<std::string> left;
        // Names are cut to nine characters, the length of "original-", so whatever follows that
        // prefix does not matter.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(tree("tmp")))
            if (entry.is_regular_file())
                left.push_back(entry.path().filename().string().substr(0, 9));
        EXPECT_EQ(
            left, history ? std::vector<std::string> {} : std::vector<std::string> {"original-"});
    }
}

TEST_F(CliReplaceTest, WritesTheReport)
{
    // The report is itself an htm file below the searched folder, yet the table expected below has
    // a single row, for notes.htm. Its folder is made first because a report in a folder that does
    // not exist is refused.
    const std::string report = dir("out/report.htm");
    std::filesystem::create_directory(dir("out"));
    const CliRun run = RunCli({Q(dir.path()), "--ext", "htm", "--find", "<foo>", "--replace", "x&y",
        "--report", Q(report)});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string html = dir.Read("out/report.htm");
    EXPECT_TRUE(html.starts_with("<html><head><meta charset=\"utf-8\"><title>Find and "
                                 "Replace</title></head><body><p><b>Folder to Search</b>: "
        + dir.path() + "</p>"))
        << html;
    // The phrases must be escaped, or "<foo>" would be read as a tag. It matches nothing in
    // notes.htm, which still gets a row with 0 matches.
    EXPECT_NE(html.find("<p><b>Phrase to find within the files</b>: &lt;foo&gt;</p><p><b>Phrase "
                        "to replace the found text with</b>: x&amp;y</p><table"),
        std::string::npos)
        << html;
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
    // One exact match in "Foo foo FOO" and one in "a foo" make 2; ignoring case would give 4.
    CliRun run = RunCli({folder, "--ext", "txt", "--find", "foo", "--match-case"});
    EXPECT_EQ(run.status, 0) << run.err;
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
    dir.MakeFile("bad\xff\xfe.txt", "foo");
    // Every third file, 20 of the 60, has no match, so rows with and without matches are mixed
    // when several threads share the work.
    for (int i = 0; i < 60; ++i)
        dir.MakeFile("many/f" + std::to_string(i) + ".txt", i % 3 ? "foo foo" : "none");
    std::string out;
    std::string report;
    for (const char* threads : {"1", "7"}) {
        // Each pass writes its own report so the two can be compared; the htm extension keeps them
        // out of the txt search.
        const std::string reportFile = dir("report" + std::string(threads) + ".htm");
        const CliRun run = RunCli({Q(dir.path()), "--ext", "txt", "--find", "foo", "--threads",
            threads, "--report", Q(reportFile)});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("/tab\\there.txt\t1 matches found\n"), std::string::npos);
        EXPECT_NE(run.out.find("/new\\nline.txt\t1 matches found\n"), std::string::npos);
        // The backslash itself is doubled, so a name holding a backslash and a "t" cannot be taken
        // for one holding a tab.
        EXPECT_NE(run.out.find("/back\\\\slash.txt\t1 matches found\n"), std::string::npos);
        EXPECT_NE(run.out.find("/bad\\xFF\\xFE.txt\t1 matches found\n"), std::string::npos);
        size_t lines = 0;
        for (size_t start = 0; start < run.out.size(); ++lines) {
            const size_t end = run.out.find('\n', start);
            const std::string line = run.out.substr(start, end - start);
            // Decoding replaces invalid bytes with U+FFFD, so text that was not valid UTF-8 would
            // not come back the same.
            EXPECT_TRUE(QString::fromUtf8(line.c_str()).toUtf8().toStdString() == line) << line;
            if (!line.ends_with(" total matches were found")) {
                // A row's only tab is the one between name and result; a raw tab from a file name
                // would make it two.
                EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 1) << line;
            }
            start = end + 1;
        }
        // Three txt files from the fixture, four with odd names, sixty in many, and the total
        // line: 68. A raw newline in a name would add one.
        EXPECT_EQ(lines, 3u + 4u + 60u + 1u);
        // The first pass, with one thread, becomes the reference for the pass with seven.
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
    const bool root = ::geteuid() == 0;
    // Each path is paired with a fragment of the reason expected on standard error: an empty name,
    // a parent folder that does not exist, and a path that is itself a folder.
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
    // The commands asked to replace foo with x, so a run that started before checking the report
    // would show here.
    EXPECT_EQ(dir.Read("a.txt"), "Foo foo FOO");
}

// A link to a file outside the folder is counted, never rewritten, and makes the status 1.
TEST_F(CliReplaceTest, ALinkOutOfTheFolderIsNotRewritten)
{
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
    // The total is the three replaced in a.txt; the match behind the link is reported in its row
    // but not added.
    EXPECT_TRUE(run.out.ends_with("\n3 total matches were replaced\n")) << run.out;
    EXPECT_EQ(outside.Read("o.txt"), "foo");
    EXPECT_EQ(dir.Read("a.txt"), "bar bar bar");
}

} // namespace
} // namespace parvane::test

namespace parvane::test {
namespace {

// Every file below the folder, by path, with its bytes (links as their text).
std::map<std::string, std::string> TreeBytes(const std::string& root)
{
    // Keys are relative paths in sorted order, so trees in different folders compare equal
    // whatever order the iterator gives. Links are tested first because is_regular_file follows
    // them and would record the target's bytes instead. Folders get no entry of their own.
    std::map<std::string, std::string> bytes;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string relative = entry.path().lexically_relative(root).string();
        if (entry.is_symlink())
            bytes[relative] = "-> " + std::filesystem::read_symlink(entry.path()).string();
        else if (entry.is_regular_file()) {
            QFile file(Q(entry.path().string()));
            file.open(QIODevice::ReadOnly);
            bytes[relative] = file.readAll().toStdString();
        }
    }
    return bytes;
}

// What a dry run prints is what the replace prints, in the conditional, and nothing changes;
// a diff applied with patch gives the bytes of the replace.
TEST(CliReplaceDryRunTest, TheDryRunAndTheDiffSayWhatTheReplaceDoes)
{
    TestDir dir;
    // Four matches here, two in crlf.txt and one in "with space.txt" make the total of 7 expected
    // below; link.txt adds none. The three spellings exercise --preserve-case.
    dir.MakeFile("a.txt", "Colour one\ncolour two colour\nCOLOUR three\n");
    // Changes fall on the second and the last line, with CRLF line ends and none after the last,
    // so the diff has to carry both through patch exactly.
    dir.MakeFile("crlf.txt", "l1\r\nthe colour\r\nl3\r\nl4\r\nl5\r\nl6\r\nl7\r\nl8\r\ncolour");
    dir.MakeFile("sub/with space.txt", "no end colour");
    dir.MakeFile("none.txt", "nothing here\n");
    std::filesystem::create_symlink("a.txt", dir("link.txt"));
    const std::map<std::string, std::string> before = TreeBytes(dir.path());
    const QStringList job {Q(dir.path()), "--ext", "txt", "--find", "colou?r", "--regex",
        "--replace", "hue", "--preserve-case", "--no-history"};

    const CliRun dry = RunCli(job + QStringList {"--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(TreeBytes(dir.path()), before);
    const CliRun diff = RunCli(job + QStringList {"--diff"});
    EXPECT_EQ(diff.status, 0) << diff.err;
    EXPECT_EQ(TreeBytes(dir.path()), before);
    // Names are relative to the searched folder, behind a/ and b/; the -p1 given to patch strips
    // that first part.
    EXPECT_TRUE(diff.out.starts_with("--- a/a.txt\n+++ b/a.txt\n@@ -1,3 +1,3 @@\n-Colour one\n"))
        << diff.out;

    // The real replace works on a copy, since the first tree has to keep its original bytes for
    // patch.
    TestDir copy;
    // Links are copied as links. Copied as a file, link.txt would bring a.txt's four matches a
    // second time and the totals would differ.
    std::filesystem::copy(dir.path(), copy.path(),
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks
            | std::filesystem::copy_options::overwrite_existing);
    const CliRun real = RunCli({Q(copy.path()), "--ext", "txt", "--find", "colou?r", "--regex",
        "--replace", "hue", "--preserve-case", "--no-history"});
    EXPECT_EQ(real.status, 0) << real.err;
    // Turns the real output into what the dry run should have printed: the copy's path becomes the
    // first tree's, then "4 matches replaced" becomes "4 matches would be replaced", and the total
    // line likewise.
    std::string conditional = real.out;
    for (size_t at = conditional.find(copy.path()); at != std::string::npos;
         at = conditional.find(copy.path(), at))
        conditional.replace(at, copy.path().size(), dir.path());
    for (const auto& [was, would] : {std::pair {"matches replaced", "matches would be replaced"},
             std::pair {"matches were replaced", "matches would be replaced"}})
        for (size_t at = conditional.find(was); at != std::string::npos;
             at = conditional.find(was, at + 1))
            conditional.replace(at, std::strlen(was), would);
    EXPECT_EQ(dry.out, conditional);
    EXPECT_NE(dry.out.find("a.txt\t4 matches would be replaced\n"), std::string::npos) << dry.out;
    EXPECT_TRUE(dry.out.ends_with("\n7 total matches would be replaced\n")) << dry.out;

    test::RequireProgram("patch", "patch");
    QProcess patch;
    patch.setWorkingDirectory(Q(dir.path()));
    patch.start("patch", {"-p1", "-s"});
    ASSERT_TRUE(patch.waitForStarted());
    patch.write(QByteArray::fromStdString(diff.out));
    // patch reads its input to the end, so without closing the channel it would go on waiting and
    // never finish.
    patch.closeWriteChannel();
    ASSERT_TRUE(patch.waitForFinished());
    EXPECT_EQ(patch.exitCode(), 0) << patch.readAllStandardError().toStdString();
    // Whole trees are compared, so a reject or backup file left by patch would show as an extra
    // entry.
    EXPECT_EQ(TreeBytes(dir.path()), TreeBytes(copy.path()));
    // Fixes the actual result, since the comparison above would also hold if the diff and the
    // replace were wrong in the same way.
    EXPECT_EQ(dir.Read("a.txt"), "Hue one\nhue two hue\nHUE three\n");
}

} // namespace
} // namespace parvane::test
