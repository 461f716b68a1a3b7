#pragma once
// The sub-commands of parvane-cli. Each is a function `RunFoo` in its own file (src/cli/CliFoo.cpp,
// built as it is found there), declared below, and one row of the command table in CliMain.cpp:
// its name, its function and its synopsis, from which the usage, the manual page and the bash
// completion are made. It takes the arguments after its name and returns the exit status: 0
// done; 1 done, but something was flagged or failed; 2 refused (bad usage, or the window's own
// check message, printed to err exactly as the window shows it).

#include <ostream>
#include <string>
#include <vector>

namespace parvane::cli {

using Args = std::vector<std::string>;

// The commands, each in its file (CliCompare.cpp ...) and in CliMain.cpp's table.
int RunCompare(const Args& args, std::ostream& out, std::ostream& err);
int RunReplace(const Args& args, std::ostream& out, std::ostream& err);
int RunDirDisplay(const Args& args, std::ostream& out, std::ostream& err);
int RunDrives(const Args& args, std::ostream& out, std::ostream& err);
int RunFonts(const Args& args, std::ostream& out, std::ostream& err);
int RunFontSample(const Args& args, std::ostream& out, std::ostream& err);
int RunRename(const Args& args, std::ostream& out, std::ostream& err);
int RunHistory(const Args& args, std::ostream& out, std::ostream& err);
int RunUndo(const Args& args, std::ostream& out, std::ostream& err);

// The whole program: parvane-cli COMMAND ARGS..., --help, --version.
int CliMain(int argc, char** argv, std::ostream& out, std::ostream& err);

} // namespace parvane::cli
