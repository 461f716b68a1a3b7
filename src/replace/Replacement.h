#pragma once
// What takes a match's place: the replacement as typed, or (a regular expression's) a template
// whose $1..$99, ${name}, $0 and $$ are expanded and whose \n and \t are a newline and a tab;
// with Preserve case, given the case of the text it replaces.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace parvane {

// The replacement text in the case of `matched`: all in upper case when the match is, a capital
// first letter when the match has one, else as it is.
std::string InCaseOf(std::string_view matched, std::string_view replacement);

class Replacement {
public:
    // isTemplate: the replacement of a regular expression; numberOf gives the number of a named
    // group (negative when the pattern has none of that name).
    Replacement(std::string_view text, bool isTemplate, bool preserveCase,
        const std::function<int(std::string_view name)>& numberOf = {});

    // The same text for every match: the replacement as typed.
    bool Fixed() const { return fixed_; }
    const std::string& Text() const { return text_; }

    // The first group the template names that the pattern lacks ("$3", "${word}"), or empty.
    std::string MissingGroup(uint32_t groups) const;

    // What replaces the match `groups[0]`..`groups[1]` of subject; groups holds the offsets of
    // `pairs` groups (PCRE2_UNSET for a group that took no part). Valid until the next call.
    std::string_view For(std::string_view subject, const size_t* groups, uint32_t pairs);

private:
    struct Piece {
        std::string literal; // when group < 0
        int group = -1;
        std::string reference; // as written, for messages
    };
    std::string text_;
    bool preserveCase_;
    bool fixed_;
    std::vector<Piece> pieces_;
    std::string expanded_;
    std::string cased_;
};

} // namespace parvane
