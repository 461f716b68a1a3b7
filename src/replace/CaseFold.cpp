#include "replace/CaseFold.h"

#include <QChar>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace parvane {

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

uint64_t Load64(const unsigned char* p)
{
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Lower-cases eight ASCII bytes at once: every byte must be below 0x80, so the additions below
// never carry into the next byte.
uint64_t LowerAsciiWord(uint64_t word)
{
    const uint64_t atLeastA = word + (0x80 - 'A') * kOnes;
    const uint64_t aboveZ = word + (0x80 - 'Z' - 1) * kOnes;
    const uint64_t upper = (atLeastA ^ aboveZ) & kHighBits;
    return word | (upper >> 2);
}

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 character at p (at most `available` bytes), with its code point,
// or 0 when the bytes there are not a valid character (overlong forms and surrogates included).
size_t DecodeUtf8(const unsigned char* p, size_t available, char32_t& codePoint)
{
    const unsigned char lead = p[0];
    if (lead >= 0xC2 && lead <= 0xDF) {
        if (available < 2 || !IsContinuation(p[1]))
            return 0;
        codePoint = (char32_t(lead & 0x1F) << 6) | (p[1] & 0x3F);
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (available < 3 || !IsContinuation(p[1]) || !IsContinuation(p[2]))
            return 0;
        if ((lead == 0xE0 && p[1] < 0xA0) || (lead == 0xED && p[1] > 0x9F))
            return 0;
        codePoint = (char32_t(lead & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (available < 4 || !IsContinuation(p[1]) || !IsContinuation(p[2])
            || !IsContinuation(p[3]))
            return 0;
        if ((lead == 0xF0 && p[1] < 0x90) || (lead == 0xF4 && p[1] > 0x8F))
            return 0;
        codePoint = (char32_t(lead & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12)
            | (char32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
        return 4;
    }
    return 0;
}

size_t EncodeUtf8(char32_t codePoint, unsigned char* out)
{
    if (codePoint < 0x80) {
        out[0] = static_cast<unsigned char>(codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (codePoint >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (codePoint >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (codePoint >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
    return 4;
}

// The length a character beginning with this byte has (1 for ASCII and for bytes that begin
// none).
size_t ExpectedLength(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 1;
}

} // namespace

bool HasCharacterLoweredToAscii(std::string_view text)
{
    // The only such character (the test of this file checks the whole table).
    return text.find("\xE2\x84\xAA") != std::string_view::npos; // U+212A KELVIN SIGN
}

size_t WholeUnitsLength(std::string_view text, bool final)
{
    const size_t size = text.size();
    if (final)
        return size;
    // A character is at most four bytes: its first byte is among the last three, if anywhere.
    for (size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(text[size - back]);
        if (!IsContinuation(byte))
            return ExpectedLength(byte) > back ? size - back : size;
    }
    return size;
}

size_t UnitStartAtOrBefore(std::string_view text, size_t offset)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    if (offset >= text.size() || !IsContinuation(p[offset]))
        return offset;
    // A byte that continues a character belongs to one whose first byte is at most three back;
    // any other is a unit of its own.
    for (size_t back = 1; back <= 3 && back <= offset; ++back) {
        const size_t start = offset - back;
        if (!IsContinuation(p[start])) {
            char32_t codePoint = 0;
            return DecodeUtf8(p + start, text.size() - start, codePoint) > back ? start : offset;
        }
    }
    return offset;
}

bool HasNonAscii(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    size_t i = 0;
    for (; i + 32 <= size; i += 32) {
        const uint64_t any
            = Load64(p + i) | Load64(p + i + 8) | Load64(p + i + 16) | Load64(p + i + 24);
        if (any & kHighBits)
            return true;
    }
    for (; i < size; ++i)
        if (p[i] & 0x80)
            return true;
    return false;
}

size_t FoldedText::Assign(std::string_view text, bool final)
{
    changes_.clear();
    const size_t size = WholeUnitsLength(text, final);
    // A lowered character is at most half as long again as the original (two bytes to three).
    lowered_.Reserve(size + size / 2 + 8);
    auto* out = reinterpret_cast<unsigned char*>(lowered_.data());
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    size_t i = 0;
    size_t o = 0;
    while (i < size) {
        if (i + 8 <= size) {
            const uint64_t word = Load64(in + i);
            if ((word & kHighBits) == 0) {
                const uint64_t lowered = LowerAsciiWord(word);
                std::memcpy(out + o, &lowered, sizeof lowered);
                i += 8;
                o += 8;
                continue;
            }
        }
        const unsigned char byte = in[i];
        if (byte < 0x80) {
            out[o++] = kAsciiLower[byte];
            ++i;
            continue;
        }
        char32_t codePoint = 0;
        const size_t length = DecodeUtf8(in + i, size - i, codePoint);
        if (length == 0) {
            out[o++] = byte; // not UTF-8: kept, and compared exactly
            ++i;
            continue;
        }
        const size_t loweredLength = EncodeUtf8(QChar::toLower(codePoint), out + o);
        if (loweredLength != length) {
            changes_.push_back({o, i, static_cast<unsigned char>(loweredLength),
                static_cast<unsigned char>(length)});
        }
        i += length;
        o += loweredLength;
    }
    lowered_.SetSize(o);
    return size;
}

size_t FoldedText::LoweredOffset(size_t original) const
{
    const auto at = std::lower_bound(changes_.begin(), changes_.end(), original,
        [](const Change& c, size_t p) { return c.original < p; });
    if (at == changes_.begin())
        return original;
    const Change& before = *(at - 1);
    return before.lowered + before.loweredLength
        + (original - before.original - before.originalLength);
}

size_t FoldedText::Map(size_t lowered, bool roundUp) const
{
    const auto after = std::upper_bound(changes_.begin(), changes_.end(), lowered,
        [](size_t p, const Change& c) { return p < c.lowered; });
    if (after == changes_.begin())
        return lowered;
    const Change& change = *(after - 1);
    const size_t loweredEnd = change.lowered + change.loweredLength;
    const size_t originalEnd = change.original + change.originalLength;
    if (lowered == change.lowered)
        return change.original;
    if (lowered < loweredEnd)
        return roundUp ? originalEnd : change.original;
    return originalEnd + (lowered - loweredEnd);
}

} // namespace parvane
