#pragma once
// Case handling of UTF-8 text: the simple one-to-one lower-case mapping per character, ASCII
// and beyond. Bytes that are not valid UTF-8 are kept and compared exactly.

#include <string>
#include <string_view>

namespace parvane {

// Lower-cases every character of UTF-8 text; invalid bytes pass through unchanged.
std::string ToLowerUtf8(std::string_view text);

// Upper-cases every character of UTF-8 text; invalid bytes pass through unchanged.
std::string ToUpperUtf8(std::string_view text);

// Compares two texts without regard to case (character by character, lower-cased);
// returns <0, 0 or >0. Texts equal but for case compare equal. A byte that is not UTF-8
// compares by its value, after every character, and never equals one.
int CompareNoCase(std::string_view a, std::string_view b);

// The fixed listing order: CompareNoCase, ties broken byte-wise. A strict weak order.
bool NameLess(std::string_view a, std::string_view b);

} // namespace parvane
