/*
 * Rewrites text from data into valid UTF-8 fit for one output format. Each format is a table,
 * built at compile time, that says what an ASCII character becomes; one shared loop, Append,
 * applies the table and leaves everything above ASCII to the UTF-8 decoder. The public functions
 * differ mainly in the table they pick, so the rule for ill-formed bytes and control characters is
 * the same in all of them.
 */
#include "common/Escaping.h"

#include <array>

namespace parvane {

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// What each ASCII character becomes in one format; null: itself.
using AsciiTable = std::array<const char*, 128>;

// The base of the other tables: C0 controls and DEL are replaced, and the rest stays null. The
// markup and JSON tables start from the whitespace-keeping form and then override single entries.
constexpr AsciiTable ShownTable(bool keepWhitespace)
{
    AsciiTable table {};
    for (int c = 0; c < 0x20; ++c)
        table[c] = kReplacement;
    table[0x7F] = kReplacement;
    if (keepWhitespace)
        table['\t'] = table['\n'] = table['\r'] = nullptr;
    return table;
}

constexpr AsciiTable MarkupTable(Markup markup)
{
    AsciiTable table = ShownTable(true);
    table['&'] = "&amp;";
    table['<'] = "&lt;";
    table['>'] = "&gt;";
    if (markup == Markup::Html || markup == Markup::XmlAttribute)
        table['"'] = "&quot;";
    // XML parsers turn a raw carriage return into a line feed, so only a reference brings it back
    // unchanged.
    if (markup == Markup::XmlContent || markup == Markup::XmlAttribute)
        table['\r'] = "&#13;";
    if (markup == Markup::XmlAttribute) {
        table['\t'] = "&#9;";
        table['\n'] = "&#10;";
    }
    return table;
}

constexpr AsciiTable JsonTable()
{
    AsciiTable table = ShownTable(true);
    table['"'] = "\\\"";
    table['\\'] = "\\\\";
    table['\t'] = "\\t";
    table['\n'] = "\\n";
    table['\r'] = "\\r";
    return table;
}

constexpr AsciiTable kShown = ShownTable(true);
constexpr AsciiTable kShownOnOneLine = ShownTable(false);
// AppendEscaped indexes this array with the enum's value, so the order must stay that of Markup's
// enumerators.
constexpr AsciiTable kMarkup[] = {MarkupTable(Markup::Html), MarkupTable(Markup::HtmlContent),
    MarkupTable(Markup::XmlContent), MarkupTable(Markup::XmlAttribute)};
constexpr AsciiTable kJson = JsonTable();

// A well-formed character the rule replaces all the same: a C1 control, U+FFFE or U+FFFF.
bool IsReplacedCharacter(std::string_view text, size_t i, size_t length)
{
    // C1 is U+0080 to U+009F, written C2 80 to C2 9F; C2 A0, the no-break space, is kept. U+FFFE
    // and U+FFFF are EF BF BE and EF BF BF. The caller has already found the sequence well formed,
    // so the bytes read here exist.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    if (length == 2)
        return byte(0) == 0xC2 && byte(1) < 0xA0;
    return length == 3 && byte(0) == 0xEF && byte(1) == 0xBF && byte(2) >= 0xBE;
}

// Copies unchanged stretches in one go and breaks them only where something is replaced. With the
// Html table "a<b" appends "a" and "&lt;" at i = 1, sets plainFrom to 2, and the last append adds
// "b".
void Append(std::string& out, std::string_view text, const AsciiTable& table)
{
    const char* data = text.data();
    const size_t size = text.size();
    size_t plainFrom = 0; // the bytes since here are copied as they are
    size_t i = 0;
    while (i < size) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (c < 0x80) {
            if (const char* written = table[c]) {
                out.append(data + plainFrom, i - plainFrom);
                out += written;
                plainFrom = i + 1;
            }
            ++i;
            continue;
        }
        const Utf8Piece sequence = Utf8PieceAt(text.substr(i));
        if (sequence.valid && !IsReplacedCharacter(text, i, sequence.length)) {
            i += sequence.length;
            continue;
        }
        out.append(data + plainFrom, i - plainFrom);
        out += kReplacement;
        // Skips the whole piece, so one U+FFFD stands for all its bytes.
        i += sequence.length;
        plainFrom = i;
    }
    out.append(data + plainFrom, size - plainFrom);
}

} // namespace

// The lead byte decides how many bytes follow and narrows the range of the second one; later bytes
// may be 80 to BF. The text must not be empty, since its first byte is read unchecked.
Utf8Piece Utf8PieceAt(std::string_view text)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(0);
    size_t following = 0;
    unsigned char low = 0x80; // the range of the second byte
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        return {1, true};
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        following = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        following = 2;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        following = 3;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        // A stray continuation byte, C0 or C1 (only overlong forms), or F5 and above: no sequence
        // starts with these, so the byte is a piece by itself.
        return {1, false};
    }
    // An ill-formed piece ends before the first byte that does not fit, and that byte is then read
    // afresh. E2 82 at the end of the text gives length 2; E2 41 gives length 1 and keeps the "A";
    // the surrogate ED A0 80 gives three pieces of length 1.
    for (size_t k = 1; k <= following; ++k) {
        if (k >= text.size())
            return {k, false};
        const unsigned char b = byte(k);
        if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF))
            return {k, false};
    }
    return {following + 1, true};
}

void AppendShownText(std::string& out, std::string_view text, bool keepWhitespace)
{
    Append(out, text, keepWhitespace ? kShown : kShownOnOneLine);
}

std::string ShownText(std::string_view text, bool keepWhitespace)
{
    std::string out;
    out.reserve(text.size());
    AppendShownText(out, text, keepWhitespace);
    return out;
}

void AppendEscaped(std::string& out, std::string_view text, Markup markup)
{
    Append(out, text, kMarkup[static_cast<int>(markup)]);
}

std::string EscapeHtml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    AppendEscaped(out, text, Markup::Html);
    return out;
}

void AppendJsonString(std::string& out, std::string_view text)
{
    // The quotes are added around the escaped text, so the caller must not add its own.
    out += '"';
    Append(out, text, kJson);
    out += '"';
}

} // namespace parvane
