#pragma once
// At the start of the program, and of every parvane-cli command that writes: the entries of
// runs that were killed are finished or rolled back, and the user is told.

#include "history/History.h"

#include <string>
#include <vector>

namespace parvane {

// One sentence per file or plan dealt with ("The rewrite of {path} was interrupted; the
// original was put back.").
std::vector<std::string> RecoverInterrupted(History& history);

} // namespace parvane
