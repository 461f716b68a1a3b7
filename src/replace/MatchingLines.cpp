#include "replace/MatchingLines.h"

#include "common/FileSystem.h"

#include <algorithm>
#include <array>

namespace parvane {

namespace {

// Notes where the matches stand.
class MarkSink final : public ReplaceSink {
public:
    explicit MarkSink(std::vector<std::pair<size_t, size_t>>& marks)
        : marks_(marks)
    { }
    void Keep(std::string_view original) override { at_ += original.size(); }
    void Replace(std::string_view original, std::string_view) override
    {
        marks_.emplace_back(at_, at_ + original.size());
        at_ += original.size();
    }

private:
    std::vector<std::pair<size_t, size_t>>& marks_;
    size_t at_ = 0;
};

} // namespace

MatchingLines FindMatchingLines(
    const std::string& path, const SearchSpec& spec, const RunHooks& hooks, size_t mostLines)
{
    MatchingLines found;
    if (spec.phrase.empty())
        return found;
    const std::unique_ptr<TextMatcher> matcher = MakeTextMatcher(spec);
    // What a match across a cut of a long line may take of the piece before it.
    const size_t keep
        = spec.regex ? kLongestLine / 2 : std::min(spec.phrase.size() - 1, kLongestLine / 2);
    std::string line;
    int64_t number = 1;
    const auto finishLine = [&] {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (const int64_t matches = matcher->Count(line); matches > 0) {
            if (found.lines.size() < mostLines) {
                MatchingLine shown {number, line, matches, {}};
                MarkSink marks(shown.marks);
                matcher->Replace(line, marks);
                found.lines.push_back(std::move(shown));
            } else {
                found.moreLines = true;
            }
        }
        line.clear();
    };
    try {
        std::unique_ptr<ReadHandle> file = gFSO().OpenRead(path);
        std::array<char, 64 * 1024> buffer;
        while (!found.moreLines && !hooks.StopRequested()) {
            const size_t got = file->Read(buffer.data(), buffer.size());
            if (got == 0)
                break;
            for (size_t i = 0; i < got; ++i) {
                if (buffer[i] == '\n') {
                    finishLine();
                    ++number;
                } else {
                    line += buffer[i];
                    if (line.size() >= kLongestLine) {
                        // A very long line is searched piece by piece; each piece starts with
                        // the end of the one before, so a match across the cut is still seen.
                        const std::string overlap = line.substr(line.size() - keep);
                        finishLine();
                        line = overlap;
                    }
                }
            }
        }
        if (!line.empty())
            finishLine();
    } catch (const FsError& error) {
        found.error = error.description();
    }
    return found;
}

} // namespace parvane
