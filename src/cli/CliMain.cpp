/*
 * Turns the program's arguments into one command call. CliMain takes the first argument as the
 * command's name, answers help and version itself, and otherwise finds the name in the table from
 * Commands() and hands the remaining arguments to that entry's function, whose return value
 * becomes the exit status. Usage() is built from the same table, so a name that is accepted is
 * also a name that is shown.
 */
#include "cli/CliCommands.h"

#include "cli/CliFields.h"

#include "Version.h"

#include <QCoreApplication>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace parvane::cli {

namespace {

// A command of the program: its name, what runs it, and the lines of its synopsis under
// "Commands:" (the manual page and the bash completion are made from them, so each option is
// written here as the command takes it).
struct Command {
    std::string_view name;
    int (*run)(const Args& args, std::ostream& out, std::ostream& err);
    // One element per printed line. Usage() adds the indent and the line ends, so the texts carry
    // neither; a command without arguments has no elements.
    std::vector<std::string_view> synopsis;
};

// Every command, in the order the usage lists them.
const std::vector<Command>& Commands()
{
    // Built on the first call and kept from then on, so the references that Usage() and CliMain
    // take stay valid.
    static const std::vector<Command> commands {
        {"compare", RunCompare,
            {"SOURCE TARGET [--flags BITS] [--subfolders 0|1] [--full-path 0|1]",
                "[--exclude-ext TEXT] [--exclude-prefix TEXT] [--content]",
                "[--time-tolerance SECS] [--ignore-hour-shift]",
                "[--fix source|target] [--dry-run] [--report FILE] [--threads N] [--no-history]"}},
        {"replace", RunReplace,
            {"FOLDER [--ext TEXT] [--exclude TEXT] [--subfolders 0|1]",
                "--find PHRASE [--replace TEXT] [--match-case] [--regex] [--whole-word]",
                "[--preserve-case] [--dry-run] [--diff] [--threads N] [--report FILE]",
                "[--no-history]"}},
        {"dirdisplay", RunDirDisplay,
            {"FOLDER --format text|html|xml|json [--folders 0|1] [--subfolders 0|1]",
                "[--files 0|1] [--folder-props KEYS] [--file-props KEYS] [--xml-type 0|1]",
                "[--delimiter TEXT] [--threads N] [-o FILE]"}},
        {"drives", RunDrives, {"[--report FILE]"}},
        {"fonts", RunFonts, {}},
        {"font-sample", RunFontSample,
            {"[--text TEXT] [--size TEXT] [--bold] [--italic] [--underline] [--strike]",
                "[--fonts NAMES] [-o FILE]"}},
        {"rename", RunRename,
            {"FOLDER [--ext LIST] [--other0 TEXT] [--other1 TEXT] --prefix TEXT",
                "[--start TEXT] [--pattern TEXT] [--ext-case upper|lower|keep]",
                "[--order name|natural|taken|modified|size] [--skip NAMES] [--preserve]",
                "[--dry-run] [--threads N] [--no-history]"}},
        {"history", RunHistory, {"[ID]"}},
        {"undo", RunUndo, {"[ID]"}},
    };
    return commands;
}

// The leading newline leaves a blank line after the last command. Backslashes are doubled so that
// the reader sees \t and \n spelled out instead of a real tab or line break.
const char* const kAfterCommands
    = "\n"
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
      "Ctrl+C (SIGINT), SIGTERM or SIGHUP stops compare --fix, replace, rename and undo after\n"
      "the files in hand, closing the history's entry; the exit status is then 128 + the\n"
      "signal's number (130 for Ctrl+C). A second signal ends the program at once. So does a\n"
      "reader of the output that goes away (| head): 141, as SIGPIPE would give.\n"
      "  --help     show this text\n"
      "  --version  show the version\n";

// The usage: each command's synopsis after its name, the lines after the first indented under
// its arguments, at most ten columns in.
std::string Usage()
{
    std::string usage = "Usage: parvane-cli COMMAND [ARGS...]\n\nCommands:\n";
    for (const Command& command : Commands()) {
        usage.append("  ").append(command.name);
        // Two spaces, the name and one more space make size + 3. For "compare" that is 10, so its
        // later lines start right under its first argument; "dirdisplay" would give 13 and is held
        // at 10.
        const std::string indent(std::min<size_t>(command.name.size() + 3, 10), ' ');
        for (size_t i = 0; i < command.synopsis.size(); ++i)
            usage.append(i == 0 ? " " : indent).append(command.synopsis[i]).append("\n");
        // The loop ends each synopsis line itself. With no lines, as for "fonts", the name still
        // needs its line end or the next command would run on behind it.
        if (command.synopsis.empty())
            usage.append("\n");
    }
    return usage + kAfterCommands;
}

} // namespace

int CliMain(int argc, char** argv, std::ostream& out, std::ostream& err)
{
    // Has to live until the command returns, as Qt expects one application object for the whole
    // run. It is made before the arguments are copied because Qt may take options of its own out
    // of argc and argv.
    QCoreApplication app(argc, argv);
    Args args(argv + 1, argv + argc);
    // A missing command is bad usage: the text goes to err with status 2, while help that was
    // asked for goes to out with status 0.
    if (args.empty()) {
        err << Usage();
        return 2;
    }
    // A copy, not a reference: the erase below moves the other arguments down and would leave a
    // reference to the front invalid.
    const std::string command = args.front();
    args.erase(args.begin());
    // Only the first argument is looked at here. In "rename --help" the option is passed on, and
    // the command answers it.
    if (command == "--help" || command == "-h" || command == "help") {
        out << Usage();
        return 0;
    }
    if (command == "--version") {
        out << "parvane-cli " << PARVANE_VERSION_STRING << "\n";
        return 0;
    }
    const std::vector<Command>& commands = Commands();
    // Names must match exactly, case included, so "Rename" is an unknown command.
    const auto found = std::find_if(commands.begin(), commands.end(),
        [&command](const Command& known) { return known.name == command; });
    if (found == commands.end()) {
        err << "parvane-cli: unknown command '" << CliMessage(command) << "'\n\n" << Usage();
        return 2;
    }
    return found->run(args, out, err);
}

} // namespace parvane::cli
