#pragma once
// What a replace changes in a file, line by line: the sink that the one function making a new
// content (WindowedSearch::Replace) hands its pieces to, for the preview and for a unified diff.
// The rewrite hands the same pieces to the file; so the preview shows exactly what the rewrite
// writes.

#include "common/FileSystem.h"
#include "common/RunHooks.h"
#include "replace/ReplaceEngine.h"
#include "replace/TextMatcher.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace parvane {

// One change: the original lines that hold matches (a match across a line end joins them) and
// the lines they become. Texts keep their line ends; the last line of a file may have none.
struct ChangedLines {
    int64_t oldFirst = 1; // the number of its first line, from 1
    int64_t newFirst = 1;
    std::string oldText;
    std::string newText;
    // Where the matches stand in oldText and their replacements in newText: byte offsets.
    std::vector<std::pair<size_t, size_t>> oldMarks;
    std::vector<std::pair<size_t, size_t>> newMarks;
    bool cut = false; // longer than kLongestShown: the texts hold the start only
};

// Receives a file's lines in order as a replace would leave them.
class LineConsumer {
public:
    virtual ~LineConsumer() = default;
    // A line no match touched (its line end included, if it has one).
    virtual void Unchanged(int64_t oldNumber, int64_t newNumber, std::string_view line) = 0;
    virtual void Changed(ChangedLines&& change) = 0;
};

// Cuts a new content into lines: unchanged ones and changes.
class LineChanges final : public ReplaceSink {
public:
    // shownOnly: keep at most kLongestShown bytes of a change (a preview), else whole lines (a
    // diff that must apply).
    static constexpr size_t kLongestShown = 4096;
    LineChanges(LineConsumer& consumer, bool shownOnly);

    void Keep(std::string_view original) override;
    void Replace(std::string_view original, std::string_view replacement) override;
    // After the last piece: the last line, if it had no line end.
    void Finish();

private:
    void Append(std::string_view old, std::string_view now, bool marked);
    void EndLine();

    LineConsumer& consumer_;
    bool shownOnly_;
    ChangedLines line_; // the line (or lines) being read
    bool changed_ = false;
};

// A file's changes for the preview: at most `most` of them.
struct FileChanges {
    std::vector<ChangedLines> changes;
    bool more = false; // more changes than were kept
    std::string error; // the file could not be read: why
};
FileChanges PreviewChanges(
    const clsFile& file, const SearchSpec& query, size_t most = 2000, const RunHooks& hooks = {});

// The file's changes as a unified diff of the file a rewrite would change, by its path below
// the folder (a link's file, for a link inside the folder): "--- a/PATH", "+++ b/PATH", hunks
// with `context` lines around each change, so that patch -p1 in the folder makes the same
// bytes. Empty when nothing would change. Throws FsError when the file cannot be read.
std::string UnifiedDiff(const clsFile& file, const SearchSpec& query, size_t context = 3);

} // namespace parvane
