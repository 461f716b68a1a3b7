#pragma once
// The bash completion of parvane-cli, made from the commands' synopses: the commands, each
// command's options, folders where a synopsis asks for a folder, files for a file, and the
// words of a choice such as "source|target".

#include "clidocs/HelpText.h"

#include <string>
#include <vector>

namespace parvane::clidocs {

std::string BashCompletion(const std::vector<CommandHelp>& commands);

} // namespace parvane::clidocs
