#pragma once
// Reading a sub-command's arguments: positional words, "--name VALUE" or "--name=VALUE" options,
// switches without a value ("--bold"), short forms the command names ("-o FILE"), "--" ending
// the options, "--help"/"-h" asking for the usage text. An argument beginning with "-" that the
// command does not know is refused as an unknown option, never taken for a folder; an option
// given twice is refused too (which of two values was meant is a guess).

#include "cli/CliCommands.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace parvane::cli {

enum class OptionKind { Value, Switch };
using KnownOptions = std::map<std::string, OptionKind>; // "--name" or "-o" and its kind

struct ParsedArgs {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> options; // in the order given; "" for switches
    bool help = false;
};

// Splits args by the options the command knows; returns the usage error, or the empty text.
std::string ParseArgs(const Args& args, const KnownOptions& known, ParsedArgs& parsed);
// The same where every option takes a value.
std::string ParseArgs(const Args& args, const std::set<std::string>& names, ParsedArgs& parsed);

// --threads N: a whole number from 1 to 1024; nothing for anything else.
std::optional<unsigned> ParseThreadCount(const std::string& value);
// Without --threads: the number of cores.
unsigned DefaultThreadCount();

} // namespace parvane::cli
