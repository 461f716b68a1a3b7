// parvane-cli drives, run as a program on this machine.

#include "CliRun.h"
#include "TestDir.h"
#include "cli/CliFields.h"

#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>

namespace parvane::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Each CliDrives test starts parvane-cli as a separate process through Drives, which puts the word
// drives before the given arguments, and judges it by exit status, output and error text. The rows
// come from the real machine, so the tests check their shape and the root file system, not exact
// contents. CliField is called directly, since a real machine cannot be counted on to have such
// odd names.
CliRun Drives(const QStringList& args = {})
{
    return RunCli(QStringLiteral(PARVANE_CLI_PATH), QStringList {QStringLiteral("drives")} + args);
}

TEST(CliDrives, AHeaderOfTheTwelveColumnsThenTwelveFieldsPerDrive)
{
    const CliRun run = Drives();
    // Only the bad usage status is ruled out, as the rest depends on the drives of this machine.
    ASSERT_NE(run.status, 2) << run.err;
    ASSERT_GE(run.lines.size(), 2u);
    EXPECT_EQ(run.lines[0],
        "Drive\tAvailable Space\tDrive Type\tFile System\tFree Space\tIs Ready\tPath\tRoot "
        "Folder\tSerial Number\tShare Name\tTotal Size\tVolume Name");
    bool root = false;
    for (size_t i = 1; i < run.lines.size(); ++i) {
        std::vector<std::string> fields;
        std::stringstream line(run.lines[i]);
        for (std::string field; std::getline(line, field, '\t');)
            fields.push_back(field);
        // getline yields no field after a final tab. A drive with an empty Volume Name, the last
        // column, would count as 11 fields without this one.
        if (run.lines[i].ends_with('\t'))
            fields.push_back("");
        EXPECT_EQ(fields.size(), 12u) << run.lines[i];
        // Counted from 0, field 5 is Is Ready, 6 is Path and 7 is Root Folder. The size is tested
        // again because the EXPECT above does not stop the loop, and a short line would be read
        // past its end.
        if (fields.size() == 12 && fields[6] == "/") {
            root = true;
            EXPECT_EQ(fields[5], "True");
            EXPECT_EQ(fields[7], "/");
        }
    }
    EXPECT_TRUE(root) << run.out;
}

TEST(CliDrives, WritesTheReportAndSaysWhenItCannot)
{
    TestDir dir;
    const CliRun written = Drives({"--report", QString::fromStdString(dir("drives.htm"))});
    ASSERT_NE(written.status, 2) << written.err;
    std::ifstream file(dir("drives.htm"));
    const std::string page((std::istreambuf_iterator<char>(file)), {});
    EXPECT_THAT(page,
        StartsWith("<html><head><meta charset=\"utf-8\"><title>Disk Drive "
                   "Information</title></head><body><table"));
    EXPECT_THAT(page, HasSubstr(">Volume Name</td></tr><tr>"));

    // The folder "missing" is not created, so the report file cannot be opened there.
    const CliRun refused = Drives({"--report", QString::fromStdString(dir("missing/drives.htm"))});
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.err, HasSubstr("the report was not written"));
    EXPECT_FALSE(refused.lines.empty()); // the list itself was printed
}

TEST(CliField, TabsNewlinesBackslashesAndBytesThatAreNotUtf8)
{
    // Tabs and newlines would split a row, and a plain backslash could be taken for an escape, so
    // each becomes two characters. Bytes that are not valid UTF-8 are written one by one in
    // hexadecimal. When adding a case, note that a C++ \x escape swallows every hexadecimal digit
    // after it.
    const struct {
        std::string text;
        std::string field;
    } cases[] = {
        {"/mnt/plain", "/mnt/plain"},
        {"a\tb\nc\\d", "a\\tb\\nc\\\\d"},
        {"R\xc3\xa9sum\xc3\xa9 \xe6\xbc\xa2 \xf0\x9f\x98\x80",
            "R\xc3\xa9sum\xc3\xa9 \xe6\xbc\xa2 \xf0\x9f\x98\x80"},
        {"x\xffy", "x\\xFFy"},
        {"\xc0\xaf", "\\xC0\\xAF"}, // an overlong "/"
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"}, // a surrogate
        {"\xe2\x82", "\\xE2\\x82"}, // cut short
        {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"}, // beyond U+10FFFF
        {"\r", "\r"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cli::CliField(c.text), c.field) << c.text;
}

TEST(CliDrives, BadUsage)
{
    for (const QStringList& args : {QStringList {"extra"}, QStringList {"--report"},
             QStringList {"--colour", "1"}, QStringList {"--report", "a", "--report", "b"}}) {
        const CliRun run = Drives(args);
        EXPECT_EQ(run.status, 2) << args.join(' ').toStdString();
        EXPECT_THAT(run.err, HasSubstr("Usage: parvane-cli drives"));
        // Bad usage is refused before anything is listed, so a script reading the output gets no
        // rows.
        EXPECT_TRUE(run.lines.empty());
    }
    const CliRun help = Drives({"--help"});
    EXPECT_EQ(help.status, 0);
    // Help that was asked for goes to the output; after a mistake the same usage text goes to the
    // error stream.
    EXPECT_THAT(help.out, StartsWith("Usage: parvane-cli drives"));
}

} // namespace
} // namespace parvane::test
