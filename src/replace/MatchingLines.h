#pragma once
// The lines of one file that hold the phrase, for the window's view of a row's matches. Read on
// demand, one file at a time, through a window of fixed size: a file of any size costs only the
// lines shown.

#include "common/RunHooks.h"
#include "replace/TextMatcher.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace parvane {

struct MatchingLine {
    int64_t number = 0; // from 1
    std::string text; // the line's bytes without its line end; cut at kLongestLine
    int64_t matches = 0; // occurrences in the line (overlaps included, as the counts are)
    // Where the matches a replace would take stand in text: byte offsets.
    std::vector<std::pair<size_t, size_t>> marks;
};

struct MatchingLines {
    std::vector<MatchingLine> lines;
    bool moreLines = false; // more lines match than were kept
    std::string error; // the file could not be read: the layer's description
};

inline constexpr size_t kMostMatchingLines = 2000;
// Longer lines are searched, and shown, in overlapping pieces of this size.
inline constexpr size_t kLongestLine = 4096;

// The lines of the file that hold the phrase, with or without regard to case as the run had it.
// A phrase that spans a line end is not shown (no single line holds it).
MatchingLines FindMatchingLines(const std::string& path, const SearchSpec& spec,
    const RunHooks& hooks = {}, size_t mostLines = kMostMatchingLines);

} // namespace parvane
