#include "cli/CliCommands.h"

#include "cli/CliFields.h"

#include "Version.h"

#include <QCoreApplication>
#include <functional>
#include <map>

namespace parvane::cli {

namespace {

const char* const kUsage
    = "Usage: parvane-cli COMMAND [ARGS...]\n"
      "\n"
      "Commands:\n"
      "  compare SOURCE TARGET [--flags BITS] [--subfolders 0|1] [--full-path 0|1]\n"
      "          [--exclude-ext TEXT] [--exclude-prefix TEXT] [--content]\n"
      "          [--time-tolerance SECS] [--ignore-hour-shift]\n"
      "          [--fix source|target] [--dry-run] [--report FILE] [--threads N] [--no-history]\n"
      "  replace FOLDER [--ext TEXT] [--exclude TEXT] [--subfolders 0|1]\n"
      "          --find PHRASE [--replace TEXT] [--match-case] [--regex] [--whole-word]\n"
      "          [--preserve-case] [--dry-run] [--diff] [--threads N] [--report FILE]\n"
      "          [--no-history]\n"
      "  dirdisplay FOLDER --format text|html|xml|json [--folders 0|1] [--subfolders 0|1]\n"
      "          [--files 0|1] [--folder-props KEYS] [--file-props KEYS] [--xml-type 0|1]\n"
      "          [--delimiter TEXT] [--threads N] [-o FILE]\n"
      "  drives [--report FILE]\n"
      "  fonts\n"
      "  font-sample [--text TEXT] [--size TEXT] [--bold] [--italic] [--underline] [--strike]\n"
      "          [--fonts NAMES] [-o FILE]\n"
      "  rename FOLDER [--ext LIST] [--other0 TEXT] [--other1 TEXT] --prefix TEXT\n"
      "         [--start TEXT] [--pattern TEXT] [--ext-case upper|lower|keep]\n"
      "         [--order name|natural|taken|modified|size] [--skip NAMES] [--preserve]\n"
      "         [--dry-run] [--threads N] [--no-history]\n"
      "  history [ID]\n"
      "  undo [ID]\n"
      "\n"
      "compare --fix, replace --replace and rename keep a history of what they change, which\n"
      "undo puts back; --no-history runs them without one (nothing can then be undone).\n"
      "Options not given take the values the tool's window would start with.\n"
      "Output is UTF-8, one record a line, fields separated by a tab; a tab, newline or\n"
      "backslash inside a field is written as \\t, \\n or \\\\, every other control character\n"
      "(C1 ones as their two bytes) and byte that is not UTF-8 as \\xHH. Messages on standard\n"
      "error write control characters in names as \\xHH too.\n"
      "--threads N (default: the cores the program may run on) gives the same output for any N.\n"
      "Exit status: 0 done; 1 done, but a difference was flagged or an operation failed;\n"
      "2 refused (bad usage or a failed input check).\n"
      "  --help     show this text\n"
      "  --version  show the version\n";

} // namespace

int CliMain(int argc, char** argv, std::ostream& out, std::ostream& err)
{
    QCoreApplication app(argc, argv);
    Args args(argv + 1, argv + argc);
    if (args.empty()) {
        err << kUsage;
        return 2;
    }
    const std::string command = args.front();
    args.erase(args.begin());
    if (command == "--help" || command == "-h" || command == "help") {
        out << kUsage;
        return 0;
    }
    if (command == "--version") {
        out << "parvane-cli " << PARVANE_VERSION_STRING << "\n";
        return 0;
    }
    const std::map<std::string, std::function<int(const Args&, std::ostream&, std::ostream&)>>
        commands = {{"compare", RunCompare}, {"replace", RunReplace}, {"dirdisplay", RunDirDisplay},
            {"drives", RunDrives}, {"fonts", RunFonts}, {"font-sample", RunFontSample},
            {"rename", RunRename}, {"history", RunHistory}, {"undo", RunUndo}};
    const auto found = commands.find(command);
    if (found == commands.end()) {
        err << "parvane-cli: unknown command '" << CliMessage(command) << "'\n\n" << kUsage;
        return 2;
    }
    return found->second(args, out, err);
}

} // namespace parvane::cli
