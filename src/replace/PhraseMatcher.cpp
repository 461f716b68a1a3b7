#include "replace/PhraseMatcher.h"

#include "common/TextCase.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace parvane {

namespace {

constexpr size_t kNone = std::string_view::npos;

// Compares the bytes of the text with the (lower-case) needle; with Fold, ASCII letters of the
// text are lowered first.
template<bool Fold> bool SameBytes(const unsigned char* text, const unsigned char* needle, size_t n)
{
    if constexpr (!Fold) {
        return std::memcmp(text, needle, n) == 0;
    } else {
        for (size_t k = 0; k < n; ++k)
            if (kAsciiLower[text[k]] != needle[k])
                return false;
        return true;
    }
}

template<bool Fold> bool SameByte(unsigned char textByte, unsigned char needleByte)
{
    return (Fold ? kAsciiLower[textByte] : textByte) == needleByte;
}

// The first position at or after `from` where needle occurs in text, or kNone. With Fold the
// needle is lower-case ASCII and the text's ASCII letters match either case.
//
// Candidates are filtered sixteen positions at a time on the needle's first and last byte (a
// letter compared with bit 5 set, which folds its two cases together); only candidates that
// pass both are compared in full.
template<bool Fold> size_t FindFrom(std::string_view haystack, size_t from, std::string_view needle)
{
    const auto* text = reinterpret_cast<const unsigned char*>(haystack.data());
    const auto* pattern = reinterpret_cast<const unsigned char*>(needle.data());
    const size_t m = needle.size();
    if (m == 0 || haystack.size() < m)
        return kNone;
    const size_t lastStart = haystack.size() - m;
    const unsigned char first = pattern[0];
    const unsigned char last = pattern[m - 1];
    const size_t middle = m > 2 ? m - 2 : 0;
    size_t i = from;
#if defined(__SSE2__)
    const auto caseBit
        = [](unsigned char byte) -> char { return Fold && byte >= 'a' && byte <= 'z' ? 0x20 : 0; };
    const __m128i firstVec = _mm_set1_epi8(static_cast<char>(first));
    const __m128i lastVec = _mm_set1_epi8(static_cast<char>(last));
    const __m128i firstBit = _mm_set1_epi8(caseBit(first));
    const __m128i lastBit = _mm_set1_epi8(caseBit(last));
    for (; i + 15 <= lastStart; i += 16) {
        __m128i atFirst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        __m128i atLast = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + m - 1));
        if constexpr (Fold) {
            atFirst = _mm_or_si128(atFirst, firstBit);
            atLast = _mm_or_si128(atLast, lastBit);
        }
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(atFirst, firstVec), _mm_cmpeq_epi8(atLast, lastVec))));
        while (mask != 0) {
            const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
            if (SameBytes<Fold>(text + at + 1, pattern + 1, middle))
                return at;
            mask &= mask - 1;
        }
    }
#endif
    for (; i <= lastStart; ++i) {
        if (SameByte<Fold>(text[i], first) && SameByte<Fold>(text[i + m - 1], last)
            && SameBytes<Fold>(text + i + 1, pattern + 1, middle))
            return i;
    }
    return kNone;
}

} // namespace

// What a window is searched in: the original bytes (exactly, or with ASCII letters folded while
// comparing) or the lowered copy.
struct PhraseMatcher::View {
    std::string_view searched;
    bool foldAscii = false; // compare ASCII letters of `searched` without case
    bool lowered = false; // `searched` is folded_'s copy: offsets map back through it
    bool searchable = true; // false: the phrase cannot occur (a non-ASCII phrase, ASCII text)
    bool units = true; // a window may only be cut between units
    size_t whole = 0; // the original bytes `searched` stands for
};

PhraseMatcher::PhraseMatcher(std::string_view phrase, bool matchCase)
    : needle_(matchCase ? std::string(phrase) : ToLowerUtf8(phrase))
    , matchCase_(matchCase)
    , needleAscii_(!HasNonAscii(needle_))
{ }

PhraseMatcher::View PhraseMatcher::Look(std::string_view pending, bool final)
{
    View view;
    if (matchCase_) {
        view.searched = pending;
        view.units = false;
        view.whole = pending.size();
    } else if (!HasNonAscii(pending)) {
        // Lowered ASCII text is ASCII: a phrase with other characters cannot occur in it.
        view.searched = pending;
        view.foldAscii = true;
        view.searchable = needleAscii_;
        view.whole = pending.size();
    } else if (needleAscii_ && !HasCharacterLoweredToAscii(pending)) {
        // Every other character lowers to bytes beyond ASCII, which an ASCII phrase never
        // matches: the ASCII letters decide, in place.
        view.whole = WholeUnitsLength(pending, final);
        view.searched = pending.substr(0, view.whole);
        view.foldAscii = true;
    } else {
        view.whole = folded_.Assign(pending, final);
        view.searched = folded_.Lowered();
        view.lowered = true;
    }
    return view;
}

size_t PhraseMatcher::Find(const View& view, size_t from) const
{
    if (!view.searchable || from > view.searched.size())
        return kNone;
    return view.foldAscii ? FindFrom<true>(view.searched, from, needle_)
                          : FindFrom<false>(view.searched, from, needle_);
}

