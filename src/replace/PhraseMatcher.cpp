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
template<bool Fold> size_t Find(std::string_view haystack, size_t from, std::string_view needle)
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

PhraseMatcher::PhraseMatcher(std::string_view phrase)
    : phrase_(ToLowerUtf8(phrase))
    , phraseAscii_(!HasNonAscii(phrase_))
{ }

void PhraseMatcher::SetText(std::string_view text)
{
    text_ = text;
    if (phrase_.empty() || text.empty()) {
        where_ = Where::Nowhere;
    } else if (!HasNonAscii(text)) {
        // Lowered ASCII text is ASCII: a phrase with other characters cannot occur in it.
        where_ = phraseAscii_ ? Where::Original : Where::Nowhere;
    } else {
        folded_.Assign(text);
        where_ = Where::Lowered;
    }
}

template<class OnMatch> void PhraseMatcher::ForEachMatch(bool overlapping, OnMatch onMatch) const
{
    const size_t step = overlapping ? 1 : phrase_.size();
    if (where_ == Where::Original) {
        for (size_t at = Find<true>(text_, 0, phrase_); at != kNone;
             at = Find<true>(text_, at + step, phrase_))
            onMatch(at, at + phrase_.size());
    } else if (where_ == Where::Lowered) {
        const std::string_view lowered = folded_.Lowered();
        for (size_t at = Find<false>(lowered, 0, phrase_); at != kNone;
             at = Find<false>(lowered, at + step, phrase_))
            onMatch(folded_.OriginalStart(at), folded_.OriginalEnd(at + phrase_.size()));
    }
}

int64_t PhraseMatcher::Count() const
{
    int64_t count = 0;
    ForEachMatch(true, [&](size_t, size_t) { ++count; });
    return count;
}

int64_t PhraseMatcher::Replace(std::string_view replacement, std::string& out) const
{
    out.clear();
    out.reserve(text_.size());
    int64_t replaced = 0;
    size_t kept = 0; // the original bytes up to here are in out
    ForEachMatch(false, [&](size_t start, size_t end) {
        // Only a phrase that is not valid UTF-8 can end and begin inside the same character;
        // that character then stays with the first occurrence.
        if (start < kept)
            return;
        out.append(text_.substr(kept, start - kept));
        out.append(replacement);
        kept = end;
        ++replaced;
    });
    out.append(text_.substr(kept));
    return replaced;
}

} // namespace parvane
