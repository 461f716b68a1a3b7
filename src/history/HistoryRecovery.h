#pragma once
// At the start of the program, and of every parvane-cli command that writes: the entries of
// runs that were killed are finished or rolled back, and the user is told.

#include "history/History.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace parvane {

// One sentence per file or plan dealt with ("The rewrite of {path} was interrupted; the
// original was put back.").
std::vector<std::string> RecoverInterrupted(History& history);
// The same for one entry, when it is running and no process runs it (a run killed while the
// program was open): before it is looked at or undone, so that every file it changed is known.
std::vector<std::string> RecoverEntry(History& history, int64_t id);

// Whether a name is that of a temporary a run which never ended left behind
// (".NAME.parvane-h{id}-XXXXXX" of an entry that is interrupted, or still running with no
// process): never a file of the user's, so a comparison gives it no row and offers nothing to
// copy. Taken from the history as it is now; null when there are no such entries.
using LeftoverTest = std::function<bool(std::string_view name)>;
LeftoverTest LeftoverTemporaries(History& history);

} // namespace parvane
