#include "cli/CliArgs.h"

namespace parvane::cli {

std::string ParseArgs(const Args& args, const std::set<std::string>& names, ParsedArgs& parsed)
{
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || !arg.starts_with("--")) {
            if (!optionsEnded && arg == "-h")
                parsed.help = true;
            else
                parsed.positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help") {
            parsed.help = true;
            continue;
        }
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        if (!names.contains(name))
            return "unknown option " + name;
        if (equals != std::string::npos)
            parsed.options.emplace_back(name, arg.substr(equals + 1));
        else if (i + 1 < args.size())
            parsed.options.emplace_back(name, args[++i]);
        else
            return "option " + name + " needs a value";
    }
    return {};
}

} // namespace parvane::cli
