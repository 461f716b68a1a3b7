#include "common/TextCase.h"

#include <cstring>

#include <QChar>

#include <algorithm>
#include <array>
#include <cstdint>

namespace parvane {

namespace {

constexpr std::array<unsigned char, 256> MakeAsciiTable(bool lower)
{
    std::array<unsigned char, 256> table {};
    for (int i = 0; i < 256; ++i) {
        unsigned char c = static_cast<unsigned char>(i);
        if (lower && c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c + ('a' - 'A'));
        if (!lower && c >= 'a' && c <= 'z')
            c = static_cast<unsigned char>(c - ('a' - 'A'));
        table[i] = c;
    }
    return table;
}

constexpr auto kAsciiLower = MakeAsciiTable(true);
constexpr auto kAsciiUpper = MakeAsciiTable(false);

bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The length (2 to 4) of the well-formed multi-byte sequence at p, with its code point; 0 when
// the bytes there are not one (overlong forms, surrogates, beyond U+10FFFF, cut short).
int DecodeMultiByte(const unsigned char* p, size_t left, char32_t& cp)
{
    const unsigned char b0 = p[0];
    if (b0 < 0xC2 || b0 > 0xF4)
        return 0;
    if (b0 < 0xE0) {
        if (left < 2 || !IsContinuation(p[1]))
            return 0;
        cp = (char32_t(b0 & 0x1F) << 6) | (p[1] & 0x3F);
        return 2;
    }
    if (b0 < 0xF0) {
        if (left < 3 || !IsContinuation(p[1]) || !IsContinuation(p[2]))
            return 0;
        if ((b0 == 0xE0 && p[1] < 0xA0) || (b0 == 0xED && p[1] >= 0xA0))
            return 0;
        cp = (char32_t(b0 & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        return 3;
    }
    if (left < 4 || !IsContinuation(p[1]) || !IsContinuation(p[2]) || !IsContinuation(p[3]))
        return 0;
    if ((b0 == 0xF0 && p[1] < 0x90) || (b0 == 0xF4 && p[1] >= 0x90))
        return 0;
    cp = (char32_t(b0 & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6)
        | (p[3] & 0x3F);
    return 4;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool IsAscii(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

template<bool Lower> std::string ChangeCase(std::string_view text)
{
    const auto& table = Lower ? kAsciiLower : kAsciiUpper;
    if (IsAscii(text)) {
        std::string out(text);
        for (char& c : out)
            c = static_cast<char>(table[static_cast<unsigned char>(c)]);
        return out;
    }
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    for (size_t i = 0; i < size;) {
        if (p[i] < 0x80) {
            out += static_cast<char>(table[p[i]]);
            ++i;
            continue;
        }
        char32_t cp = 0;
        const int length = DecodeMultiByte(p + i, size - i, cp);
        if (length == 0) {
            out += static_cast<char>(p[i]); // not UTF-8: kept as it is
            ++i;
            continue;
        }
        AppendUtf8(out, Lower ? QChar::toLower(cp) : QChar::toUpper(cp));
        i += static_cast<size_t>(length);
    }
    return out;
}

// The comparison key of the character at p[i], advancing i: its lower-case code point, or for
// a byte that is not UTF-8, a value above every code point so such bytes never equal a
// character and always order the same way.
uint32_t NextKey(const unsigned char* p, size_t size, size_t& i)
{
    if (p[i] < 0x80)
        return kAsciiLower[p[i++]];
    char32_t cp = 0;
    const int length = DecodeMultiByte(p + i, size - i, cp);
    if (length == 0)
        return 0x110000u + p[i++];
    i += static_cast<size_t>(length);
    return QChar::toLower(cp);
}

} // namespace

std::string ToLowerUtf8(std::string_view text)
{
    return ChangeCase<true>(text);
}

std::string ToUpperUtf8(std::string_view text)
{
    return ChangeCase<false>(text);
}

int CompareNoCase(std::string_view a, std::string_view b)
{
    const auto* pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* pb = reinterpret_cast<const unsigned char*>(b.data());
    // Paths share long prefixes: bytes equal in both give equal keys, so the comparison starts
    // where they first differ, moved back to where a character begins in both texts.
    const size_t common = std::min(a.size(), b.size());
    size_t start = 0;
    while (start + 8 <= common) { // eight bytes at a time, then the rest one by one
        uint64_t wa;
        uint64_t wb;
        std::memcpy(&wa, pa + start, 8);
        std::memcpy(&wb, pb + start, 8);
        if (wa != wb)
            break;
        start += 8;
    }
    while (start < common && pa[start] == pb[start])
        ++start;
    while (start > 0
        && ((start < a.size() && IsContinuation(pa[start]))
            || (start < b.size() && IsContinuation(pb[start]))))
        --start;
    size_t i = start;
    size_t j = start;
    while (i < a.size() && j < b.size()) {
        uint32_t ka;
        uint32_t kb;
        if ((pa[i] | pb[j]) < 0x80) {
            ka = kAsciiLower[pa[i++]];
            kb = kAsciiLower[pb[j++]];
        } else {
            ka = NextKey(pa, a.size(), i);
            kb = NextKey(pb, b.size(), j);
        }
        if (ka != kb)
            return ka < kb ? -1 : 1;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

bool NameLess(std::string_view a, std::string_view b)
{
    const int byCase = CompareNoCase(a, b);
    if (byCase != 0)
        return byCase < 0;
    return a < b;
}

} // namespace parvane
