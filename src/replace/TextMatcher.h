#pragma once
// What a run looks for and what it puts in its place, and the one interface the windowed search
// drives: a plain phrase (PhraseMatcher, the fast path), or a pattern (PatternMatcher: a regular
// expression, or a phrase matched as a whole word). A text is searched a window at a time with
// exactly the counts and replacements of searching it whole.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace parvane {

struct SearchSpec {
    std::string phrase;
    std::string replacement;
    bool matchCase = false; // the phrase's exact bytes (or the pattern's letters as written)
    bool regex = false; // the phrase is a regular expression
    bool wholeWord = false; // a match counts only between non-word characters
    bool preserveCase = false; // each replacement takes the case of what it replaces (without
                               // Match case only)
};

// Receives a new content in order: the original bytes kept, and each match with what replaces
// it. The rewrite writes them out; the preview notes the lines they change.
class ReplaceSink {
public:
    virtual ~ReplaceSink() = default;
    virtual void Keep(std::string_view original) = 0;
    virtual void Replace(std::string_view original, std::string_view replacement) = 0;
};

// Appends the new content to a string.
class StringSink final : public ReplaceSink {
public:
    explicit StringSink(std::string& out)
        : out_(out)
    { }
    void Keep(std::string_view original) override { out_.append(original); }
    void Replace(std::string_view, std::string_view replacement) override
    {
        out_.append(replacement);
    }

private:
    std::string& out_;
};

// A search the matcher could not carry out over a text (a pattern that needs more room than the
// matcher has for it there); the message is in the user's words.
class SearchFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TextMatcher {
public:
    virtual ~TextMatcher() = default;

    // Where the search of the next window stands, relative to its first byte.
    struct Resume {
        size_t from = 0; // matches begin here or later (in the searched form)
        size_t written = 0; // replacing: this many of the window's first bytes are already out
    };
    // Count or replace in the window `pending`, which begins between two characters (final: the
    // text ends with it). Returns how many leading bytes the next window no longer needs (all
    // of them when final) and sets `resume` for the window that begins after them. Replacing
    // hands the sink everything up to that point.
    virtual size_t CountWindow(std::string_view pending, bool final, Resume& resume, int64_t& count)
        = 0;
    virtual size_t ReplaceWindow(
        std::string_view pending, bool final, Resume& resume, ReplaceSink& sink, int64_t& replaced)
        = 0;

    // The same over a whole text.
    int64_t Count(std::string_view text);
    int64_t Replace(std::string_view text, ReplaceSink& sink);
};

// The matcher a search needs. The spec must have passed CheckSearchSpec. Each thread makes its
// own.
std::unique_ptr<TextMatcher> MakeTextMatcher(const SearchSpec& spec);

// Why the spec's pattern (or its replacement) cannot be used, in the user's words, and which
// field it concerns ("txtFind", "txtReplace"); empty when it can.
struct SpecProblem {
    std::string text;
    const char* field = "";
};
SpecProblem CheckSearchSpec(const SearchSpec& spec, bool replacing);

} // namespace parvane
