#pragma once
// The file a command's --report names, checked before any work starts, so a run that changes
// files never ends with "the report could not be written".

#include <string>

namespace parvane::cli {

// The usage error for a report path that cannot be written (empty, a folder, in a folder that
// does not exist or that the user may not write in), or the empty text.
std::string CheckReportFile(const std::string& path);

} // namespace parvane::cli
