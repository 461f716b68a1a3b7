/*
 * Makes a text fit into one output column by walking it from the front, one character or bad byte
 * at a time. Utf8SequenceLength decides whether the next bytes can be copied as they are; what it
 * rejects is written as hex.
 */
#include "cli/CliFields.h"

namespace parvane::cli {

namespace {

// The length of the valid UTF-8 sequence at the start of text, or 0 when there is none.
size_t Utf8SequenceLength(std::string_view text)
{
    // Plain char may be signed, which would make bytes from 0x80 up negative and break the range
    // tests.
    const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    // These bounds hold for the second byte only; some lead bytes narrow them.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    // The size test comes first, so a cut-off sequence is refused before byte(1) is read.
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

} // namespace

std::string CliField(std::string_view text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const char c = text.front();
        size_t taken = 1;
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\\') {
            // Doubled, so that a real backslash followed by t can't be read back as a tab.
            out += "\\\\";
        } else if (const size_t length = Utf8SequenceLength(text); length > 0) {
            out.append(text.substr(0, length));
            taken = length;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            // A lone 0xE9 gives digits 14 and 9, so \xE9; only that byte is taken.
            out.append("\\x").append(1, digits[byte >> 4]).append(1, digits[byte & 0xF]);
        }
        text.remove_prefix(taken);
    }
    return out;
}

} // namespace parvane::cli
