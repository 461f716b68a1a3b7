#pragma once
// The find and replace report (replace.htm): the five texts of the run's inputs, then the
// result list as a table. Used by the window's Print command and by the command line.

#include "common/Html.h"

#include <string>
#include <vector>

namespace parvane {

// The report's fixed file name in the temporary folder.
inline constexpr const char* kReplaceReportFile = "replace.htm";

struct ReplaceReportInput {
    std::string title; // the window's caption
    std::string folder; // the folder to search
    std::string extensions; // the extension text
    std::string exclude; // the exclusion text
    std::string findPhrase; // the phrase to find
    std::string replacement; // the replacement
    ListViewDescription results;
};

// The whole document, one line. Every text from the input is escaped.
std::string BuildReplaceReport(const ReplaceReportInput& input);

// A result list as the window's list view holds it when nothing else is known: the columns
// "File" and resultCaption at 60 and 40 per cent, one row (path, result text) per entry.
ListViewDescription ReplaceResultList(
    const std::string& resultCaption, std::vector<std::vector<std::string>> rows);

} // namespace parvane
