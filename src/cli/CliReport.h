#pragma once
// The file a command's --report option names, checked before any work starts, so a long run
// does not end in a report that cannot be written.

#include <string>

namespace parvane::cli {

// Why a report cannot be written to path (empty, a folder, a folder that is missing or may not
// be written to), or the empty text when it can.
std::string ReportFileProblem(const std::string& path);

} // namespace parvane::cli
