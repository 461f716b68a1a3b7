#pragma once
// The two walks of a comparison (inside the engine): the source walk, then the target walk, over
// listings that worker threads make ahead of them. Each folder of both trees is listed once.

#include "common/RunHooks.h"
#include "compare/CompareEngine.h"

#include <string>
#include <vector>

namespace parvane {

class ContentFeed;

// Appends the rows of both walks, in walk order (not sorted), and hands each pair of files whose
// contents are to be compared to the feed (when there is one) as its row goes in. False when a
// stop ended the walk.
bool WalkTrees(const std::string& sourceRoot, const std::string& targetRoot,
    const CompareOptions& options, unsigned threads, const RunHooks& hooks,
    std::vector<ComparisonRow>& rows, ContentFeed* contents);

} // namespace parvane
