#pragma once
// One field of a line of parvane-cli's output: a tab, newline or backslash inside it is written
// as \t, \n or \\, and a byte that is not part of valid UTF-8 as \xHH, so every record stays
// one line and every field one column.

#include <string>
#include <string_view>

namespace parvane::cli {

std::string CliField(std::string_view text);

} // namespace parvane::cli
