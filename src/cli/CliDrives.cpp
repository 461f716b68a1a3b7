// parvane-cli drives: the drive window's list and report without the window.

#include "cli/CliCommands.h"

#include "cli/CliArgs.h"
#include "cli/CliFields.h"
#include "cli/CliReportFile.h"

#include "common/FileSystem.h"
#include "common/General.h"
#include "drives/DriveReport.h"

namespace parvane::cli {

namespace {

// Lists the drives as tab-separated lines on standard output and, when asked, writes a report of
// them to a file. One ListViewDescription, made from the result of the drive request, feeds both
// the printed lines and BuildDriveReport. The arguments and the report's file name are checked
// before the drives are read.
const char* const kDrivesUsage
    = "Usage: parvane-cli drives [--report FILE]\n"
      "\n"
      "Prints a header line of the twelve column texts, then a line per drive: the mounted\n"
      "file systems and the removable or optical devices without a medium. A mount that does\n"
      "not answer in time is listed as not ready. --report writes the drive report to FILE.\n";

void PrintLine(std::ostream& out, const std::vector<std::string>& cells)
{
    // The tab goes before each cell but the first, so none trails; CliField escapes tabs and line
    // breaks inside a cell, which keeps the columns apart.
    for (size_t i = 0; i < cells.size(); ++i)
        out << (i ? "\t" : "") << CliField(cells[i]);
    out << "\n";
}

} // namespace

int RunDrives(const Args& args, std::ostream& out, std::ostream& err)
{
    ParsedArgs parsed;
    std::string usage = ParseArgs(args, {"--report"}, parsed);
    if (usage.empty() && !parsed.positional.empty())
        usage = "unexpected argument '" + parsed.positional.front() + "'";
    // --report is the one option ParseArgs is told of, so the first entry holds the file name; the
    // write below uses the same entry.
    if (usage.empty() && !parsed.options.empty())
        usage = CheckOutputFile("--report", parsed.options.front().second);
    if (!usage.empty()) {
        err << "parvane-cli drives: " << CliMessage(usage) << "\n\n" << kDrivesUsage;
        return 2;
    }
    if (parsed.help) {
        out << kDrivesUsage;
        return 0;
    }

    const DriveListResult result = DriveListRequest::FromSettings().Run();
    const ListViewDescription list = DescribeDriveList(result.drives);
    std::vector<std::string> header;
    for (const ListViewColumn& column : list.columns)
        header.push_back(column.text);
    PrintLine(out, header);
    for (const std::vector<std::string>& row : list.rows)
        PrintLine(out, row);
    out.flush();
    bool failed = false;
    // A problem makes the exit status 1 but does not keep the report from being written.
    for (const std::string& problem : result.problems) {
        err << "parvane-cli drives: " << CliMessage(problem) << "\n";
        failed = true;
    }
    if (!parsed.options.empty()) {
        try {
            WriteTextFile(parsed.options.front().second, true, BuildDriveReport(list));
        } catch (const FsError& error) {
            err << "parvane-cli drives: the report was not written: "
                << CliMessage(error.description()) << "\n";
            failed = true;
        }
    }
    return failed ? 1 : 0;
}

} // namespace parvane::cli
