// parvane-cli drives, run as a program on this machine.

#include "CliRun.h"
#include "TestDir.h"

#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>

namespace parvane::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// The arguments given go after the "drives" command, so each test names only what it adds.
CliRun Drives(const QStringList& args = {})
{
    return RunCli(QStringLiteral(PARVANE_CLI_PATH), QStringList {QStringLiteral("drives")} + args);
}

TEST(CliDrives, AHeaderOfTheTwelveColumnsThenTwelveFieldsPerDrive)
{
    const CliRun run = Drives();
    // Status 2 is what the tests below expect for refused arguments. Any other status passes, as
    // this test runs on whatever drives the machine has.
    ASSERT_NE(run.status, 2) << run.err;
    ASSERT_GE(run.lines.size(), 2u);
    EXPECT_EQ(run.lines[0],
        "Drive\tAvailable Space\tDrive Type\tFile System\tFree Space\tIs Ready\tPath\tRoot "
        "Folder\tSerial Number\tShare Name\tTotal Size\tVolume Name");
    bool root = false;
    for (size_t i = 1; i < run.lines.size(); ++i) {
        std::vector<std::string> fields;
        std::stringstream line(run.lines[i]);
        // getline gives no field for the empty text after a final tab: "a\tb\t" yields only two.
        // The check after the loop adds the third, so a drive without a volume name still counts
        // twelve.
        for (std::string field; std::getline(line, field, '\t');)
            fields.push_back(field);
        if (run.lines[i].ends_with('\t'))
            fields.push_back("");
        EXPECT_EQ(fields.size(), 12u) << run.lines[i];
        // The size is tested first so that the indexing stays in range. Counted from 0, field 6 is
        // the path, 5 the ready flag and 7 the root folder.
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
    // The last heading cell closes its row and another row opens at once, so the report has at
    // least one drive.
    EXPECT_THAT(page, HasSubstr(">Volume Name</td></tr><tr>"));

    // A report that cannot be written is refused before anything is listed.
    const CliRun refused = Drives({"--report", QString::fromStdString(dir("missing/drives.htm"))});
    EXPECT_EQ(refused.status, 2);
    EXPECT_THAT(refused.err, HasSubstr("--report: the folder"));
    // Nothing on the standard output shows that the refusal came before the listing.
    EXPECT_TRUE(refused.lines.empty());
}

TEST(CliDrives, BadUsage)
{
    // The four cases are a stray argument, an option without its value, an unknown option and an
    // option given twice.
    for (const QStringList& args : {QStringList {"extra"}, QStringList {"--report"},
             QStringList {"--colour", "1"}, QStringList {"--report", "a", "--report", "b"}}) {
        const CliRun run = Drives(args);
        EXPECT_EQ(run.status, 2) << args.join(' ').toStdString();
        EXPECT_THAT(run.err, HasSubstr("Usage: parvane-cli drives"));
        EXPECT_TRUE(run.lines.empty());
    }
    // Help that was asked for goes to the standard output with status 0, whereas the usage text
    // after a mistake goes to the error output with status 2.
    const CliRun help = Drives({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, StartsWith("Usage: parvane-cli drives"));
}

} // namespace
} // namespace parvane::test
