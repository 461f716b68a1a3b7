#pragma once
// Finds a phrase in a file's text without regard to case. The matching is that of comparing
// the lower-cased text with the lower-cased phrase byte by byte; pure ASCII text is searched in
// place without making the lowered copy. One matcher serves a whole run and reuses its buffers.

#include "replace/CaseFold.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace parvane {

class PhraseMatcher {
public:
    explicit PhraseMatcher(std::string_view phrase);

    // The text the next calls work on; it must stay alive and unchanged until the next SetText.
    void SetText(std::string_view text);

    // Every position at which the phrase occurs, overlaps included (aa occurs twice in aaa).
    int64_t Count() const;

    // Puts the text with every occurrence, taken from the left without overlapping, replaced by
    // replacement into out, and returns the number replaced. The bytes between occurrences are
    // the original ones, whatever their case or encoding.
    int64_t Replace(std::string_view replacement, std::string& out) const;

private:
    enum class Where { Nowhere, Original, Lowered };
    template<class OnMatch> void ForEachMatch(bool overlapping, OnMatch onMatch) const;

    std::string phrase_; // lower-cased
    bool phraseAscii_ = true;
    std::string_view text_;
    Where where_ = Where::Nowhere;
    FoldedText folded_;
};

} // namespace parvane
