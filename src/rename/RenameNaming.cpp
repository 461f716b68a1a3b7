/*
 * Turns a naming input (pattern, prefix, start number, extension case and locale) into new file
 * names. Prepare parses and checks the input once, and Compose then builds one name per entry from
 * the prepared form. CheckNewNames is a dry run that reports the first problem, while
 * AssignNewNames writes the names into the list; both count through the ticked entries in the same
 * way and so arrive at the same names. Compose fails for an entry whose facts are missing, so the
 * facts that FactsFor asks for have to be read beforehand. Nothing is kept between calls.
 */
#include "rename/RenameNaming.h"

#include "common/TextCase.h"
#include "common/Utf8.h"

#include <QDateTime>
#include <algorithm>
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
    // An empty token never matches. The signs come from the locale, and an empty minus counted as
    // found would make every number negative.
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
        // The ASCII signs are accepted next to the locale's own. A plus is taken off but not
        // written, because std::from_chars does not accept a leading one.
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
    // With "," as the decimal sign, " -1,5e3 " becomes "-1.5e3". Group separators are not
    // understood: with "." as the decimal sign, "1,000" stops at the comma and is no number.
    std::string plain;
    signs.TakeSign(text, plain);
    size_t digits = TakeDigits(text, plain);
    if (Take(text, signs.decimal)) {
        plain += '.';
        digits += TakeDigits(text, plain);
    }
    // Digits on one side of the decimal sign are enough, so ".5" and "5." pass while "." alone
    // does not.
    if (digits == 0)
        return std::nullopt;
    // Once an exponent sign is taken, at least one digit must follow: "5e" is no number.
    if (Take(text, "e") || Take(text, "E") || Take(text, signs.exponent)) {
        plain += 'e';
        signs.TakeSign(text, plain);
        if (TakeDigits(text, plain) == 0)
            return std::nullopt;
    }
    if (!text.empty())
        return std::nullopt;
    return plain;
}

// Characters of UTF-8 text (bytes that do not continue a character).
int CharacterCount(std::string_view text)
{
    int count = 0;
    // Continuation bytes have the top bits 10. "é" is the bytes C3 A9, of which only C3 is
    // counted, so it is one character.
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}

enum class Part : uint8_t { Text, Prefix, Number, Name, Date, Width, Height };

// A piece of the pattern in the order of writing; text stays empty for the kinds that take their
// value from the naming input or the entry.
struct PatternPart {
    Part part = Part::Text;
    std::string text; // Text: the text; Date: the format
};

// A pattern taken apart, or the first thing wrong with it.
struct ParsedPattern {
    std::vector<PatternPart> parts;
    // When this is set, parsing may have stopped early, and parts then holds only the pieces in
    // front of the problem.
    NamingCheck problem;
    bool Uses(Part part) const
    {
        return std::any_of(
            parts.begin(), parts.end(), [&](const PatternPart& p) { return p.part == part; });
    }
};

NamingCheck Problem(NamingProblem problem, std::string detail = {})
{
    NamingCheck check;
    check.problem = problem;
    check.detail = std::move(detail);
    return check;
}

// Where a file name cannot go: "/" (detail "/") or NUL (detail empty); nothing when neither.
std::optional<std::string> ForbiddenIn(std::string_view text)
{
    // A slash is looked for first, so a text with both a slash and a NUL reports the slash.
    if (text.find('/') != std::string_view::npos)
        return "/";
    if (text.find('\0') != std::string_view::npos)
        return std::string();
    return std::nullopt;
}

