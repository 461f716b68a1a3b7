// What every command of parvane-cli shares, run in this process: how names are written (no
// control character reaches the terminal, no name splits a record), the reading of options (one
// given twice is refused), and the file a report or output goes to (checked before any work).

#include "TestDir.h"
#include "cli/CliArgs.h"
#include "cli/CliCommands.h"
#include "cli/CliFields.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace parvane {
namespace {

using test::TestDir;
using ::testing::HasSubstr;

using Command = std::function<int(const cli::Args&, std::ostream&, std::ostream&)>;

struct Outcome {
    int status;
    std::string out, err;
};

Outcome RunCommand(const Command& command, const cli::Args& args)
{
    std::ostringstream out, err;
    const int status = command(args, out, err);
    return {status, out.str(), err.str()};
}

// The first byte a terminal would take for a control: C0 but tab and newline, DEL, and C1 in
// its UTF-8 form. An empty text when there is none.
std::string FirstRawControl(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7F)
            return "byte " + std::to_string(byte) + " at " + std::to_string(i);
        if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F)
            return "C1 control at " + std::to_string(i);
    }
    return {};
}

TEST(CliEscaping, FieldsAndMessages)
{
    const struct {
        std::string text;
        std::string field; // as a record's field
        std::string message; // inside a message
    } cases[] = {
        {"/mnt/plain", "/mnt/plain", "/mnt/plain"},
        {"a\tb\nc\\d", "a\\tb\\nc\\\\d", "a\tb\nc\\d"},
        {"R\xc3\xa9sum\xc3\xa9 \xe6\xbc\xa2 \xf0\x9f\x98\x80",
            "R\xc3\xa9sum\xc3\xa9 \xe6\xbc\xa2 \xf0\x9f\x98\x80",
            "R\xc3\xa9sum\xc3\xa9 \xe6\xbc\xa2 \xf0\x9f\x98\x80"},
        // Bytes that are not UTF-8, each on its own.
        {"x\xffy", "x\\xFFy", "x\\xFFy"},
        {"\xc0\xaf", "\\xC0\\xAF", "\\xC0\\xAF"}, // an overlong "/"
        {"\xed\xa0\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80"}, // a surrogate
        {"\xe2\x82", "\\xE2\\x82", "\\xE2\\x82"}, // cut short
        {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", "\\xF4\\x90\\x80\\x80"}, // past U+10FFFF
        // Control characters: C0, DEL, and C1 as their two bytes.
        {"\r", "\\x0D", "\\x0D"},
        {"\x1b[2Jgone", "\\x1B[2Jgone", "\\x1B[2Jgone"},
        {"bell\x07", "bell\\x07", "bell\\x07"},
        {std::string("nul\0", 4), "nul\\x00", "nul\\x00"},
        {"del\x7f", "del\\x7F", "del\\x7F"},
        {"csi\xc2\x9b"
         "2J",
            "csi\\xC2\\x9B2J", "csi\\xC2\\x9B2J"},
        {"nel\xc2\x85", "nel\\xC2\\x85", "nel\\xC2\\x85"},
        {"nbsp\xc2\xa0", "nbsp\xc2\xa0", "nbsp\xc2\xa0"}, // not a control
        // Longer texts, looked at eight bytes at a time: the byte to escape in each place.
        {"/Dir5/Dir58/file0040058.dat", "/Dir5/Dir58/file0040058.dat",
            "/Dir5/Dir58/file0040058.dat"},
        {"/Dir5/Di\\r58/file0040058.dat", "/Dir5/Di\\\\r58/file0040058.dat",
            "/Dir5/Di\\r58/file0040058.dat"},
        {"/Dir5/Dir58/fil\x7f", "/Dir5/Dir58/fil\\x7F", "/Dir5/Dir58/fil\\x7F"},
        {"/Dir5/Dir\x1f"
         "58/file",
            "/Dir5/Dir\\x1F58/file", "/Dir5/Dir\\x1F58/file"},
        {"/Dir5/Dir58/file\xc3\xa9", "/Dir5/Dir58/file\xc3\xa9", "/Dir5/Dir58/file\xc3\xa9"},
        {"/Dir5/Dir58/file\xff", "/Dir5/Dir58/file\\xFF", "/Dir5/Dir58/file\\xFF"},
        {"01234567 !~}|{`_^]", "01234567 !~}|{`_^]", "01234567 !~}|{`_^]"},
        {"abcdefg\x7f", "abcdefg\\x7F", "abcdefg\\x7F"},
        {"abcdefgh\\", "abcdefgh\\\\", "abcdefgh\\"},
        {"\x01"
         "bcdefghi",
            "\\x01bcdefghi", "\\x01bcdefghi"},
        // A message box's line break is a line break on the terminal.
        {"one\r\ntwo", "one\\x0D\\ntwo", "one\ntwo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(cli::CliField(c.text));
        EXPECT_EQ(cli::CliField(c.text), c.field);
        std::string line = "before\t";
        cli::AppendCliField(line, c.text);
        EXPECT_EQ(line, "before\t" + c.field);
        std::ostringstream written;
        cli::WriteCliField(written, c.text);
        EXPECT_EQ(written.str(), c.field);
        EXPECT_EQ(cli::CliMessage(c.text), c.message);
    }
}

// A tree whose names would drive a terminal: every command writes them escaped, on standard
// output and on standard error.
TEST(CliEscaping, NoCommandWritesAControlCharacterOfAName)
{
    TestDir dir;
    const std::vector<std::string> names = {"esc\x1b[2J.JPG", "cr\r.JPG", "del\x7f.JPG",
        "csi\xc2\x9b"
        "31m.JPG",
        "bell\x07.JPG"};
    for (const std::string& name : names)
        dir.MakeFile("tree/" + name, "x marks the spot");
    dir.MakeFolder("empty");
    const std::string tree = dir("tree");
    const struct {
        const char* what;
        Command command;
        cli::Args args;
        const char* seen; // in the output, escaped
    } runs[] = {
        {"compare", cli::RunCompare, {tree, dir("empty")}, "/esc\\x1B[2J.JPG"},
        {"replace", cli::RunReplace, {tree, "--ext", "JPG", "--find", "x"}, "csi\\xC2\\x9B31m.JPG"},
        {"rename", cli::RunRename, {tree, "--ext", "JPG", "--prefix", "P", "--dry-run"},
            "cr\\x0D.JPG\tP"},
        {"an argument in a usage error", cli::RunCompare, {tree, dir("empty"), "third\x1b]0;x\x07"},
            "third\\x1B]0;x\\x07"},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.what);
        const Outcome run = RunCommand(r.command, r.args);
        EXPECT_EQ(FirstRawControl(run.out), "");
        EXPECT_EQ(FirstRawControl(run.err), "");
        EXPECT_THAT(run.out + run.err, HasSubstr(r.seen));
    }
}

TEST(CliArguments, AnOptionGivenTwiceIsRefusedByEveryCommand)
{
    TestDir dir;
    const std::string folder = dir.MakeFolder("f");
    const struct {
        const char* what;
        Command command;
        cli::Args args;
        const char* option;
    } cases[] = {
        {"compare", cli::RunCompare, {folder, folder, "--fix", "source", "--fix", "target"},
            "--fix"},
        {"replace", cli::RunReplace, {folder, "--find", "a", "--find=b"}, "--find"},
        {"replace switch", cli::RunReplace, {folder, "--match-case", "--find", "a", "--match-case"},
            "--match-case"},
        {"dirdisplay", cli::RunDirDisplay, {folder, "--format", "xml", "--format", "text"},
            "--format"},
        {"drives", cli::RunDrives, {"--report", dir("a.htm"), "--report", dir("b.htm")},
            "--report"},
        {"font-sample", cli::RunFontSample, {"--bold", "--text", "a", "--bold"}, "--bold"},
        {"rename", cli::RunRename, {folder, "--prefix", "H", "--prefix", "I"}, "--prefix"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome run = RunCommand(c.command, c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_THAT(run.err, HasSubstr(std::string("the option ") + c.option + " is given twice"));
        EXPECT_EQ(run.out, "");
    }
    // After "--" a word is a folder, however often it comes.
    cli::ParsedArgs parsed;
    EXPECT_EQ(cli::ParseArgs({"--", "--x", "--x"}, cli::KnownOptions {}, parsed), "");
    EXPECT_EQ(parsed.positional, (std::vector<std::string> {"--x", "--x"}));
}

// The report's file is tried before the repair: one that can never be written, or that is not
// a file the report may replace, refuses the run with nothing changed.
TEST(CliOutputFile, AReportThatCannotBeWrittenRefusesTheRunBeforeAnyWork)
{
    TestDir dir;
    dir.MakeFile("source/a.txt", "a");
    const std::string source = dir("source");
    const std::string target = dir.MakeFolder("target");
    ASSERT_EQ(::mkfifo(dir("pipe").c_str(), 0644), 0);
    ASSERT_EQ(::symlink(dir("elsewhere.htm").c_str(), dir("link.htm").c_str()), 0);
    struct Case {
        std::string what, path, said;
    };
    std::vector<Case> cases = {
        {"a file of /proc", "/proc/version", "--report: cannot create a file in '/proc'"},
        {"a named pipe", dir("pipe"), "is not a regular file"},
        {"a link", dir("link.htm"), "is a symbolic link"},
        {"a missing folder", dir("missing/report.htm"), "does not exist"},
        {"a folder", source, "not the folder"},
    };
    // A device, as /dev/null is: replacing it by a rename would take the device away (root
    // may make one).
    if (::mknod(dir("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        cases.push_back({"a device", dir("null"), "is not a regular file"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome run
            = RunCommand(cli::RunCompare, {source, target, "--fix", "target", "--report", c.path});
        EXPECT_EQ(run.status, 2);
        EXPECT_THAT(run.err, HasSubstr(c.said));
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(std::filesystem::is_empty(target));
    }
    struct stat st;
    ASSERT_EQ(::lstat(dir("pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // The same for the other commands' reports and output files.
    const struct {
        const char* what;
        Command command;
        cli::Args args;
        const char* said;
    } others[] = {
        {"replace", cli::RunReplace,
            {source, "--ext", "txt", "--find", "a", "--replace", "b", "--report", "/proc/version"},
            "--report: cannot create"},
        {"dirdisplay", cli::RunDirDisplay, {source, "--format", "xml", "-o", dir("pipe")}, "-o: '"},
        {"font-sample", cli::RunFontSample, {"-o", dir("link.htm")}, "-o: '"},
        {"drives", cli::RunDrives, {"--report", "/proc/version"}, "--report: cannot create"},
    };
    for (const auto& o : others) {
        SCOPED_TRACE(o.what);
        const Outcome run = RunCommand(o.command, o.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_THAT(run.err, HasSubstr(o.said));
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(dir.Read("source/a.txt"), "a");

    // A report that can be written is, and the trial leaves nothing behind.
    const std::string reports = dir.MakeFolder("reports");
    const Outcome fixed = RunCommand(cli::RunCompare,
        {source, target, "--fix", "target", "--no-history", "--report", reports + "/r.htm"});
    EXPECT_EQ(fixed.status, 0) << fixed.err;
    EXPECT_EQ(dir.Read("target/a.txt"), "a");
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(reports))
        written.push_back(entry.path().filename().string());
    EXPECT_EQ(written, std::vector<std::string> {"r.htm"});
}

} // namespace
} // namespace parvane
