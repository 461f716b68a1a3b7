#pragma once
// Reading a sub-command's arguments: positional words and "--name VALUE" or "--name=VALUE"
// options, "--" ending the options, "--help"/"-h" asking for the usage text.

#include "cli/CliCommands.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace parvane::cli {

struct ParsedArgs {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> options; // in the order given
    bool help = false;
};

// Splits args by the option names the command knows; returns the usage error, or the empty
// text.
std::string ParseArgs(const Args& args, const std::set<std::string>& names, ParsedArgs& parsed);

} // namespace parvane::cli