// Copies text up to each "{" and turns the braces into a part: "{prefix}-{n}" gives Prefix, Text
// "-" and Number. A "}" without a "{" before it is ordinary text. Parsing ends at the first brace
// or token that is wrong.
ParsedPattern ParsePattern(std::string_view pattern)
{
    ParsedPattern parsed;
    // An empty pattern stands for the prefix followed by the number.
    if (pattern.empty()) {
        parsed.parts = {{Part::Prefix, {}}, {Part::Number, {}}};
        return parsed;
    }
    const auto text = [&](std::string_view piece) {
        if (piece.empty())
            return;
        if (parsed.parts.empty() || parsed.parts.back().part != Part::Text)
            parsed.parts.push_back({Part::Text, {}});
        parsed.parts.back().text.append(piece);
    };
    size_t at = 0;
    while (at < pattern.size()) {
        const size_t open = pattern.find('{', at);
        // Without another "{" the count is npos, which takes the rest of the pattern.
        text(pattern.substr(at, open == std::string_view::npos ? open : open - at));
        if (open == std::string_view::npos)
            break;
        const size_t close = pattern.find('}', open);
        if (close == std::string_view::npos) {
            parsed.problem = Problem(NamingProblem::OpenBrace);
            return parsed;
        }
        const std::string_view token = pattern.substr(open + 1, close - open - 1);
        static constexpr std::pair<std::string_view, Part> kTokens[]
            = {{"prefix", Part::Prefix}, {"n", Part::Number}, {"name", Part::Name},
                {"width", Part::Width}, {"height", Part::Height}};
        // Tokens must match exactly, including case: "{N}" is an unknown token.
        const auto known = std::find_if(std::begin(kTokens), std::end(kTokens),
            [&](const auto& entry) { return entry.first == token; });
        if (known != std::end(kTokens)) {
            parsed.parts.push_back({known->second, {}});
        } else if (token.starts_with("date:") && token.size() > 5) {
            // The format is tried on a sample date and the result checked, since what counts is
            // the text that ends up in the name. "yyyy/MM" gives "2001/02" and is refused. A bare
            // "{date:}" fails the size test above and is reported as an unknown token.
            const std::string format(token.substr(5));
            const QString sample
                = QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC).toString(FromUtf8(format));
            if (ForbiddenIn(ToUtf8(sample))) {
                parsed.problem = Problem(
                    NamingProblem::DateSlash, std::string(pattern.substr(open, close - open + 1)));
                return parsed;
            }
            parsed.parts.push_back({Part::Date, format});
        } else {
            parsed.problem = Problem(
                NamingProblem::UnknownToken, std::string(pattern.substr(open, close - open + 1)));
            return parsed;
        }
        at = close + 1;
    }
    // Plain text is checked only after the whole pattern was parsed, so a brace or token problem
    // is reported ahead of a slash in the text.
    for (const PatternPart& part : parsed.parts)
        if (part.part == Part::Text)
            if (const auto forbidden = ForbiddenIn(part.text)) {
                parsed.problem = Problem(NamingProblem::PatternSlash, *forbidden);
                return parsed;
            }
    return parsed;
}

// The naming input checked and made ready for naming many entries.
struct PreparedNaming {
    ParsedPattern pattern;
    StartNumber start;
    ExtensionCase extensionCase = ExtensionCase::Upper;
    // A view of the input's text, which must therefore outlive this struct.
    std::string_view prefix;
};

// Sets check in every case and returns a value only when there is no problem. One problem is
// reported at a time, in this order: missing prefix, bad number, forbidden character in the
// prefix, then the pattern's own. A broken pattern still counts the parts read before the break:
// "{prefix}{" with an empty prefix reports the prefix, not the brace. Prefix and number are
// examined only when the pattern uses them.
std::optional<PreparedNaming> Prepare(const NamingInput& input, NamingCheck& check)
{
    PreparedNaming prepared;
    prepared.pattern = ParsePattern(input.pattern);
    const bool usesPrefix = prepared.pattern.Uses(Part::Prefix);
    const bool usesNumber = prepared.pattern.Uses(Part::Number);
    const std::optional<StartNumber> start = ParseStartNumber(input.startText, input.locale);
    if (usesPrefix && input.prefix.empty())
        check = Problem(NamingProblem::NoPrefix);
    else if (usesNumber && !start)
        check = Problem(NamingProblem::NotANumber);
    else if (const auto forbidden = usesPrefix ? ForbiddenIn(input.prefix) : std::nullopt)
        check = Problem(NamingProblem::PrefixSlash, *forbidden);
    else
        check = prepared.pattern.problem;
    if (check.problem != NamingProblem::None)
        return std::nullopt;
    // The start number can be missing here only when the pattern has no number, so the substitute
    // never shows in a name.
    prepared.start = start.value_or(StartNumber {1, 1});
    prepared.extensionCase = input.extensionCase;
    prepared.prefix = input.prefix;
    return prepared;
}

