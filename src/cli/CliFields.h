#pragma once
// What parvane-cli writes of a name or any other text taken from data. A name can hold any byte
// but "/" and NUL, so nothing of it goes out raw where it could split a record or drive the
// terminal (a carriage return, an escape sequence, the C1 controls a terminal also obeys).
//
// A field of a record: a tab, newline or backslash is written as \t, \n or \\; every other
// control character (C0, DEL, and C1 as its two UTF-8 bytes, \xC2\x9B) and every byte that is
// not part of valid UTF-8 as \xHH. So every record stays one line, every field one column, and
// the bytes of the name can be had back exactly.

#include <ostream>
#include <string>
#include <string_view>

namespace parvane::cli {

std::string CliField(std::string_view text);
// The same, appended or written; a text that needs nothing escaped (most do not) is copied as it
// stands.
void AppendCliField(std::string& line, std::string_view text);
void WriteCliField(std::ostream& out, std::string_view text);

// A message for the terminal (an error on standard error, a closing line) that may hold names:
// its own line breaks and tabs stay (a CR LF becomes a line break), everything else as in a
// field but the backslash, which stays as it is.
std::string CliMessage(std::string_view text);

} // namespace parvane::cli
