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

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace parvane {

class PhraseMatcher {
public:
    explicit PhraseMatcher(std::string_view phrase, bool matchCase = false);

    // Every position at which the phrase occurs in the text, overlaps included (aa occurs twice
    // in aaa).
    int64_t Count(std::string_view text);

    // Puts the text with every occurrence, taken from the left without overlapping, replaced by
    // replacement into out, and returns the number replaced. The bytes between occurrences are
    // the original ones, whatever their case or encoding.
    int64_t Replace(std::string_view text, std::string_view replacement, std::string& out);

    // ---- one window of a longer text ----
    // Where the search of the next window stands, relative to its first byte.
    struct Resume {
        size_t from = 0; // matches begin here or later (in the searched form)
        size_t written = 0; // replacing: this many of the window's first bytes are already out
    };
    // Count or replace in the window `pending`, which begins between two characters (final: the
    // text ends with it). Returns how many leading bytes the next window no longer needs (all
    // of them when final) and sets `resume` for the window that begins after them. Replacing
    // appends to out everything up to that point.
    size_t CountWindow(std::string_view pending, bool final, Resume& resume, int64_t& count);
    size_t ReplaceWindow(std::string_view pending, bool final, Resume& resume,
        std::string_view replacement, std::string& out, int64_t& replaced);

private:
    struct View;
    View Look(std::string_view pending, bool final);
    size_t Find(const View& view, size_t from) const;
    // The start of the unit holding position `at` of the searched form: its offset in the
    // original and in the searched form.
    std::pair<size_t, size_t> UnitStart(
        const View& view, std::string_view pending, size_t at) const;
    size_t NextWindowAt(const View& view, size_t searchedFrom) const;

    std::string needle_; // lower-cased unless matching case
    bool matchCase_ = false;
    bool needleAscii_ = true;
    bool needleHasK_ = false; // the Kelvin sign lowers to "k"
    ByteSearch foldedSearch_; // in the original, ASCII letters of either case
    ByteSearch exactSearch_; // in the lowered copy, or exactly with Match case
    FoldedText folded_;
};

// Reads a file through one window of fixed size, reused from file to file, so that a file of
// any size needs no more memory than the window (and the phrase).
class WindowedSearch {
public:
    // The size of a window: large enough that a read costs little beside the search, small
    // enough that a worker per core stays within a few MiB.
    static constexpr size_t kWindow = 256 * 1024;
    // Written pieces of a new content end on multiples of this (the file system's block).
    static constexpr size_t kBlock = 4096;

    using Read = std::function<size_t(char* data, size_t size)>; // 0 at the end
    using Write = std::function<void(std::string_view bytes)>;

    explicit WindowedSearch(size_t window = kWindow);

    int64_t Count(PhraseMatcher& matcher, const Read& read);
    // True when the last Count's text fitted in its first window: it is still held, and
    // ReplaceHeld replaces in it without reading the file again.
    bool HoldsWholeText() const { return held_; }
    int64_t ReplaceHeld(PhraseMatcher& matcher, std::string_view replacement, const Write& write);
    // Reads the text again from the start and writes it with the phrase replaced.
    int64_t Replace(
        PhraseMatcher& matcher, const Read& read, std::string_view replacement, const Write& write);

private:
    bool Fill(const Read& read); // false at the end of the text
    int64_t ReplaceFrom(
        PhraseMatcher& matcher, const Read* read, std::string_view replacement, const Write& write);

    size_t window_;
    ByteBuffer pending_;
    std::string out_;
    bool held_ = false;
};

} // namespace parvane