// The extension of a name without its ".", empty when it has none.
std::string_view ExtensionOf(std::string_view name)
{
    // The last dot decides: "a.tar.gz" gives "gz" and ".hidden" gives "hidden". A name ending in a
    // dot gives an empty extension, like a name without any.
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

// ".extension" in the case chosen, appended to out (nothing for an empty one). ASCII is
// changed in place; other text through the UTF-8 case mapping.
void AppendExtension(std::string& out, std::string_view extension, ExtensionCase extensionCase)
{
    if (extension.empty())
        return;
    out += '.';
    if (extensionCase == ExtensionCase::Keep)
        return void(out.append(extension));
    // The cast matters where char is signed: a byte from 0x80 up would be negative there and pass
    // as ASCII.
    const bool ascii = std::all_of(extension.begin(), extension.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii)
        return void(out.append(extensionCase == ExtensionCase::Lower ? ToLowerUtf8(extension)
                                                                     : ToUpperUtf8(extension)));
    for (const char c : extension) {
        const bool lower = c >= 'a' && c <= 'z';
        const bool upper = c >= 'A' && c <= 'Z';
        if (extensionCase == ExtensionCase::Upper && lower)
            out += static_cast<char>(c - 'a' + 'A');
        else if (extensionCase == ExtensionCase::Lower && upper)
            out += static_cast<char>(c - 'A' + 'a');
        else
            out += c;
    }
}

// The new name of an entry with the number n into `name`; false when the entry lacks a fact the
// name needs (then `missing` says which).
bool Compose(const PreparedNaming& naming, const RenameEntry& entry, int64_t n, std::string& name,
    NamingProblem* missing = nullptr)
{
    // name is a buffer the callers reuse from entry to entry. When this function returns false, it
    // holds the parts added so far, so the caller must not use it.
    name.clear();
    const std::string_view extension = ExtensionOf(entry.OriginalName);
    for (const PatternPart& part : naming.pattern.parts) {
        switch (part.part) {
        case Part::Text:
            name.append(part.text);
            break;
        case Part::Prefix:
            name.append(naming.prefix);
            break;
        case Part::Number:
            AppendSequenceNumber(name, n, naming.start.width);
            break;
        case Part::Name:
            // The name without its extension and dot: "photo.jpg" has 9 characters, and 9 - 3 - 1
            // leaves "photo". A name with an empty extension is used whole, including a dot at its
            // end.
            name.append(extension.empty()
                    ? std::string_view(entry.OriginalName)
                    : std::string_view(entry.OriginalName)
                          .substr(0, entry.OriginalName.size() - extension.size() - 1));
            break;
        case Part::Date:
            if (!(entry.facts.read & kNeedTaken) || entry.facts.takenFrom == TakenFrom::Unknown) {
                if (missing)
                    *missing = NamingProblem::NoDate;
                return false;
            }
            name.append(ToUtf8(QDateTime::fromMSecsSinceEpoch(entry.facts.takenMs, Qt::UTC)
                                   .toString(FromUtf8(part.text))));
            break;
        case Part::Width:
        case Part::Height:
            // Both sizes must be known even when the pattern uses only one of them.
            if (entry.facts.width <= 0 || entry.facts.height <= 0) {
                if (missing)
                    *missing = NamingProblem::NoDimensions;
                return false;
            }
            name.append(
                std::to_string(part.part == Part::Width ? entry.facts.width : entry.facts.height));
            break;
        }
    }
    // The original extension is added to every name, so a pattern does not have to mention it.
    AppendExtension(name, extension, naming.extensionCase);
    return true;
}

// Naming by the prefix and the number alone, the extension in upper case.
NamingInput PrefixAndNumber(
    std::string_view prefix, std::string_view startText, const QLocale& locale)
{
    NamingInput input;
    input.prefix = prefix;
    input.startText = startText;
    input.locale = locale;
    return input;
}

} // namespace

std::string_view ExtensionCaseWord(ExtensionCase extensionCase)
{
    // Upper leaves the switch and shares the final return, which also answers for a value outside
    // the enum.
    switch (extensionCase) {
    case ExtensionCase::Lower:
        return "lower";
    case ExtensionCase::Keep:
        return "keep";
    case ExtensionCase::Upper:
        break;
    }
    return "upper";
}

std::optional<ExtensionCase> ExtensionCaseFromWord(std::string_view word)
{
    // Tries the word of each case, so reading and writing cannot drift apart. The match is exact,
    // and a new case has to be added to this list as well as to ExtensionCaseWord.
    for (const ExtensionCase c : {ExtensionCase::Upper, ExtensionCase::Lower, ExtensionCase::Keep})
        if (word == ExtensionCaseWord(c))
            return c;
    return std::nullopt;
}

