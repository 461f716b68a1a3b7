#include "replace/PatternLiteral.h"

#include <cstring>
#include <vector>

namespace parvane {

namespace {

constexpr size_t kNone = std::string_view::npos;

bool IsAsciiAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The end of the UTF-8 character that starts at `at`.
size_t CharacterEnd(std::string_view p, size_t at)
{
    size_t end = at + 1;
    while (end < p.size() && (static_cast<unsigned char>(p[end]) & 0xC0) == 0x80)
        ++end;
    return end;
}

// A quantifier at `at` (* + ? {n} {n,} {n,m}, then ? or + for lazy or possessive): its end and
// the fewest repeats it allows. False when there is none.
bool Quantifier(std::string_view p, size_t at, size_t& end, unsigned& fewest)
{
    if (at >= p.size())
        return false;
    const char c = p[at];
    if (c == '*' || c == '?' || c == '+') {
        fewest = c == '+' ? 1 : 0;
        end = at + 1;
    } else if (c == '{') {
        size_t i = at + 1;
        unsigned n = 0;
        const size_t digits = i;
        while (i < p.size() && IsDigit(p[i]) && i - digits < 6)
            n = n * 10 + static_cast<unsigned>(p[i++] - '0');
        if (i == digits)
            return false; // "{,m}" and "{x" are literal text
        if (i < p.size() && p[i] == ',') {
            ++i;
            while (i < p.size() && IsDigit(p[i]))
                ++i;
        }
        if (i >= p.size() || p[i] != '}')
            return false;
        fewest = n;
        end = i + 1;
    } else {
        return false;
    }
    if (end < p.size() && (p[end] == '?' || p[end] == '+'))
        ++end;
    return true;
}

// A Unicode property (after \p): only letters and numbers (general categories and scripts whose
// names begin with L or N), none of which holds a line end. Its end, or kNone.
size_t LetterOrNumberProperty(std::string_view p, size_t at)
{
    if (at >= p.size())
        return kNone;
    if (p[at] != '{')
        return p[at] == 'L' || p[at] == 'N' ? at + 1 : kNone;
    const size_t close = p.find('}', at);
    if (close == kNone || close == at + 1)
        return kNone;
    const char first = p[at + 1];
    return first == 'L' || first == 'l' || first == 'N' || first == 'n' ? close + 1 : kNone;
}

// An escape inside or outside a class that never matches a line end, and is not a character
// of its own: a class (\w \d \h \S \V, \N outside a class) or a control character other than
// the line end. Its end, or kNone.
size_t HarmlessEscape(std::string_view p, size_t at, bool inClass)
{
    const char e = p[at + 1];
    if (std::strchr("wdhSV", e)
        || (!inClass && e == 'N' && (at + 2 >= p.size() || p[at + 2] != '{')))
        return at + 2;
    if (std::strchr("tfaer", e) || (!inClass && (e == 'b' || e == 'B')) || (inClass && e == 'b'))
        return at + 2;
    if (e == 'p')
        return LetterOrNumberProperty(p, at + 2);
    return kNone;
}

// The end of the class that starts at `at` ('['), when it cannot match a line end: not
// negated, and its members, ranges and named classes all without one. Else kNone.
size_t ClassEnd(std::string_view p, size_t at)
{
    size_t i = at + 1;
    if (i < p.size() && p[i] == '^')
        return kNone;
    bool first = true;
    bool endpoint = false; // the member before can begin a range: a character from the space on
    while (i < p.size()) {
        const char c = p[i];
        if (c == ']' && !first)
            return i + 1;
        const bool leading = first;
        first = false;
        if (c == '-' && !leading && !endpoint && i + 1 < p.size() && p[i + 1] != ']')
            return kNone; // a range from an escape (\t-z): not read here
        if (c == '-' && endpoint && i + 1 < p.size() && p[i + 1] != ']') {
            // A range: its other end must be a character from the space on too.
            const char to = p[i + 1];
            if (to == '\\') {
                if (i + 2 >= p.size() || IsAsciiAlnum(p[i + 2]) || p[i + 2] < ' ')
                    return kNone;
                i += 3;
            } else if (static_cast<unsigned char>(to) >= 0x80) {
                i = CharacterEnd(p, i + 1);
            } else if (to >= ' ' && to != '[') {
                i += 2;
            } else {
                return kNone;
            }
            endpoint = false;
            continue;
        }
        if (c == '[' && i + 1 < p.size() && p[i + 1] == ':') {
            const size_t close = p.find(":]", i + 2);
            if (close == kNone)
                return kNone;
            const std::string_view name = p.substr(i + 2, close - i - 2);
            static constexpr const char* kKnown[] = {"alpha", "alnum", "digit", "upper", "lower",
                "word", "punct", "xdigit", "graph", "print", "blank"};
            bool known = false;
            for (const char* k : kKnown)
                known = known || name == k;
            if (!known)
                return kNone;
            i = close + 2;
            endpoint = false;
            continue;
        }
        if (c == '\\') {
            if (i + 1 >= p.size())
                return kNone;
            const char e = p[i + 1];
            if (static_cast<unsigned char>(e) >= 0x80 || (!IsAsciiAlnum(e) && e >= ' ')) {
                i = CharacterEnd(p, i + 1); // an escaped character: itself
                endpoint = true;
                continue;
            }
            const size_t end = HarmlessEscape(p, i, true);
            if (end == kNone)
                return kNone;
            i = end;
            endpoint = false;
            continue;
        }
        if (c == '\n')
            return kNone;
        endpoint = static_cast<unsigned char>(c) >= ' ';
        i = static_cast<unsigned char>(c) >= 0x80 ? CharacterEnd(p, i) : i + 1;
    }
    return kNone;
}

// After "(" at `at`: where a group the reading knows begins its content (a capture, named or
// not, a group without capture, an atomic group, a look-ahead or look-behind, a branch reset),
// or kNone. A comment "(?#...)" gives its end and sets comment.
size_t GroupContent(std::string_view p, size_t at, bool& comment)
{
    comment = false;
    const std::string_view rest = p.substr(at + 1);
    if (rest.empty() || rest[0] == '*')
        return kNone; // a verb
    if (rest[0] != '?')
        return at + 1;
    for (const char* opening : {"?:", "?>", "?=", "?!", "?|", "?<=", "?<!"})
        if (rest.starts_with(opening))
            return at + 1 + std::strlen(opening);
    if (rest.starts_with("?#")) {
        const size_t close = p.find(')', at);
        comment = close != kNone;
        return close == kNone ? kNone : close + 1;
    }
    // A named capture: (?<name>...), (?P<name>...), (?'name'...).
    size_t i = rest.starts_with("?P<")                     ? 3
        : rest.starts_with("?<") || rest.starts_with("?'") ? 2
                                                           : 0;
    if (i == 0)
        return kNone; // options, recursion, conditions, back-references
    const char close = rest[i - 1] == '\'' ? '\'' : '>';
    const size_t nameStart = i;
    while (i < rest.size() && (IsAsciiAlnum(rest[i]) || rest[i] == '_'))
        ++i;
    if (i == nameStart || i >= rest.size() || rest[i] != close)
        return kNone;
    return at + 1 + i + 1;
}

} // namespace

std::optional<std::string> LineBoundLiteral(std::string_view p, bool caseless, size_t minLength)
{
    int depth = 0;
    bool alternation = false; // a | outside every group: no literal is then required
    std::vector<std::string> runs(1);
    const auto endRun = [&runs] {
        if (!runs.back().empty())
            runs.emplace_back();
    };
    size_t i = 0;
    while (i < p.size()) {
        const char c = p[i];
        const auto byte = static_cast<unsigned char>(c);
        bool literal = false; // the atom is the ASCII character c (escaped or not)
        char literalChar = c;
        size_t next = i + 1;
        if (c == '\\') {
            if (i + 1 >= p.size())
                return std::nullopt;
            const char e = p[i + 1];
            if (static_cast<unsigned char>(e) >= 0x80) {
                next = CharacterEnd(p, i + 1);
            } else if (!IsAsciiAlnum(e) && e >= ' ') {
                literal = true; // an escaped punctuation character or space: itself
                literalChar = e;
                next = i + 2;
            } else {
                next = HarmlessEscape(p, i, false);
                if (next == kNone)
                    return std::nullopt;
            }
        } else if (c == '[') {
            next = ClassEnd(p, i);
            if (next == kNone)
                return std::nullopt;
        } else if (c == '(') {
            bool comment = false;
            const size_t content = GroupContent(p, i, comment);
            if (content == kNone)
                return std::nullopt;
            if (!comment) {
                if (depth++ == 0)
                    endRun();
            }
            i = content;
            continue;
        } else if (c == ')') {
            if (--depth < 0)
                return std::nullopt;
        } else if (c == '|') {
            alternation = alternation || depth == 0;
            ++i;
            continue;
        } else if (c == '^' || c == '$' || c == '\n' || c == '*' || c == '+' || c == '?') {
            return std::nullopt; // anchors, a line end, a quantifier with nothing before it
        } else if (byte >= 0x80) {
            next = CharacterEnd(p, i);
        } else {
            literal = c != '.'; // the dot matches anything but a line end
        }
        unsigned fewest = 1;
        size_t after = next;
        const bool repeated = Quantifier(p, next, after, fewest);
        if (repeated) {
            size_t again = after;
            unsigned ignored = 0;
            if (Quantifier(p, after, again, ignored))
                return std::nullopt; // a quantifier of a quantifier: not read here
        }
        if (depth == 0) {
            const char lower = caseless && literalChar >= 'A' && literalChar <= 'Z'
                ? literalChar + 32
                : literalChar;
            // Caseless, k and s also match the Kelvin sign and the long s.
            const bool usable = literal && !(caseless && (lower == 'k' || lower == 's'));
            if (!usable || fewest == 0) {
                endRun();
            } else {
                runs.back() += lower;
                if (repeated) { // the run ends with its last copy; the next begins with it
                    endRun();
                    runs.back() += lower;
                }
            }
        }
        i = after;
    }
    if (depth != 0 || alternation)
        return std::nullopt;
    const std::string* best = &runs.front();
    for (const std::string& run : runs)
        if (run.size() > best->size())
            best = &run;
    if (best->size() < minLength)
        return std::nullopt;
    return *best;
}

} // namespace parvane
