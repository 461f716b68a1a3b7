// Print writes the report to the private temporary folder and opens it with the viewer (a child
// process); a report that cannot be written opens nothing.

#include "FaultyFileSystem.h"
#include "ScriptedMessages.h"
#include "TestEnvironment.h"
#include "common/FileSystem.h"
#include "common/Html.h"
#include "common/Shell.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace parvane {
namespace {

// Gives an empty string for a file that cannot be opened, so a log that does not exist yet
// compares as empty.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(PrintReportTest, ReplacesTheReportAndOpensIt)
{
    test::ScopedScriptedMessages messages;
    const std::string path = PrintReport(nullptr, "<html>first</html>", "drive_info.htm");
    EXPECT_EQ(path, GetTempFolder() + "drive_info.htm");
    EXPECT_EQ(PrintReport(nullptr, "<html>second</html>", "drive_info.htm"), path);
    EXPECT_EQ(Slurp(path), "<html>second</html>");
    // The viewer runs in a child process, so its log lines may come after PrintReport has
    // returned.
    test::WaitForOpeners();

    std::ifstream log(test::OpenedFilesLog());
    std::vector<std::string> opened;
    for (std::string line; std::getline(log, line);)
        opened.push_back(line);
    // The log may already hold openings from other tests, so only its last two lines are checked,
    // one for each call above.
    ASSERT_GE(opened.size(), 2u);
    EXPECT_EQ(opened[opened.size() - 1], path);
    EXPECT_EQ(opened[opened.size() - 2], path);
    EXPECT_TRUE(messages->asked.empty());
}

TEST(PrintReportTest, AFailedWriteOpensNothing)
{
    test::ScopedFaultyFileSystem faulty;
    faulty->Fail(test::FsOp::WriteFile, GetTempFolder() + "replace.htm", ENOSPC);
    // Comparing with the earlier contents keeps the check independent of what other tests have
    // logged.
    const std::string logBefore = Slurp(test::OpenedFilesLog());
    EXPECT_THROW(PrintReport(nullptr, "<html></html>", "replace.htm"), FsError);
    EXPECT_EQ(Slurp(test::OpenedFilesLog()), logBefore);
}

} // namespace
} // namespace parvane
