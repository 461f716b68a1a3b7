/*
 * Turns the typed starting number into a value and a width, and writes the new names from them.
 * The text is first rewritten in the C locale's form by helpers that each take a piece off its
 * front, and only that plain form is converted to a number. CheckNamingInput tests the same two
 * conditions as AssignNewNames, so with equal arguments, input that passes the check is input that
 * gets used. Nothing is kept between calls.
 */
#include "rename/RenameNaming.h"

#include "common/General.h"
#include "common/Utf8.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace parvane {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Takes token off the front of text when it is there.
bool Take(std::string_view& text, std::string_view token)
{
    // An empty token would count as found in front of any text; an empty minus sign, for one,
    // would make every number negative.
    if (token.empty() || !text.starts_with(token))
        return false;
    text.remove_prefix(token.size());
    return true;
}

// The locale's way of writing the parts of a number, as UTF-8.
struct NumberSigns {
    std::string decimal;
    std::string minus;
    std::string plus;
    std::string exponent;

    explicit NumberSigns(const QLocale& locale)
        : decimal(ToUtf8(locale.decimalPoint()))
        , minus(ToUtf8(locale.negativeSign()))
        , plus(ToUtf8(locale.positiveSign()))
        , exponent(ToUtf8(locale.exponential()))
    { }

    // An optional sign, written as ASCII into plain.
    void TakeSign(std::string_view& text, std::string& plain) const
    {
        // The ASCII signs are accepted next to the locale's own. A plus is taken but not written,
        // because from_chars accepts none in front of a number.
        if (Take(text, "-") || Take(text, minus))
            plain += '-';
        else if (!Take(text, "+"))
            Take(text, plus);
    }
};

// Digits into plain; how many there were.
size_t TakeDigits(std::string_view& text, std::string& plain)
{
    size_t count = 0;
    while (!text.empty() && IsDigit(text.front())) {
        plain += text.front();
        text.remove_prefix(1);
        ++count;
    }
    return count;
}

// The number the text writes, rewritten in the C locale's form; nothing when it is no number.
std::optional<std::string> PlainNumber(std::string_view text, const NumberSigns& signs)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    std::string plain;
    signs.TakeSign(text, plain);
    // Digits on both sides of the separator count together, so "5." and ".5" pass while a lone
    // separator does not.
    size_t digits = TakeDigits(text, plain);
    if (Take(text, signs.decimal)) {
        plain += '.';
        digits += TakeDigits(text, plain);
    }
    if (digits == 0)
        return std::nullopt;
    // Once an exponent mark is taken, digits must follow: "2e3" is 2000, "2e" is refused.
    if (Take(text, "e") || Take(text, "E") || Take(text, signs.exponent)) {
        plain += 'e';
        signs.TakeSign(text, plain);
        if (TakeDigits(text, plain) == 0)
            return std::nullopt;
    }
    // Anything left over refuses the text. Group separators end here: where the decimal sign is a
    // point, "1,000" stops at the comma.
    if (!text.empty())
        return std::nullopt;
    return plain;
}

// Characters of UTF-8 text (bytes that do not continue a character).
int CharacterCount(std::string_view text)
{
    int count = 0;
    // Continuation bytes have the form 10xxxxxx, so a minus sign of three bytes counts as one
    // character.
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}

} // namespace

std::optional<StartNumber> ParseStartNumber(std::string_view text, const QLocale& locale)
{
    const std::optional<std::string> plain = PlainNumber(text, NumberSigns(locale));
    if (!plain)
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(plain->data(), plain->data() + plain->size(), value);
    if (error != std::errc() || end != plain->data() + plain->size())
        return std::nullopt; // out of range for a double
    value = std::nearbyint(value); // the default rounding mode: halves to even
    // Tested after rounding and before the cast: 2147483647.4 is accepted as 2147483647, and a
    // value too large for the integer type never reaches the conversion.
    if (!(value >= std::numeric_limits<int32_t>::min()
            && value <= std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    // The width comes from the text as typed, not the trimmed or plain form: "007" gives 7 and
    // width 3, "2.5" gives 2 and also width 3.
    return StartNumber {static_cast<int64_t>(value), CharacterCount(text)};
}

NamingProblem CheckNamingInput(
    std::string_view prefix, std::string_view startText, const QLocale& locale)
{
    if (prefix.empty())
        return NamingProblem::NoPrefix;
    if (!ParseStartNumber(startText, locale))
        return NamingProblem::NotANumber;
    return NamingProblem::None;
}

std::string FormatSequenceNumber(int64_t n, int width)
{
    // Negated as unsigned, which is defined even for the smallest int64_t, whose positive value
    // does not fit the signed type.
    const uint64_t magnitude
        = n < 0 ? uint64_t {0} - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    // A 64-bit magnitude has at most 20 digits, so to_chars cannot run out of room.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    const int digitCount = static_cast<int>(end - digits);
    // For -7 and width 4 this is 4 - 1 - 1 = 2, giving "-007"; for 12345 and width 3 it is -2, and
    // no zeros are added.
    const int padding = width - digitCount - (n < 0 ? 1 : 0);
    std::string text;
    if (n < 0)
        text += '-';
    if (padding > 0)
        text.append(static_cast<size_t>(padding), '0');
    text.append(digits, end);
    return text;
}

std::optional<RowSpan> AssignNewNames(
    RenameList& list, std::string_view prefix, std::string_view startText, const QLocale& locale)
{
    if (prefix.empty())
        return std::nullopt;
    const std::optional<StartNumber> start = ParseStartNumber(startText, locale);
    if (!start)
        return std::nullopt;
    // The start fits 32 bits but the counter has 64, so numbering can run on past 2147483647.
    int64_t n = start->first;
    std::optional<RowSpan> changed;
    std::string name;
    for (size_t row = 0; row < list.size(); ++row) {
        RenameEntry& entry = list[row];
        // Stays empty for an unticked entry, and the comparison below then clears any name it had.
        name.clear();
        if (entry.Checked) {
            // With prefix "Trip" and start "08", a ticked a.jpg, an unticked b.jpg and a ticked
            // c.png get "Trip08.JPG", no name and "Trip09.PNG".
            name.append(prefix).append(FormatSequenceNumber(n++, start->width));
            const std::string extension = GetFileExtension(entry.OriginalName);
            if (!extension.empty())
                name.append(".").append(extension);
        }
        if (name == entry.NewName)
            continue;
        entry.NewName = name;
        // The first change opens the span and each later one moves its end: changes in rows 2 and
        // 7 give 2 to 7, including unchanged rows between.
        if (!changed)
            changed = RowSpan {row, row};
        changed->last = row;
    }
    return changed;
}

} // namespace parvane
