#pragma once
// Writing data texts (file names, paths, dates) into XML and JSON. Names on Linux are bytes:
// valid UTF-8 is written as it is, a byte that is not part of valid UTF-8 as the character of
// the same number (U+0080 to U+00FF), and a character that XML cannot hold at all (a control
// character other than tab, newline and carriage return) as U+FFFD, so the output always parses.

#include <string>
#include <string_view>

namespace parvane {

// Escapes & < > (and in an attribute value also ", tab, newline and carriage return).
void AppendXmlEscaped(std::string& out, std::string_view text, bool attribute);

// A JSON string, quotes included.
void AppendJsonString(std::string& out, std::string_view text);

} // namespace parvane
