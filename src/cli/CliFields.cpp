#include "cli/CliFields.h"

#include "common/Escaping.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace parvane::cli {

namespace {

void AppendHex(std::string& out, unsigned char byte)
{
    static const char digits[] = "0123456789ABCDEF";
    out.append("\\x").append(1, digits[byte >> 4]).append(1, digits[byte & 0xF]);
}

bool IsControl(unsigned char byte)
{
    return byte < 0x20 || byte == 0x7F;
}

// The second byte of a C1 control's UTF-8 form (U+0080 to U+009F is C2 80 to C2 9F).
bool IsC1(std::string_view piece)
{
    return piece.size() == 2 && static_cast<unsigned char>(piece[0]) == 0xC2
        && static_cast<unsigned char>(piece[1]) <= 0x9F;
}

void AppendEscaped(std::string& out, std::string_view text, bool message)
{
    while (!text.empty()) {
        const char c = text.front();
        size_t taken = 1;
        if (message && (c == '\n' || c == '\t' || c == '\\')) {
            out += c;
        } else if (message && c == '\r' && text.size() > 1 && text[1] == '\n') {
            out += '\n';
            taken = 2;
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (const Utf8Piece piece = Utf8PieceAt(text); piece.valid
                   && !IsControl(static_cast<unsigned char>(c))
                   && !IsC1(text.substr(0, piece.length))) {
            out.append(text.substr(0, piece.length));
            taken = piece.length;
        } else {
            taken = piece.length;
            for (size_t i = 0; i < taken; ++i)
                AppendHex(out, static_cast<unsigned char>(text[i]));
        }
        text.remove_prefix(taken);
    }
}

// Whether the text goes out as it stands: printable ASCII without a backslash. Eight bytes at a
// time, the last eight read again where they overlap: a name is mostly plain, and a million rows
// each have one.
bool Plain(std::string_view text)
{
    if (text.size() < 8)
        return std::all_of(text.begin(), text.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte >= 0x20 && byte < 0x7F && c != '\\';
        });
    constexpr uint64_t kEach = 0x0101010101010101ULL;
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    // Whether some byte of the word is zero (exact for the word as a whole).
    const auto anyZero = [](uint64_t word) { return ((word - kEach) & ~word & kHigh) != 0; };
    // A byte of 0x80 and up, below 0x20 (of the bytes below 0x80), 0x7F or a backslash.
    const auto special = [&](uint64_t word) {
        return (word & kHigh) || ((word - kEach * 0x20) & ~word & kHigh)
            || anyZero(word ^ (kEach * 0x7F)) || anyZero(word ^ (kEach * '\\'));
    };
    uint64_t word;
    for (size_t i = 0; i + 8 < text.size(); i += 8) {
        std::memcpy(&word, text.data() + i, 8);
        if (special(word))
            return false;
    }
    std::memcpy(&word, text.data() + text.size() - 8, 8);
    return !special(word);
}

} // namespace

std::string CliField(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    AppendEscaped(out, text, false);
    return out;
}

void AppendCliField(std::string& line, std::string_view text)
{
    if (Plain(text))
        line.append(text);
    else
        AppendEscaped(line, text, false);
}

void WriteCliField(std::ostream& out, std::string_view text)
{
    if (Plain(text))
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    else
        out << CliField(text);
}

std::string CliMessage(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    AppendEscaped(out, text, true);
    return out;
}

} // namespace parvane::cli
