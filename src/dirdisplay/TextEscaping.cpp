/*
 * Appends text to XML or JSON output, escaping what the format reserves and coping with bytes that
 * are not valid UTF-8, as file names can hold. ASCII is handled by a switch in each public
 * function. Other bytes go to AppendNonAscii, which validates one sequence, writes it and says how
 * far to advance, always by at least one byte.
 */
#include "dirdisplay/TextEscaping.h"

#include <cstdint>
#include <cstdio>

namespace parvane {

namespace {

// The length of the valid UTF-8 sequence at the start of text (2 to 4), or 0; sets code.
size_t Utf8Sequence(std::string_view text, uint32_t& code)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    size_t length = 0;
    // The smallest code that needs this length; a lower result is an overlong form.
    uint32_t least = 0;
    // C0 and C1 could only start overlong forms, and F5 and above would pass U+10FFFF, so neither
    // is accepted as a lead byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    // The length is checked before the loop, so a sequence cut off at the end of the text is not
    // read past it.
    if (text.size() < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        // Each following byte adds six bits: C3 A9 starts at 3 and becomes (3 << 6) | 29 hex,
        // which is U+00E9.
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // Refuses what the byte ranges let through: E0 80 80 gives 0, below 800 hex, and ED A0 80
    // gives the surrogate D800.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// Covers codes up to U+FFFF, in at most three bytes; U+FFFD becomes EF BF BD.
void AppendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void AppendCharRef(std::string& out, uint32_t code, const char* format)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, format, code);
    out += buffer;
}

constexpr uint32_t kReplacement = 0xFFFD;

// Writes the character that starts rest (its first byte is not ASCII) and returns the bytes it
// took: valid UTF-8 as it is, a lone byte as the character of its number in byteFormat, and
// with xmlRules U+FFFE and U+FFFF, which XML cannot hold, as U+FFFD.
size_t AppendNonAscii(
    std::string& out, std::string_view rest, const char* byteFormat, bool xmlRules)
{
    uint32_t code = 0;
    const size_t length = Utf8Sequence(rest, code);
    if (length == 0) {
        AppendCharRef(out, static_cast<unsigned char>(rest.front()), byteFormat);
        return 1;
    }
    if (xmlRules && (code == 0xFFFE || code == 0xFFFF))
        AppendUtf8(out, kReplacement);
    else
        out.append(rest.substr(0, length));
    return length;
}

} // namespace

void AppendXmlEscaped(std::string& out, std::string_view text, bool attribute)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            i += AppendNonAscii(out, text.substr(i), "&#x%X;", true);
            continue;
        }
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += attribute ? "&quot;" : "\"";
            break;
        case '\r':
            // Written as a reference in content too, because an XML parser turns a plain carriage
            // return into a line feed. Line feeds and tabs need this only in attributes, where
            // they would be read as blanks.
            out += "&#13;";
            break;
        case '\n':
            out += attribute ? "&#10;" : "\n";
            break;
        case '\t':
            out += attribute ? "&#9;" : "\t";
            break;
        default:
            // XML 1.0 does not allow the remaining control characters even as references, so they
            // are replaced.
            if (c < 0x20)
                AppendUtf8(out, kReplacement);
            else
                out += static_cast<char>(c);
        }
        ++i;
    }
}

void AppendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            i += AppendNonAscii(out, text.substr(i), "\\u%04X", false);
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (c < 0x20)
                AppendCharRef(out, c, "\\u%04X");
            else
                out += static_cast<char>(c);
        }
        ++i;
    }
    out += '"';
}

} // namespace parvane
