/*
 * The constructor chooses two positions in the needle once; Find only reads them, so one object
 * can search many texts. Find checks the bounds, packs pointers and positions into a Probe and
 * hands it to the widest loop available. Each loop passes the position it reached to the next
 * narrower one, down to FindScalar, which finishes the tail. They scan upwards and test candidates
 * lowest first, so the result is the first occurrence. The frequency table affects the speed, not
 * the result.
 */
#include "replace/ByteSearch.h"

#include "replace/CaseFold.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace parvane {

namespace {

constexpr size_t kNone = std::string_view::npos;

// How often a byte occurs in ordinary text, roughly (per ten thousand bytes of English prose
// with markup): the rarer a needle byte, the fewer positions pass the filter.
constexpr std::array<unsigned short, 256> kFrequency = [] {
    std::array<unsigned short, 256> table {};
    for (int b = 0; b < 256; ++b)
        table[b] = b >= 0x80 ? 20 : 2; // beyond ASCII; control characters
    // Letters get this value too, so this loop must run before the one that gives them their own.
    for (int b = 0x21; b < 0x7F; ++b)
        table[b] = 15; // punctuation, digits
    const char* letters = "etaoinshrdlcumwfgypbvkjxqz";
    const unsigned short lower[] = {1000, 720, 650, 600, 560, 540, 500, 480, 470, 340, 320, 220,
        220, 190, 190, 175, 160, 160, 150, 120, 80, 60, 15, 15, 9, 7};
    for (int k = 0; k < 26; ++k) {
        table[static_cast<unsigned char>(letters[k])] = lower[k];
        // A capital counts as an eighth of its small letter, plus 2: 'e' has 1000, 'E' has 1000 /
        // 8 + 2 = 127.
        table[static_cast<unsigned char>(letters[k] - 32)]
            = static_cast<unsigned short>(lower[k] / 8 + 2);
    }
    table[' '] = 1600;
    table['\n'] = 180;
    table['\r'] = 60;
    table['\t'] = 40;
    table[','] = 90;
    table['.'] = 90;
    return table;
}();

unsigned Frequency(unsigned char byte, bool fold)
{
    // When folding, the filter lets both cases through, so their counts add up: 'e' costs 1000 +
    // 127 = 1127.
    if (fold && byte >= 'a' && byte <= 'z')
        return kFrequency[byte] + kFrequency[byte - 32];
    return kFrequency[byte];
}

// Compares the bytes of the text with the needle; with Fold, ASCII letters of the text are
// lowered first.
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

struct Probe {
    const unsigned char* text;
    const unsigned char* needle;
    size_t m;
    // The last position where the whole needle still fits, itself included in the search.
    size_t lastStart;
    size_t rareAt;
    size_t otherAt;
};

// A letter's bit 5 set makes both its cases equal the lower-case needle byte.
template<bool Fold> char CaseBit(unsigned char needleByte)
{
    return Fold && needleByte >= 'a' && needleByte <= 'z' ? 0x20 : 0;
}

template<bool Fold> size_t FindScalar(const Probe& p, size_t i)
{
    for (; i <= p.lastStart; ++i) {
        if ((Fold ? kAsciiLower[p.text[i + p.rareAt]] : p.text[i + p.rareAt]) == p.needle[p.rareAt]
            && SameBytes<Fold>(p.text + i, p.needle, p.m))
            return i;
    }
    return kNone;
}

#if defined(__x86_64__)
template<bool Fold> size_t FindSse2(const Probe& p, size_t i)
{
    const __m128i rare = _mm_set1_epi8(static_cast<char>(p.needle[p.rareAt]));
    const __m128i other = _mm_set1_epi8(static_cast<char>(p.needle[p.otherAt]));
    const __m128i rareBit = _mm_set1_epi8(CaseBit<Fold>(p.needle[p.rareAt]));
    const __m128i otherBit = _mm_set1_epi8(CaseBit<Fold>(p.needle[p.otherAt]));
    // The last of the 16 candidates, i + 15, may not pass lastStart. Both probe positions are
    // below m, so neither load then reads beyond the text.
    for (; i + 15 <= p.lastStart; i += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p.text + i + p.rareAt));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p.text + i + p.otherAt));
        if constexpr (Fold) {
            a = _mm_or_si128(a, rareBit);
            b = _mm_or_si128(b, otherBit);
        }
        // Bit k is set when both probe bytes match for a needle starting at i + k.
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, rare), _mm_cmpeq_epi8(b, other))));
        while (mask != 0) {
            const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
            if (SameBytes<Fold>(p.text + at, p.needle, p.m))
                return at;
            mask &= mask - 1;
        }
    }
    return FindScalar<Fold>(p, i);
}

