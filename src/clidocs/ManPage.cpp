/*
 * Renders the parsed commands as roff and puts them into a page frame. ManPage joins what
 * CommandSection makes of each command: a heading, the synopsis in macros, then the paragraphs.
 * Text from the help passes through RoffText or RoffProse on its way out, so that its characters
 * are not taken for roff requests or escapes; RoffProse also sets option names in bold.
 */
#include "clidocs/ManPage.h"

#include <cctype>

namespace parvane::clidocs {

namespace {

bool IsOptionChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
}

// A backslash would start an escape and a bare dash may be set as a hyphen, so both are written as
// escapes; "\-" keeps an option's dashes as they are typed in a shell.
void AppendEscaped(std::string& roff, char c)
{
    if (c == '\\')
        roff += "\\e";
    else if (c == '-')
        roff += "\\-";
    else
        roff += c;
}

std::string Font(char font, std::string_view text)
{
    return std::string("\\f") + font + RoffText(text) + "\\fR";
}

// --name or --name VALUE as a paragraph's tag.
std::string TermText(std::string_view term)
{
    // "--threads N" gives a bold --threads and an italic N, while a term without a dash, such as
    // "BITS", is italic as a whole.
    const size_t blank = term.find(' ');
    if (term.empty() || term[0] != '-')
        return Font('I', term);
    if (blank == std::string_view::npos)
        return Font('B', term);
    return Font('B', term.substr(0, blank)) + ' ' + Font('I', term.substr(blank + 1));
}

std::string SynopsisLines(const CommandHelp& command)
{
    // The quotes make the program and the command's name one argument of .SY.
    std::string roff = ".SY \"parvane\\-cli " + RoffText(command.name) + "\"\n";
    const Synopsis& synopsis = command.synopsis;
    // The walk follows order, not the two lists in turn, so options and arguments mix as the help
    // text has them.
    for (const auto& [isOption, index] : synopsis.order) {
        if (!isOption) {
            const Argument& argument = synopsis.arguments[index];
            const std::string& text = argument.what.text;
            if (argument.required)
                roff += (argument.what.choices.empty() ? ".I " : ".B ") + RoffText(text) + '\n';
            else
                roff += ".RI [ " + RoffText(text) + " ]\n";
            continue;
        }
        const Option& option = synopsis.options[index];
        // .OP sets its own square brackets, so it serves optional options; a required one is
        // written with plain font macros.
        if (!option.required) {
            roff += ".OP " + RoffText(option.name);
            if (option.value)
                roff += ' ' + RoffText(option.value->text);
            roff += '\n';
        } else {
            roff += ".B " + RoffText(option.name) + '\n';
            if (option.value)
                roff += ".I " + RoffText(option.value->text) + '\n';
        }
    }
    return roff + ".YS\n";
}

} // namespace

std::string RoffText(std::string_view text)
{
    std::string roff;
    roff.reserve(text.size() + 8);
    // A dot or an apostrophe at the start of a line marks a roff request; the zero-width "\&"
    // before it makes it ordinary text.
    if (!text.empty() && (text[0] == '.' || text[0] == '\''))
        roff += "\\&";
    for (const char c : text)
        AppendEscaped(roff, c);
    return roff;
}

std::string RoffProse(std::string_view text)
{
    std::string roff;
    if (!text.empty() && (text[0] == '.' || text[0] == '\''))
        roff += "\\&";
    size_t at = 0;
    while (at < text.size()) {
        // An option starts at a dash that does not follow a letter, digit or dash, and needs a
        // letter after its one or two dashes. So "--fix" turns bold, while "read-only", "-1" and a
        // lone dash stay plain.
        const bool wordStart = at == 0 || !IsOptionChar(text[at - 1]);
        const bool option = wordStart && text[at] == '-' && at + 1 < text.size()
            && (std::isalpha(static_cast<unsigned char>(text[at + 1]))
                || (text[at + 1] == '-' && at + 2 < text.size()
                    && std::isalpha(static_cast<unsigned char>(text[at + 2]))));
        if (!option) {
            AppendEscaped(roff, text[at]);
            ++at;
            continue;
        }
        size_t end = at + 1;
        while (end < text.size() && IsOptionChar(text[end]))
            ++end;
        while (end > at && text[end - 1] == '-') // a dash ending a sentence is no part of it
            --end;
        roff += Font('B', text.substr(at, end - at));
        at = end;
    }
    return roff;
}

std::string CommandSection(const CommandHelp& command)
{
    std::string roff = ".SS " + RoffText(command.name) + '\n' + SynopsisLines(command);
    for (const Paragraph& paragraph : command.paragraphs) {
        // .TP takes the next line as its tag, so the term has a line to itself before the
        // description. The paragraph's lines were joined by the parser, so guarding its first
        // character is enough.
        if (paragraph.term.empty())
            roff += ".PP\n";
        else
            roff += ".TP 8n\n" + TermText(paragraph.term) + '\n';
        roff += RoffProse(paragraph.text) + '\n';
    }
    return roff;
}

std::string ManPage(std::string_view frame, const std::vector<CommandHelp>& commands)
{
    std::string sections;
    for (const CommandHelp& command : commands)
        sections += CommandSection(command);
    std::string page(frame);
    const size_t mark = page.find(kCommandsMark);
    if (mark == std::string::npos)
        return page + sections;
    // The rest of the mark's line goes with it, including the newline, as the sections end with
    // one of their own. On a last line without a newline the cut runs to the end of the page.
    size_t end = page.find('\n', mark);
    end = end == std::string::npos ? page.size() : end + 1;
    page.replace(mark, end - mark, sections);
    return page;
}

} // namespace parvane::clidocs
