#pragma once
// The two walks of a comparison (inside the engine): the source walk, then the target walk, over
// listings that worker threads make ahead of them. Each folder of both trees is listed once.

#include "common/RunHooks.h"
#include "compare/CompareEngine.h"

#include <string>
#include <vector>

namespace parvane {

// A file on both sides whose contents are still to be compared (CompareOptions::compareContents):
// its row, a green one for now, and the size both sides had in the walk.
struct ContentCheck {
    size_t row;
    int64_t size;
};

// Appends the rows of both walks, in walk order (not sorted), and the files whose contents are
// to be compared, in the same order. False when a stop ended the walk.
bool WalkTrees(const std::string& sourceRoot, const std::string& targetRoot,
    const CompareOptions& options, unsigned threads, const RunHooks& hooks,
    std::vector<ComparisonRow>& rows, std::vector<ContentCheck>& checks);

} // namespace parvane