// Compiled for AVX2 whatever the rest of the program targets, so it may be called only after
// kHasAvx2 was found true.
template<bool Fold> __attribute__((target("avx2"))) size_t FindAvx2(const Probe& p, size_t i)
{
    const __m256i rare = _mm256_set1_epi8(static_cast<char>(p.needle[p.rareAt]));
    const __m256i other = _mm256_set1_epi8(static_cast<char>(p.needle[p.otherAt]));
    const __m256i rareBit = _mm256_set1_epi8(CaseBit<Fold>(p.needle[p.rareAt]));
    const __m256i otherBit = _mm256_set1_epi8(CaseBit<Fold>(p.needle[p.otherAt]));
    for (; i + 31 <= p.lastStart; i += 32) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p.text + i + p.rareAt));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p.text + i + p.otherAt));
        if constexpr (Fold) {
            a = _mm256_or_si256(a, rareBit);
            b = _mm256_or_si256(b, otherBit);
        }
        auto mask = static_cast<unsigned>(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(a, rare), _mm256_cmpeq_epi8(b, other))));
        while (mask != 0) {
            const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
            if (SameBytes<Fold>(p.text + at, p.needle, p.m))
                return at;
            mask &= mask - 1;
        }
    }
    // With 40 bytes of text and a needle of 5, lastStart is 35: from 0, one round here covers 0 to
    // 31, the 16-wide loop has no room at 32, and FindScalar tests 32 to 35.
    return FindSse2<Fold>(p, i);
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

template<bool Fold> size_t FindIn(const Probe& p, size_t from)
{
#if defined(__x86_64__)
    return kHasAvx2 ? FindAvx2<Fold>(p, from) : FindSse2<Fold>(p, from);
#else
    return FindScalar<Fold>(p, from);
#endif
}

} // namespace

ByteSearch::ByteSearch(std::string_view needle, bool foldAscii)
    : needle_(needle)
    , fold_(foldAscii)
{
    const auto frequency
        = [&](size_t at) { return Frequency(static_cast<unsigned char>(needle_[at]), fold_); };
    // Of equally rare bytes the earliest is kept.
    for (size_t at = 1; at < needle_.size(); ++at)
        if (frequency(at) < frequency(rareAt_))
            rareAt_ = at;
    // The second filter byte: the next rarest, best another byte than the rarest one.
    otherAt_ = rareAt_;
    unsigned best = ~0u;
    for (size_t at = 0; at < needle_.size(); ++at) {
        // A repeat of the rarest byte costs four times as much, since it filters out little more.
        // In "jazz" the first 'z' (7) is rarest; the second costs 28, so 'j' (15) is chosen.
        const unsigned cost = frequency(at) * (needle_[at] == needle_[rareAt_] ? 4 : 1);
        if (at != rareAt_ && cost < best) {
            best = cost;
            otherAt_ = at;
        }
    }
}

size_t ByteSearch::Find(std::string_view text, size_t from) const
{
    const size_t m = needle_.size();
    // The length is tested before the subtraction, which would otherwise wrap around for a text
    // shorter than the needle. An empty needle is never found.
    if (m == 0 || text.size() < m || from > text.size() - m)
        return kNone;
    const Probe probe {reinterpret_cast<const unsigned char*>(text.data()),
        reinterpret_cast<const unsigned char*>(needle_.data()), m, text.size() - m, rareAt_,
        otherAt_};
    return fold_ ? FindIn<true>(probe, from) : FindIn<false>(probe, from);
}

} // namespace parvane