std::pair<size_t, size_t> PhraseMatcher::UnitStart(
    const View& view, std::string_view pending, size_t at) const
{
    if (!view.units)
        return {at, at};
    const std::string_view whole = pending.substr(0, view.whole);
    if (!view.lowered) {
        const size_t start = UnitStartAtOrBefore(whole, at);
        return {start, start};
    }
    const size_t start = UnitStartAtOrBefore(whole, folded_.OriginalStart(at));
    return {start, folded_.LoweredOffset(start)};
}

// The first position of the searched form where a match may begin that this window cannot
// hold whole: the phrase's length less one from the end, or where the search stands.
size_t PhraseMatcher::NextWindowAt(const View& view, size_t searchedFrom) const
{
    const size_t size = view.searched.size();
    const size_t tail = size >= needle_.size() ? size - needle_.size() + 1 : 0;
    return std::max(std::min(searchedFrom, size), tail);
}

size_t PhraseMatcher::CountWindow(
    std::string_view pending, bool final, Resume& resume, int64_t& count)
{
    if (needle_.empty())
        return pending.size();
    const View view = Look(pending, final);
    size_t from = resume.from;
    for (size_t at = Find(view, from); at != kNone; at = Find(view, from)) {
        ++count;
        from = at + 1;
    }
    if (final)
        return pending.size();
    const size_t next = NextWindowAt(view, from);
    const auto [original, searched] = UnitStart(view, pending, next);
    resume = Resume {next - searched, 0};
    return original;
}

size_t PhraseMatcher::ReplaceWindow(std::string_view pending, bool final, Resume& resume,
    std::string_view replacement, std::string& out, int64_t& replaced)
{
    if (needle_.empty()) {
        out.append(pending.substr(resume.written));
        return pending.size();
    }
    const View view = Look(pending, final);
    const auto originalOf = [&](size_t at, bool end) {
        return !view.lowered ? at : end ? folded_.OriginalEnd(at) : folded_.OriginalStart(at);
    };
    size_t kept = resume.written; // the original bytes up to here are out
    size_t from = resume.from;
    for (size_t at = Find(view, from); at != kNone; at = Find(view, from)) {
        from = at + needle_.size();
        const size_t start = originalOf(at, false);
        // Only a phrase that is not valid UTF-8 can end and begin inside the same character;
        // that character then stays with the first occurrence.
        if (start < kept)
            continue;
        out.append(pending.substr(kept, start - kept));
        out.append(replacement);
        kept = originalOf(from, true);
        ++replaced;
    }
    if (final) {
        out.append(pending.substr(kept));
        return pending.size();
    }
    const size_t next = NextWindowAt(view, from);
    const auto [original, searched] = UnitStart(view, pending, next);
    if (kept < original) {
        out.append(pending.substr(kept, original - kept));
        kept = original;
    }
    resume = Resume {next - searched, kept - original};
    return original;
}

int64_t PhraseMatcher::Count(std::string_view text)
{
    Resume resume;
    int64_t count = 0;
    CountWindow(text, true, resume, count);
    return count;
}

int64_t PhraseMatcher::Replace(
    std::string_view text, std::string_view replacement, std::string& out)
{
    out.clear();
    out.reserve(text.size());
    Resume resume;
    int64_t replaced = 0;
    ReplaceWindow(text, true, resume, replacement, out, replaced);
    return replaced;
}

// ---- windows of a file ---------------------------------------------------------------------

WindowedSearch::WindowedSearch(size_t window)
    : window_(std::max<size_t>(window, 1))
{ }

bool WindowedSearch::Fill(const Read& read)
{
    const size_t start = pending_.size();
    pending_.Reserve(start + window_);
    size_t filled = start;
    while (filled < start + window_) {
        const size_t n = read(pending_.data() + filled, start + window_ - filled);
        if (n == 0) {
            pending_.SetSize(filled);
            return false;
        }
        filled += n;
    }
    pending_.SetSize(filled);
    return true;
}

int64_t WindowedSearch::Count(PhraseMatcher& matcher, const Read& read)
{
    pending_.Clear();
    held_ = false;
    PhraseMatcher::Resume resume;
    int64_t count = 0;
    for (bool first = true;; first = false) {
        const bool more = Fill(read);
        const size_t done = matcher.CountWindow(pending_.View(), !more, resume, count);
        if (!more) {
            held_ = first;
            return count;
        }
        pending_.DropFront(done);
    }
}

int64_t WindowedSearch::ReplaceHeld(
    PhraseMatcher& matcher, std::string_view replacement, const Write& write)
{
    return ReplaceFrom(matcher, nullptr, replacement, write);
}

int64_t WindowedSearch::Replace(
    PhraseMatcher& matcher, const Read& read, std::string_view replacement, const Write& write)
{
    pending_.Clear();
    return ReplaceFrom(matcher, &read, replacement, write);
}

int64_t WindowedSearch::ReplaceFrom(
    PhraseMatcher& matcher, const Read* read, std::string_view replacement, const Write& write)
{
    held_ = false;
    out_.clear();
    PhraseMatcher::Resume resume;
    int64_t replaced = 0;
    for (;;) {
        const bool more = read && Fill(*read);
        const size_t done
            = matcher.ReplaceWindow(pending_.View(), !more, resume, replacement, out_, replaced);
        // Out in pieces of about a window, so a long replacement cannot pile up.
        if (!more || out_.size() >= window_) {
            if (!out_.empty())
                write(out_);
            out_.clear();
        }
        if (!more)
            return replaced;
        pending_.DropFront(done);
    }
}

} // namespace parvane
