#pragma once
// A search by PCRE2 (JIT-compiled, UTF mode, bytes that are not UTF-8 matched by nothing):
// a regular expression, or a plain phrase that must stand as a whole word. Without Match case
// letters match without regard to case by Unicode's rules.
//
// A window that does not end the text is searched with hard partial matching: a match that may
// go on past the window's end is taken up again, from its start, in the next window (which also
// keeps the characters a look-behind or a word boundary needs before it), so the windows give
// exactly the matches of the whole text; only a single match longer than kLongestMatch is not
// found.

#include "replace/Replacement.h"
#include "replace/TextMatcher.h"

#include <memory>

namespace parvane {

class PatternMatcher final : public TextMatcher {
public:
    // The longest single match that is found across windows.
    static constexpr size_t kLongestMatch = 1024 * 1024;

    // The spec's pattern must compile (CheckSearchSpec). Throws std::invalid_argument otherwise.
    explicit PatternMatcher(const SearchSpec& spec);
    ~PatternMatcher() override;

    size_t CountWindow(
        std::string_view pending, bool final, Resume& resume, int64_t& count) override;
    size_t ReplaceWindow(std::string_view pending, bool final, Resume& resume, ReplaceSink& sink,
        int64_t& replaced) override;

    // Why the pattern cannot be used: it does not compile ("missing closing parenthesis at
    // character 7"), or it can match the empty text; empty when it can.
    static std::string CompileProblem(const SearchSpec& spec, bool& matchesEmpty);
    // The first group the replacement names that the pattern lacks, or empty.
    static std::string MissingGroup(const SearchSpec& spec);

private:
    struct Compiled;
    template<class OnMatch>
    size_t Search(std::string_view pending, bool final, Resume& resume, OnMatch onMatch);

    std::shared_ptr<const Compiled> compiled_;
    struct MatchState;
    std::unique_ptr<MatchState> state_;
    bool overlapping_; // a phrase: its occurrences are counted overlaps included
    Replacement replacement_;
};

} // namespace parvane
