/*
 * Builds the bash completion script as one string: a fixed head, the command names, a fixed
 * middle, a case branch for each command and a fixed tail. The fixed pieces are not complete shell
 * code on their own and must be joined in this order, since a quote or a case opened in one is
 * closed in a later one. A branch sets the shell variables options, valued, arguments and repeats,
 * which the tail reads to work out what is being typed.
 */
#include "clidocs/BashCompletion.h"

#include <map>

namespace parvane::clidocs {

namespace {

// The frame: how a word is offered, which argument is being typed, "--name=value".
constexpr std::string_view kHead
    = R"(# bash completion for parvane-cli, made from its --help texts when it is built.

# Offers $1 (folders, files, or words with the words in $2) for the word being typed ($cur).
_parvane_cli_offer()
{
    local IFS=$'\n'
    case $1 in
    folders) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- "$cur")) ;;
    files) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- "$cur")) ;;
    words) COMPREPLY=($(IFS=' ' && compgen -W "$2" -- "$cur")) ;;
    esac
}

_parvane_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # bash splits "--name=value" at the "=".
    if [[ $cur == = ]]; then
        cur=
    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi
    COMPREPLY=()
    if ((COMP_CWORD == 1)); then
        _parvane_cli_offer words ')";

// Closes the quoted word list that kHead leaves open, so the command names go right before it,
// with a blank after the last one. That list serves the first word; for later words the variables
// are emptied and the case on the command's name is opened.
constexpr std::string_view kMiddle = R"(--help --version'
        return
    fi
    local options= valued= arguments=() repeats=
    case ${COMP_WORDS[1]} in
)";

// An option's value has been dealt with in the branch, which returns, so what follows the first
// esac handles options and arguments. With arguments=('words:a b' 'files') and repeats=1, a third
// argument has n=2, past the end of the array, and takes 'files' again.
constexpr std::string_view kTail = R"(    *) return ;;
    esac
    # The argument being typed: count the words before it that are neither options nor values.
    local i word n=0 ended=
    for ((i = 2; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -z $ended && $word == -- ]]; then
            ended=1
        elif [[ -z $ended && $word == -* ]]; then
            if [[ ${COMP_WORDS[i + 1]} == = ]]; then
                ((i += 2))
            elif [[ $valued == *" $word "* ]]; then
                ((i++))
            fi
        else
            ((n++))
        fi
    done
    if [[ -z $ended && $cur == -* ]]; then
        _parvane_cli_offer words "$options"
        return
    fi
    local kind=
    if ((n < ${#arguments[@]})); then
        kind=${arguments[n]}
    elif [[ -n $repeats ]] && ((${#arguments[@]} > 0)); then
        kind=${arguments[${#arguments[@]} - 1]}
    fi
    case $kind in
    folders | files) _parvane_cli_offer "$kind" ;;
    words:*) _parvane_cli_offer words "${kind#words:}" ;;
    '') [[ -z $ended ]] && _parvane_cli_offer words "$options" ;;
    esac
}
complete -F _parvane_cli parvane-cli
)";

// What completes a value or an argument: "folders", "files", "words:a b", or "" for free text.
std::string KindOf(const Placeholder& placeholder)
{
    // "source|target" becomes "words:source target", as compgen -W splits its list at the blanks.
    if (!placeholder.choices.empty()) {
        std::string words = "words:";
        for (size_t i = 0; i < placeholder.choices.size(); ++i)
            words += (i ? " " : "") + placeholder.choices[i];
        return words;
    }
    if (placeholder.IsFolder())
        return "folders";
    if (placeholder.IsFile())
        return "files";
    return {};
}

// "'a b'" for the shell; the words come from the help texts and hold no quote.
std::string Quoted(const std::string& text)
{
    return '\'' + text + '\'';
}

// For a command check with the synopsis "[--threads N] FOLDER" the branch holds options='--threads
// --help', valued=' --threads ', a case in which --threads returns with nothing offered, and
// arguments=('folders').
std::string CommandCase(const CommandHelp& command)
{
    const Synopsis& synopsis = command.synopsis;
    std::string options;
    // With a blank on both sides of a name, the tail's search for " $word " matches whole names,
    // so --thread is not found in --threads.
    std::string valued = " ";
    std::map<std::string, std::string> optionsByKind; // kind -> "--a|--b"
    for (const Option& option : synopsis.options) {
        options += option.name + ' ';
        if (!option.value)
            continue;
        valued += option.name + ' ';
        // Options of the same kind share one shell pattern, such as "--in|--out)".
        std::string& names = optionsByKind[KindOf(*option.value)];
        names += (names.empty() ? "" : "|") + option.name;
    }
    options += "--help";

    std::string text = "    " + command.name + ")\n";
    text += "        options=" + Quoted(options) + "\n";
    text += "        valued=" + Quoted(valued) + "\n";
    if (!optionsByKind.empty()) {
        text += "        case $prev in\n";
        for (const auto& [kind, names] : optionsByKind) {
            text += "        " + names + ") ";
            if (kind == "folders" || kind == "files")
                text += "_parvane_cli_offer " + kind + "; ";
            else if (kind.starts_with("words:"))
                text += "_parvane_cli_offer words " + Quoted(kind.substr(6)) + "; ";
            // Free text gets the return alone, which keeps the tail from completing the value as
            // if it were an argument.
            text += "return ;;\n";
        }
        text += "        esac\n";
    }
    // An argument of free text is written as '' and not left out, so an index in the shell array
    // stays the argument's position.
    text += "        arguments=(";
    for (size_t i = 0; i < synopsis.arguments.size(); ++i)
        text += (i ? " " : "") + Quoted(KindOf(synopsis.arguments[i].what));
    text += ")\n";
    if (!synopsis.arguments.empty() && synopsis.arguments.back().what.repeats)
        text += "        repeats=1\n";
    text += "        ;;\n";
    return text;
}

} // namespace

std::string BashCompletion(const std::vector<CommandHelp>& commands)
{
    std::string script(kHead);
    for (const CommandHelp& command : commands)
        script += command.name + ' ';
    script += kMiddle;
    for (const CommandHelp& command : commands)
        script += CommandCase(command);
    script += kTail;
    return script;
}

} // namespace parvane::clidocs