// The typed text gives both the first number and the width of all numbers: "007" gives 7 with
// width 3, so the names count 007, 008. The width covers every character typed, including signs
// and blanks. "2.5" is rounded to 2 and, with width 3, is written as "002".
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
    // Checked ahead of the cast, because converting a double that does not fit is undefined. The
    // start is held to 32 bits but counted in 64, so counting on past 2147483647 does not
    // overflow.
    if (!(value >= std::numeric_limits<int32_t>::min()
            && value <= std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return StartNumber {static_cast<int64_t>(value), CharacterCount(text)};
}

NamingCheck CheckNamingInput(const NamingInput& input)
{
    NamingCheck check;
    Prepare(input, check);
    return check;
}

NamingProblem CheckNamingInput(
    std::string_view prefix, std::string_view startText, const QLocale& locale)
{
    // Only a missing prefix and a bad number are passed on. Other problems, such as a slash in the
    // prefix, come back as None here; the overload above reports them.
    const NamingProblem problem
        = CheckNamingInput(PrefixAndNumber(prefix, startText, locale)).problem;
    return problem == NamingProblem::NoPrefix || problem == NamingProblem::NotANumber
        ? problem
        : NamingProblem::None;
}

// Composes the name of each ticked entry without storing it and stops at the first failure, with
// the entry's original name or the name that is too long as the detail.
NamingCheck CheckNewNames(const RenameList& list, const NamingInput& input, size_t maxNameLength)
{
    NamingCheck check;
    const std::optional<PreparedNaming> naming = Prepare(input, check);
    if (!naming)
        return check;
    int64_t n = naming->start.first;
    std::string name;
    for (const RenameEntry& entry : list) {
        if (!entry.Checked)
            continue;
        NamingProblem missing = NamingProblem::None;
        if (!Compose(*naming, entry, n++, name, &missing))
            return Problem(missing, entry.OriginalName);
        // The length is counted in bytes, not in characters, so accented letters in UTF-8 use up
        // more of the limit.
        if (name.size() > maxNameLength) {
            check = Problem(NamingProblem::TooLong, name);
            check.most = maxNameLength;
            return check;
        }
        // Stays set once a single name starts with a dot. It is a remark and not a problem, so the
        // loop goes on.
        check.hidden = check.hidden || name.starts_with('.');
    }
    return check;
}

uint8_t FactsFor(const NamingInput& input)
{
    // A pattern with a problem still yields the needs of the parts in front of it. Width and
    // height share one need, as Compose asks for both together.
    const ParsedPattern pattern = ParsePattern(input.pattern);
    uint8_t needs = kNeedNothing;
    if (pattern.Uses(Part::Date))
        needs |= kNeedTaken;
    if (pattern.Uses(Part::Width) || pattern.Uses(Part::Height))
        needs |= kNeedDimensions;
    return needs;
}

void AppendSequenceNumber(std::string& out, int64_t n, int width)
{
    // Negating in unsigned arithmetic also works for the smallest int64_t, whose positive value
    // does not fit the signed type. The largest uint64_t has 20 digits, so the buffer is big
    // enough.
    const uint64_t magnitude
        = n < 0 ? uint64_t {0} - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    const int digitCount = static_cast<int>(end - digits);
    // The minus sign counts towards the width: -5 with width 3 gets one zero and becomes "-05". A
    // number longer than the width makes this negative and is written in full, so 1000 with width
    // 3 stays "1000".
    const int padding = width - digitCount - (n < 0 ? 1 : 0);
    if (n < 0)
        out += '-';
    if (padding > 0)
        out.append(static_cast<size_t>(padding), '0');
    out.append(digits, end);
}

std::string FormatSequenceNumber(int64_t n, int width)
{
    std::string text;
    AppendSequenceNumber(text, n, width);
    return text;
}

std::optional<RowSpan> AssignNewNames(RenameList& list, const NamingInput& input)
{
    NamingCheck check;
    const std::optional<PreparedNaming> naming = Prepare(input, check);
    // With input that is not valid, the list keeps the names it has.
    if (!naming)
        return std::nullopt;
    int64_t n = naming->start.first;
    std::optional<RowSpan> changed;
    std::string name;
    for (size_t row = 0; row < list.size(); ++row) {
        RenameEntry& entry = list[row];
        name.clear();
        // The number advances for each ticked entry, even one that lacks a fact and ends up
        // without a name, so the numbers after it match those of CheckNewNames. An unticked entry
        // uses no number and loses its new name. The second clear removes what Compose had already
        // written before it failed.
        if (entry.Checked && !Compose(*naming, entry, n++, name))
            name.clear();
        // Skipping equal names keeps the reported range small: ticking a late row leaves the rows
        // above it out of it.
        if (name == entry.NewName)
            continue;
        entry.NewName = name;
        if (!changed)
            changed = RowSpan {row, row};
        // The span runs from the first to the last changed row and may include unchanged ones:
        // changes in rows 2 and 7 give 2 to 7.
        changed->last = row;
    }
    return changed;
}

std::optional<RowSpan> AssignNewNames(
    RenameList& list, std::string_view prefix, std::string_view startText, const QLocale& locale)
{
    return AssignNewNames(list, PrefixAndNumber(prefix, startText, locale));
}

} // namespace parvane
