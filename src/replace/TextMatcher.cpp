/*
 * Runs a search over a whole text as one final window, picks the matcher for a spec and turns a
 * bad pattern into a message for the user.
 */
#include "replace/TextMatcher.h"

#include "replace/PatternMatcher.h"
#include "replace/PhraseMatcher.h"

namespace parvane {

int64_t TextMatcher::Count(std::string_view text)
{
    Resume resume;
    int64_t count = 0;
    // With final set, the one window covers the whole text, so the returned byte count and resume
    // are not needed.
    CountWindow(text, true, resume, count);
    return count;
}

int64_t TextMatcher::Replace(std::string_view text, ReplaceSink& sink)
{
    Resume resume;
    int64_t replaced = 0;
    ReplaceWindow(text, true, resume, sink, replaced);
    return replaced;
}

std::unique_ptr<TextMatcher> MakeTextMatcher(const SearchSpec& spec)
{
    // A whole-word phrase needs the pattern matcher even when it is not a regular expression.
    if (spec.regex || spec.wholeWord)
        return std::make_unique<PatternMatcher>(spec);
    return std::make_unique<PhraseMatcher>(spec.phrase, spec.matchCase,
        Replacement(spec.replacement, false, spec.preserveCase && !spec.matchCase));
}

SpecProblem CheckSearchSpec(const SearchSpec& spec, bool replacing)
{
    if (!spec.regex)
        return {};
    bool matchesEmpty = false;
    if (const std::string error = PatternMatcher::CompileProblem(spec, matchesEmpty);
        !error.empty())
        return {"The phrase is not a valid regular expression: " + error + ".", "txtFind"};
    // Tested after the compile, which fills in matchesEmpty.
    if (matchesEmpty)
        return {"The phrase must not match empty text.", "txtFind"};
    if (replacing)
        if (const std::string group = PatternMatcher::MissingGroup(spec); !group.empty())
            return {"The replacement names a group the phrase does not have: " + group + ".",
                "txtReplace"};
    return {};
}

} // namespace parvane
