#pragma once
// The skeleton tool's engine: counts the files and sub-folders below a folder. Plain C++ over the
// file-system layer, QtCore at most; the progress and the stop come through RunHooks, the
// outcome in the result. A folder that cannot be listed is named in the result and the count
// goes on.

#include "common/RunHooks.h"

#include <cstdint>
#include <string>
#include <vector>

namespace parvane {

struct CountResult {
    int64_t files = 0;
    int64_t folders = 0;
    std::vector<std::string> unreadable; // "{folder}: {reason}"
    bool stopped = false;
};

CountResult CountEntries(const std::string& folder, const RunHooks& hooks);

} // namespace parvane
