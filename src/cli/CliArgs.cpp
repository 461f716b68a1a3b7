/*
 * Sorts a sub-command's words into positionals, options and the help flag in one pass, and reads
 * thread counts. The first error ends the pass with parsed partly filled, so the returned text has
 * to be looked at before parsed is used.
 */
#include "cli/CliArgs.h"

#include "common/Cores.h"

#include <charconv>

namespace parvane::cli {

std::string ParseArgs(const Args& args, const KnownOptions& known, ParsedArgs& parsed)
{
    bool optionsEnded = false;
    std::set<std::string> given;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
            parsed.positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            parsed.help = true;
            continue;
        }
        // Only long options are split at "=": "--fix=source" gives "--fix" and "source". Without
        // one, npos makes the name the whole word.
        const size_t equals = arg.starts_with("--") ? arg.find('=') : std::string::npos;
        const std::string name = arg.substr(0, equals);
        const auto option = known.find(name);
        if (option == known.end())
            return "unknown option " + name;
        if (!given.insert(name).second)
            return "the option " + name + " is given twice";
        if (option->second == OptionKind::Switch) {
            if (equals != std::string::npos)
                return "option " + name + " takes no value";
            parsed.options.emplace_back(name, std::string());
        } else if (equals != std::string::npos) {
            parsed.options.emplace_back(name, arg.substr(equals + 1));
        } else if (i + 1 < args.size()) {
            // The next word is the value whatever it looks like: "--fix --dry-run" gives --fix the
            // value "--dry-run".
            parsed.options.emplace_back(name, args[++i]);
        } else {
            return "option " + name + " needs a value";
        }
    }
    return {};
}

std::string ParseArgs(const Args& args, const std::set<std::string>& names, ParsedArgs& parsed)
{
    KnownOptions known;
    for (const std::string& name : names)
        known.emplace(name, OptionKind::Value);
    return ParseArgs(args, known, parsed);
}

std::optional<unsigned> ParseThreadCount(const std::string& value)
{
    unsigned count = 0;
    const char* end = value.data() + value.size();
    const auto [at, error] = std::from_chars(value.data(), end, count);
    // from_chars stops at the first character that is no digit, so "8x" fails on the end test; ""
    // and an overflow fail on the error, "0" and "1025" on the range.
    if (error != std::errc() || at != end || count < 1 || count > 1024)
        return std::nullopt;
    return count;
}

unsigned DefaultThreadCount()
{
    return UsableCores();
}

} // namespace parvane::cli
