#pragma once
// The manual page of parvane-cli: a hand-written frame (name, description, exit statuses, files)
// around a section per command made from the command's own --help text.

#include "clidocs/HelpText.h"

#include <string>
#include <string_view>
#include <vector>

namespace parvane::clidocs {

// Text as roff shows it literally: backslashes and hyphens escaped, and nothing at the start of
// a line read as a request.
std::string RoffText(std::string_view text);
// The same, with the option names it mentions (--fix, -o) in bold.
std::string RoffProse(std::string_view text);

// One command's subsection: its synopsis, then its paragraphs.
std::string CommandSection(const CommandHelp& command);

// The frame with the line kCommandsMark replaced by the sections of the commands, in order.
inline constexpr std::string_view kCommandsMark = ".\\\" The commands, one subsection each";
std::string ManPage(std::string_view frame, const std::vector<CommandHelp>& commands);

} // namespace parvane::clidocs
