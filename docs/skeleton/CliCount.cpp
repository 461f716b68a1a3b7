// parvane-cli count: the skeleton tool without its window. In a real tool this file is
// src/cli/CliFoo.cpp, declared in CliCommands.h, with its row in CliMain.cpp's command table
// (the usage under "Commands:" is made from the rows).

#include "cli/CliArgs.h"
#include "cli/CliFields.h"
#include "count/CountRequest.h"

namespace parvane::cli {

int RunCount(const Args& args, std::ostream& out, std::ostream& err)
{
    const char* const usageText = "Usage: parvane-cli count [FOLDER]\n";
    ParsedArgs parsed;
    std::string usage = ParseArgs(args, std::set<std::string> {}, parsed);
    if (usage.empty() && parsed.positional.size() > 1)
        usage = "unexpected argument '" + parsed.positional[1] + "'";
    if (!usage.empty()) {
        err << "parvane-cli count: " << usage << "\n\n" << usageText;
        return 2;
    }
    if (parsed.help) {
        out << usageText;
        return 0;
    }
    CountRequest request = CountRequest::FromSettings(); // what the window would start with
    if (!parsed.positional.empty())
        request.folder = parsed.positional.front();
    if (const CheckResult refusal = request.Check()) {
        err << refusal->text << "\n"; // the window's own message
        return 2;
    }
    const CountResult result = CountEntries(request.folder, {});
    for (const std::string& problem : result.unreadable)
        err << "parvane-cli count: " << problem << "\n";
    out << CliField(CountRequest::ClosingText(result)) << "\n";
    return result.unreadable.empty() ? 0 : 1;
}

} // namespace parvane::cli
