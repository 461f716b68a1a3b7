#pragma once
// The file a command writes its report or output to (--report, -o), checked before any work
// starts, so a run that changes files never ends with "the report could not be written", and
// nothing that is not a file the user may change is ever replaced by it.

#include <string>

namespace parvane::cli {

// The usage error for an output path that cannot be written, the option named as given, or the
// empty text. Refused: an
// empty path, a folder, a name that is there but not a regular file (a device, a pipe, a link:
// the report would replace it), a file the user may not change, and a folder that does not
// exist or where no file can be made and written (tried with a hidden file, removed at once).
std::string CheckOutputFile(const std::string& option, const std::string& path);

} // namespace parvane::cli
