#pragma once
// The comparison of contents (inside the engine): after the walks, each pair of files of equal
// size is read on both sides and compared byte by byte, on the comparison's threads, and its row
// is settled. Each row depends only on its own two files, so the rows are the same for any
// number of threads.

#include "common/RunHooks.h"
#include "compare/CompareEngine.h"
#include "compare/CompareWalk.h"

#include <string>
#include <vector>

namespace parvane {

// "Comparing contents: {read} of {total} bytes", the numbers grouped by thousands.
std::string ContentProgressText(int64_t read, int64_t total);

// Settles the rows of the checks: "Source and target files have different content" (offered for
// Fix both ways), a green row (with "Same content, different dates" when the date rules alone
// would have flagged it), a row that says which side could not be read, or one that says a file
// changed during the comparison. Progress: ContentProgressText as the reading goes on. False
// when a stop ended it; the rows not yet read stay green.
bool CompareContents(std::vector<ComparisonRow>& rows, const std::vector<ContentCheck>& checks,
    const std::string& sourceRoot, const std::string& targetRoot, const CompareOptions& options,
    unsigned threads, const RunHooks& hooks);

} // namespace parvane
