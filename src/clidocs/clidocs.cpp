// Makes parvane-cli's manual page and bash completion from the help texts of the built program:
//   parvane-clidocs PARVANE_CLI MAN_FRAME MAN_OUT COMPLETION_OUT
// MAN_FRAME is the hand-written page with the line that stands for the commands.

#include "clidocs/BashCompletion.h"
#include "clidocs/HelpText.h"
#include "clidocs/ManPage.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. It is handed to posix_spawn so the child runs with
// the same environment as this process.
extern char** environ;

namespace {

// What the program printed on standard output, or nothing when it could not run or failed.
std::optional<std::string> Output(const std::vector<std::string>& command)
{
    // The child writes into pipeEnds[1] and this process reads from pipeEnds[0].
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in the order they are added: standard output becomes the pipe's
    // write end, then the read end, which only the parent uses, is closed. Standard error is left
    // alone, so the child's own messages still reach the terminal.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<char*> argv;
    // posix_spawn wants char* but does not change the words. The pointers borrow from command,
    // which outlives the call, and the list must end with a null.
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    // The first word is taken as a path, with no search of PATH. A failure comes back as the
    // return value, not in errno, hence strerror(spawned) below.
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Must happen before the reading loop: while this process holds a write end open, read would
    // never report the end and the loop would hang.
    close(pipeEnds[1]);
    std::string text;
    if (spawned == 0) {
        char buffer[4096];
        // The pipe is emptied before waitpid. The other way round, a child with more output than
        // the pipe holds would block on writing while the parent waits for it to exit.
        for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                break;
            text.append(buffer, static_cast<size_t>(got));
        }
    }
    close(pipeEnds[0]);
    if (spawned != 0) {
        std::cerr << "parvane-clidocs: cannot run " << command[0] << ": " << std::strerror(spawned)
                  << "\n";
        return std::nullopt;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    // Death by a signal counts as a failure too. The message reads command[1], so callers must
    // pass at least two words.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::cerr << "parvane-clidocs: " << command[0] << " " << command[1] << " failed\n";
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // An empty file gives an empty string, not nullopt: only a failure to open is reported as
    // nothing.
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffered bytes, so a failure that shows only then (a full disk, say) is
    // still seen by the check below.
    out.close();
    if (!out)
        std::cerr << "parvane-clidocs: cannot write " << path << "\n";
    return bool(out);
}

} // namespace

int main(int argc, char** argv)
{
    using namespace parvane::clidocs;
    if (argc != 5) {
        std::cerr << "Usage: parvane-clidocs PARVANE_CLI MAN_FRAME MAN_OUT COMPLETION_OUT\n";
        return 2;
    }
    const std::string cli = argv[1];
    const std::optional<std::string> mainHelp = Output({cli, "--help"});
    const std::optional<std::string> frame = ReadFile(argv[2]);
    // Output has already reported its own failure, so only the unreadable frame needs a message
    // here.
    if (!mainHelp || !frame) {
        if (!frame)
            std::cerr << "parvane-clidocs: cannot read " << argv[2] << "\n";
        return 1;
    }
    std::vector<CommandHelp> commands;
    for (const auto& [name, synopsis] : ListCommands(*mainHelp)) {
        const std::optional<std::string> help = Output({cli, name, "--help"});
        if (!help)
            return 1;
        commands.push_back(ParseCommandHelp(*help));
        // The name parsed out of the help must match the one asked for, or the page and the
        // completion would describe a command under a wrong name.
        if (commands.back().name != name) {
            std::cerr << "parvane-clidocs: the help of '" << name << "' does not start \"Usage: "
                      << "parvane-cli " << name << "\"\n";
            return 1;
        }
    }
    if (commands.empty()) {
        std::cerr << "parvane-clidocs: " << cli << " --help lists no commands\n";
        return 1;
    }
    // Reached only when every help text was parsed, so an earlier failure leaves both output files
    // untouched. When the page cannot be written, the completion is not attempted.
    return WriteFile(argv[3], ManPage(*frame, commands))
            && WriteFile(argv[4], BashCompletion(commands))
        ? 0
        : 1;
}
