#pragma once
// Finds a phrase in a file's bytes, without regard to case unless asked to match it. The
// matching is that of comparing the lower-cased text with the lower-cased phrase byte by byte;
// text in which lowering cannot change what matches (pure ASCII, or an ASCII phrase in text
// without a character that lowers to ASCII) is searched in place without a lowered copy.
//
// A file is searched a window at a time (WindowedSearch), with exactly the counts and
// replacements of searching the whole file at once: the next window keeps the bytes where a
// match may still begin (the phrase's length less one, in the lowered text) and the last
// character not yet complete.

#include "replace/ByteBuffer.h"
#include "replace/ByteSearch.h"
#include "replace/CaseFold.h"
#include "replace/Replacement.h"
#include "replace/TextMatcher.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace parvane {

class PhraseMatcher final : public TextMatcher {
public:
    explicit PhraseMatcher(std::string_view phrase, bool matchCase = false,
        Replacement replacement = Replacement({}, false, false));

    // Every position at which the phrase occurs (CountWindow), overlaps included (aa occurs
    // twice in aaa); replacing takes them from the left without overlapping, and the bytes
    // between occurrences are the original ones, whatever their case or encoding.
    size_t CountWindow(
        std::string_view pending, bool final, Resume& resume, int64_t& count) override;
    size_t ReplaceWindow(std::string_view pending, bool final, Resume& resume, ReplaceSink& sink,
        int64_t& replaced) override;

private:
    struct View;
    View Look(std::string_view pending, bool final);
    size_t Find(const View& view, size_t from) const;
    // The start of the unit holding position `at` of the searched form: its offset in the
    // original and in the searched form.
    std::pair<size_t, size_t> UnitStart(
        const View& view, std::string_view pending, size_t at) const;
    size_t NextWindowAt(const View& view, size_t searchedFrom) const;

    Replacement replacement_;
    std::string needle_; // lower-cased unless matching case
    bool matchCase_ = false;
    bool needleAscii_ = true;
    bool needleHasK_ = false; // the Kelvin sign lowers to "k"
    ByteSearch foldedSearch_; // in the original, ASCII letters of either case
    ByteSearch exactSearch_; // in the lowered copy, or exactly with Match case
    FoldedText folded_;
};

// Writes a new content through `write` in pieces of about `limit` bytes, each ending on a
// multiple of kBlock of the new content, so runs of zeros can stay holes.
class BlockWriter final : public ReplaceSink {
public:
    static constexpr size_t kBlock = 4096;
    using Write = std::function<void(std::string_view bytes)>;

    BlockWriter(const Write& write, size_t limit);
    void Keep(std::string_view original) override { Add(original); }
    void Replace(std::string_view, std::string_view replacement) override { Add(replacement); }
    // Writes what is left.
    void Finish();

private:
    void Add(std::string_view bytes);

    const Write& write_;
    size_t limit_;
    std::string out_;
    uint64_t written_ = 0;
};

// Reads a file through one window of fixed size, reused from file to file, so that a file of
// any size needs no more memory than the window (and a match that runs across windows).
class WindowedSearch {
public:
    // The size of a window: large enough that a read costs little beside the search, small
    // enough that a worker per core stays within a few MiB.
    static constexpr size_t kWindow = 256 * 1024;

    using Read = std::function<size_t(char* data, size_t size)>; // 0 at the end

    explicit WindowedSearch(size_t window = kWindow);
    size_t Window() const { return window_; }

    int64_t Count(TextMatcher& matcher, const Read& read);
    // True when the last Count's text fitted in its first window: it is still held, and
    // ReplaceHeld replaces in it without reading the file again.
    bool HoldsWholeText() const { return held_; }
    int64_t ReplaceHeld(TextMatcher& matcher, ReplaceSink& sink);
    // Reads the text again from the start and hands the sink its new content: the one way a
    // file's new content is made, for the rewrite and for the preview alike.
    int64_t Replace(TextMatcher& matcher, const Read& read, ReplaceSink& sink);

private:
    bool Fill(const Read& read); // false at the end of the text
    int64_t ReplaceFrom(TextMatcher& matcher, const Read* read, ReplaceSink& sink);

    size_t window_;
    ByteBuffer pending_;
    bool held_ = false;
};

} // namespace parvane
