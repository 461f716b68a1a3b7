#pragma once
// What a regular expression's matches must hold, found by reading the pattern: the searches
// of a pattern look for this literal with a fast byte search first, and run the pattern only
// on the lines that hold it.
//
// That is only sound for a pattern whose matches never reach past a line: one that cannot
// match a line end, with no anchor (^ $ \A \z \G) whose meaning the lines would change. The
// reading is cautious: any construct it does not know for certain (an option setting, \s, a
// negated class, a backreference, \K, recursion) gives no literal, and the pattern is then
// searched as a whole.

#include <optional>
#include <string>
#include <string_view>

namespace parvane {

// The longest run of ASCII characters that every match of the pattern holds, when the pattern
// is one whose matches stay within a line; lower-cased when caseless (the run then holds no k
// or s, whose case partners lie beyond ASCII). Nothing when there is none of at least
// minLength characters, or the pattern is not known to stay within a line.
std::optional<std::string> LineBoundLiteral(
    std::string_view pattern, bool caseless, size_t minLength = 2);

} // namespace parvane
