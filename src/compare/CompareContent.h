#pragma once
// The comparison of contents (inside the engine): each pair of files of equal size is read on
// both sides and compared byte by byte, on threads of its own side by side with the walk, and
// its row is settled once the walk has ended. Each row depends only on its own two files, so the
// rows are the same for any number of threads.

#include "common/RunHooks.h"
#include "compare/CompareEngine.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace parvane {

// "Comparing contents: {read} of {total} bytes", the numbers grouped by thousands.
std::string ContentProgressText(int64_t read, int64_t total);

// The comparison of contents, fed by the walk: the walk adds each pair of equal size as it gives
// its row, and workers start reading at once, side by side with the walk; Finish waits for the
// rest and settles the rows: "Source and target files have different content" (offered for Fix
// both ways), a green row (with "Same content, different dates" when the date rules alone would
// have flagged it), a row that says which side could not be read, or one that says a file
// changed during the comparison. Progress (ContentProgressText) comes from Finish, pair by
// pair in their order, so it is the same for any number of threads. With one thread everything
// is read in Finish.
class ContentFeed {
public:
    ContentFeed(const std::string& sourceRoot, const std::string& targetRoot,
        const CompareOptions& options, unsigned threads, const RunHooks& hooks);
    ~ContentFeed(); // stops the reading of what is left
    ContentFeed(const ContentFeed&) = delete;
    ContentFeed& operator=(const ContentFeed&) = delete;

    // A pair: its row (a green one for now), the size both sides had, its path below the roots.
    void Add(size_t row, int64_t size, std::string_view below);
    // After the walk. False when a stop ended it; the rows not read stay green.
    bool Finish(std::vector<ComparisonRow>& rows);

private:
    struct Pair;
    struct Reader;
    std::unique_ptr<Reader> reader_;
};

} // namespace parvane
