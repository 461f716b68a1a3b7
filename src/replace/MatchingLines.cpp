#include "replace/MatchingLines.h"

#include "common/FileSystem.h"

#include <algorithm>
#include <array>

namespace parvane {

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
            if (found.lines.size() < mostLines)
                found.lines.push_back({number, line, matches});
            else
                found.moreLines = true;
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
