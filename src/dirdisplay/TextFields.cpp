/*
 * Makes the fields of a text line and carries them unharmed through the stylesheet. A value is
 * first made into a field, with quotes if needed, then protected, and FinishText puts in the
 * separators and undoes the protection. Quoting has to come before protecting: a separator that
 * holds a "D" could not be found in a protected value.
 */
#include "dirdisplay/TextFields.h"

#include "common/Escaping.h"
#include "common/Utf8.h"

#include <QChar>
#include <QString>

#include <optional>

namespace parvane {

namespace {

// Windows-1252 at 128 to 159; the five codes it leaves unassigned keep their own number.
constexpr char16_t kWindows1252[32]
    = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Takes codes 0 to 255. Outside 128 to 159 the code is already the Unicode number: 65 gives "A",
// while 128 gives U+20AC through the table.
std::string CharacterOfCode(int code)
{
    const char16_t unicode
        = code >= 128 && code < 160 ? kWindows1252[code - 128] : static_cast<char16_t>(code);
    return ToUtf8(QString(QChar(unicode)));
}

// The whole decimal number after "CHR-" (digits only, nothing before or after them), 0 to 255.
std::optional<int> CodeAfterPrefix(std::string_view rest)
{
    if (rest.empty())
        return std::nullopt;
    int code = 0;
    for (const char c : rest) {
        if (c < '0' || c > '9')
            return std::nullopt;
        code = code * 10 + (c - '0');
        // Tested after each digit, so a long row of digits cannot overflow code. "300" fails at
        // its third digit; "0065" passes as 65.
        if (code > 255)
            return std::nullopt;
    }
    return code;
}

// Both marks must have the same length and the same first byte: FinishText looks for that one
// byte, and the length of this mark is used for either of them.
constexpr std::string_view kEscapeMark = "\xEE\x80\x80"; // U+E000: the next character is itself
constexpr std::string_view kProtectedD = "\xEE\x80\x81"; // U+E001: a "D" of a value

} // namespace

std::string DecodeTextDelimiter(std::string_view stored)
{
    constexpr std::string_view kPrefix = "CHR-";
    if (!stored.starts_with(kPrefix))
        return std::string(stored);
    const std::optional<int> code = CodeAfterPrefix(stored.substr(kPrefix.size()));
    // "CHR-59" gives ";", and "CHR-300" or "CHR-x" gives a tab.
    return code ? CharacterOfCode(*code) : std::string("\t");
}

void AppendTextField(std::string& out, std::string_view value, std::string_view separator)
{
    const size_t start = out.size();
    AppendShownText(out, value, false);
    const std::string_view shown = std::string_view(out).substr(start);
    // The empty text is found in any text, so without the test for it an empty separator would put
    // every field in quotes.
    const bool quoted = shown.find('"') != std::string_view::npos
        || (!separator.empty() && shown.find(separator) != std::string_view::npos);
    if (!quoted)
        return;
    // Built apart from out because shown points into out, which must not change until the loop is
    // done. The value a"b becomes "a""b".
    std::string field = "\"";
    for (const char c : shown) {
        field += c;
        if (c == '"')
            field += '"';
    }
    field += '"';
    out.replace(start, std::string::npos, field);
}

std::string TextField(std::string_view value, std::string_view separator)
{
    std::string field;
    AppendTextField(field, value, separator);
    return field;
}

std::string ProtectFromPlaceholder(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        const std::string_view rest = field.substr(i);
        if (field[i] == 'D') {
            out += kProtectedD;
        } else if (rest.starts_with(kEscapeMark) || rest.starts_with(kProtectedD)) {
            out += kEscapeMark;
            out += rest.substr(0, kEscapeMark.size());
            // Together with the loop's own step this passes the whole three-byte mark.
            i += kEscapeMark.size() - 1;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::string FinishText(std::string_view text, std::string_view separator)
{
    std::string out;
    out.reserve(text.size());
    size_t plainFrom = 0;
    size_t i = 0;
    // Copies the plain text up to i, so it has to run before i is moved past a mark.
    const auto flush = [&] { out.append(text.substr(plainFrom, i - plainFrom)); };
    while (i < text.size()) {
        if (text[i] != 'D' && text[i] != kEscapeMark[0]) {
            ++i;
            continue;
        }
        const std::string_view rest = text.substr(i);
        if (rest.starts_with(kDelimiterPlaceholder)) {
            flush();
            out += separator;
            i += kDelimiterPlaceholder.size();
        } else if (rest.starts_with(kProtectedD)) {
            flush();
            out += 'D';
            i += kProtectedD.size();
        } else if (rest.starts_with(kEscapeMark) && rest.size() >= 2 * kEscapeMark.size()) {
            // Both marks are taken in one step, so an escaped U+E001 is not read as a protected
            // "D" on the next round.
            flush();
            out += rest.substr(kEscapeMark.size(), kEscapeMark.size());
            i += 2 * kEscapeMark.size();
        } else {
            // A "D" or first byte that starts no mark stays part of the plain run, so plainFrom is
            // not moved.
            ++i;
            continue;
        }
        plainFrom = i;
    }
    flush();
    return out;
}

} // namespace parvane
