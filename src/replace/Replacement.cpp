/*
 * Turns the text typed as a replacement into what goes in place of a match. The constructor cuts a
 * template into pieces, either literal text or a group number, and marks the replacement fixed
 * when the match cannot influence it. For joins the pieces with the match's groups and, with
 * preserve case on, passes the result through InCaseOf. It writes into buffers the object keeps,
 * so one object must not serve two threads at once.
 */
#include "replace/Replacement.h"

#include "common/TextCase.h"

#include <cctype>

namespace parvane {

namespace {

constexpr size_t kUnset = ~size_t {0}; // PCRE2_UNSET

// The length of the UTF-8 character at the start of text (1 for a byte that is not one).
size_t FirstCharacterLength(std::string_view text)
{
    // With 0, InCaseOf takes an empty first character from an empty match or replacement.
    if (text.empty())
        return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    const size_t length = lead < 0x80 ? 1
        : lead >= 0xF0                ? 4
        : lead >= 0xE0                ? 3
        : lead >= 0xC0                ? 2
                                      : 1;
    // A sequence that is cut short or has a wrong continuation byte counts as one byte, so a cut
    // never runs past the text.
    if (length > text.size())
        return 1;
    for (size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return 1;
    return length;
}

bool HasCase(std::string_view text)
{
    // Text that reads the same in both cases, such as "123", has no case. Without this test such a
    // match would turn the replacement to capitals.
    return ToLowerUtf8(text) != ToUpperUtf8(text);
}

} // namespace

std::string InCaseOf(std::string_view matched, std::string_view replacement)
{
    // A match of one capital, such as "F", is all upper case too, so "bar" becomes "BAR". "Foo"
    // goes on to the first-letter rule and gives "Bar".
    if (HasCase(matched) && ToUpperUtf8(matched) == matched)
        return ToUpperUtf8(replacement);
    const std::string_view first = matched.substr(0, FirstCharacterLength(matched));
    if (HasCase(first) && ToUpperUtf8(first) == first) {
        const size_t length = FirstCharacterLength(replacement);
        return ToUpperUtf8(replacement.substr(0, length)) + std::string(replacement.substr(length));
    }
    return std::string(replacement);
}

Replacement::Replacement(std::string_view text, bool isTemplate, bool preserveCase,
    const std::function<int(std::string_view name)>& numberOf)
    : text_(text)
    , preserveCase_(preserveCase)
{
    if (!isTemplate) {
        fixed_ = !preserveCase;
        return;
    }
    const auto literal = [this](std::string_view part) {
        // Adjacent literal text joins one piece, so a template without groups ends as a single
        // piece; the fixed_ test below relies on that.
        if (pieces_.empty() || pieces_.back().group >= 0)
            pieces_.emplace_back();
        pieces_.back().literal.append(part);
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c == '\\' && (next == 'n' || next == 't' || next == '\\')) {
            literal(next == 'n' ? "\n" : next == 't' ? "\t" : "\\");
            ++i;
        } else if (c == '$' && next == '$') {
            literal("$");
            ++i;
        } else if (c == '$' && std::isdigit(static_cast<unsigned char>(next))) {
            // At most two digits are taken: "$123" is group 12 followed by the literal "3".
            size_t end = i + 2;
            if (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
                ++end;
            Piece piece;
            piece.group = std::stoi(std::string(text.substr(i + 1, end - i - 1)));
            piece.reference = std::string(text.substr(i, end - i));
            pieces_.push_back(std::move(piece));
            i = end - 1;
        } else if (c == '$' && next == '{' && text.find('}', i + 2) != std::string_view::npos) {
            const size_t close = text.find('}', i + 2);
            const std::string_view name = text.substr(i + 2, close - i - 2);
            Piece piece;
            piece.reference = std::string(text.substr(i, close + 1 - i));
            const bool digits
                = !name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos;
            // Longer numbers are not converted, which keeps std::stoi from overflowing; they get
            // 1000, even "${007}".
            if (digits)
                piece.group = name.size() <= 2 ? std::stoi(std::string(name)) : 1000;
            else
                piece.group = numberOf ? numberOf(name) : -1;
            if (piece.group < 0)
                piece.group = 1000; // named nothing: MissingGroup says so
            pieces_.push_back(std::move(piece));
            i = close;
        } else {
            literal(text.substr(i, 1));
        }
    }
    fixed_
        = !preserveCase && (pieces_.empty() || (pieces_.size() == 1 && pieces_.front().group < 0));
    // Text and For hand out text_ directly, so it must hold the resolved text: "a$$b" becomes
    // "a$b".
    if (fixed_)
        text_ = pieces_.empty() ? std::string() : pieces_.front().literal;
}

std::string Replacement::MissingGroup(uint32_t groups) const
{
    for (const Piece& piece : pieces_)
        if (piece.group > static_cast<int>(groups))
            return piece.reference;
    return {};
}

std::string_view Replacement::For(std::string_view subject, const size_t* groups, uint32_t pairs)
{
    if (fixed_)
        return text_;
    std::string_view result = text_;
    // No pieces but some text means the replacement is not a template and is used as typed.
    if (!pieces_.empty() || text_.empty()) {
        expanded_.clear();
        for (const Piece& piece : pieces_) {
            if (piece.group < 0) {
                expanded_.append(piece.literal);
                continue;
            }
            const auto g = static_cast<uint32_t>(piece.group);
            if (g >= pairs || groups[2 * g] == kUnset)
                continue;
            expanded_.append(subject.substr(groups[2 * g], groups[2 * g + 1] - groups[2 * g]));
        }
        result = expanded_;
    }
    if (!preserveCase_)
        return result;
    cased_ = InCaseOf(subject.substr(groups[0], groups[1] - groups[0]), result);
    return cased_;
}

} // namespace parvane
