#pragma once
// parvane-cli's --help texts read as data, so the manual page and the shell completion follow
// the program's own texts and never go stale. The texts keep a small grammar:
// - the main text lists the commands under a line "Commands:", each command's synopsis starting
//   two blanks in (its continuation lines further in), the block ending at a blank line;
// - a command's text starts "Usage: parvane-cli NAME SYNOPSIS", continued on indented lines;
//   then paragraphs separated by blank lines, a paragraph opening "TERM: " (an option or a
//   word in capitals) being the description of that term;
// - in a synopsis, "[...]" is optional, "--name VALUE" an option with a value, "--name" alone
//   a switch, a word in capitals an argument, "a|b" a choice of literal words, "..." a repeat.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace parvane::clidocs {

// A value an option takes or an argument: what may be typed there.
struct Placeholder {
    std::string text; // as the synopsis writes it: FOLDER, FILE, N, source|target
    std::vector<std::string> choices; // the literal words of "a|b|c"; empty otherwise
    bool repeats = false; // written with "..."

    bool IsFolder() const;
    bool IsFile() const;
};

struct Option {
    std::string name; // "--fix", "-o"
    std::optional<Placeholder> value; // nothing for a switch
    bool required = false;
};

struct Argument {
    Placeholder what;
    bool required = true;
};

struct Synopsis {
    std::vector<Argument> arguments; // in order
    std::vector<Option> options; // in order
    // Both in the order written: (true, i) is options[i], (false, i) arguments[i].
    std::vector<std::pair<bool, size_t>> order;
};

struct Paragraph {
    std::string term; // "BITS", "--threads N"; empty for plain text
    std::string text; // its lines joined by blanks
};

struct CommandHelp {
    std::string name;
    std::string synopsisText; // the synopsis as written, lines joined
    Synopsis synopsis;
    std::vector<Paragraph> paragraphs;
};

// The synopsis words after the command's name.
Synopsis ParseSynopsis(std::string_view text);
// The names of the commands under "Commands:", in order, and each one's synopsis as written.
std::vector<std::pair<std::string, std::string>> ListCommands(std::string_view mainHelp);
// A command's own --help text; the name is the word after "Usage: parvane-cli".
CommandHelp ParseCommandHelp(std::string_view help);
// Blank-separated paragraphs of text, each term split off as above.
std::vector<Paragraph> ParseParagraphs(std::string_view text);

} // namespace parvane::clidocs
