/*
 * Turns help texts into structures by plain scanning; input that does not fit the grammar gives
 * empty fields or plain text, not an error. ParseCommandHelp cuts a command's text into synopsis
 * and body and hands them to ParseSynopsis and ParseParagraphs. ParseSynopsis draws item after
 * item from NextItem, which moves the position it is given forward, while ListCommands reads the
 * main text separately. Line splitting and trimming work on views into the caller's text, but the
 * results hold their own strings and may outlive it.
 */
#include "clidocs/HelpText.h"

#include <algorithm>
#include <cctype>

namespace parvane::clidocs {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    // The carriage return goes too, so in a text with CRLF line ends a blank line is still seen as
    // empty.
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// A newline at the very end adds no empty line: "a\nb\n" gives "a" and "b", and an empty text
// gives no lines.
std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::vector<std::string> Words(std::string_view text)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && IsBlank(text[at]))
            ++at;
        const size_t start = at;
        while (at < text.size() && !IsBlank(text[at]))
            ++at;
        if (at > start)
            words.emplace_back(text.substr(start, at - start));
    }
    return words;
}

// A placeholder's word without the "..." that marks a repeat.
std::string_view WithoutRepeat(std::string_view word)
{
    if (word.ends_with("..."))
        word.remove_suffix(3);
    return word;
}

Placeholder MakePlaceholder(std::string text)
{
    Placeholder placeholder;
    // The stored text keeps its "...", which the manual page prints; the cut below only serves the
    // search for choices.
    placeholder.text = text;
    if (text.ends_with("...")) {
        placeholder.repeats = true;
        text.resize(text.size() - 3);
    }
    if (text.find('|') != std::string::npos) {
        size_t start = 0;
        // The loop has no condition because the last piece has no bar after it. For
        // "source|target" bar is first 6, giving "source", then npos, where substr from 7 stops at
        // the end of the text and gives "target" before the break.
        for (size_t bar = text.find('|');; bar = text.find('|', start)) {
            placeholder.choices.push_back(text.substr(start, bar - start));
            if (bar == std::string::npos)
                break;
            start = bar + 1;
        }
    } else if (!text.empty() && std::islower(static_cast<unsigned char>(text[0]))) {
        placeholder.choices.push_back(text); // a literal word such as a sub-command
    }
    return placeholder;
}

// A word that names what goes in a place (FOLDER, N, 0|1), not an option or a literal.
bool IsValueWord(std::string_view word)
{
    // The dash is ruled out before the bar is looked for, so "-a|-b" does not count as a value.
    return !word.empty() && word[0] != '-' && word[0] != '['
        && (word.find('|') != std::string_view::npos
            || std::isupper(static_cast<unsigned char>(word[0])));
}

// The group "[...]" or the single word at text[at], advancing at past it.
std::vector<std::string> NextItem(std::string_view text, size_t& at, bool& optional)
{
    // At the end of the text the result is one empty word, while an empty group "[]" gives no
    // words; ParseSynopsis checks for both and looks at the position to tell whether to stop.
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    optional = at < text.size() && text[at] == '[';
    if (!optional) {
        const size_t start = at;
        while (at < text.size() && !IsBlank(text[at]))
            ++at;
        return {std::string(text.substr(start, at - start))};
    }
    // The depth counts the opening bracket as well, so it returns to 0 at the bracket that closes
    // the whole group, not at an inner one.
    int depth = 0;
    const size_t start = at + 1;
    for (; at < text.size(); ++at) {
        if (text[at] == '[')
            ++depth;
        else if (text[at] == ']' && --depth == 0)
            break;
    }
    std::string inner(text.substr(start, at - start));
    // Inner brackets become blanks: "[--out [FILE]]" yields "--out" and "FILE", without a record
    // that FILE was optional by itself.
    std::replace(inner.begin(), inner.end(), '[', ' ');
    std::replace(inner.begin(), inner.end(), ']', ' ');
    // A group that is not closed runs to the end of the text, where there is no bracket to step
    // over.
    if (at < text.size())
        ++at;
    return Words(inner);
}

bool IsTermStart(char c)
{
    return c == '-' || std::isupper(static_cast<unsigned char>(c));
}

// "--threads N", "-o FILE", "BITS": what a paragraph "TERM: text" describes; empty when the
// paragraph is plain text ("Exit status: ..." is not a term: its words are not capitals).
std::string TermOf(std::string_view text)
{
    const size_t colon = text.find(": ");
    if (colon == std::string_view::npos || colon == 0 || !IsTermStart(text[0]))
        return {};
    const std::vector<std::string> words = Words(text.substr(0, colon));
    if (words.empty() || words.size() > 2)
        return {};
    const std::string& first = words[0];
    const bool option = first.size() > 1 && first[0] == '-';
    const bool capitals = std::all_of(first.begin(), first.end(), [](char c) {
        return std::isupper(static_cast<unsigned char>(c))
            || std::isdigit(static_cast<unsigned char>(c)) || c == '_';
    });
    // An option may stand alone or with one value word, and a word in capitals must stand alone:
    // "--threads N" and "BITS" pass, "--fix now" and "BITS N" do not.
    if (option ? words.size() == 2 && !IsValueWord(words[1]) : !capitals || words.size() != 1)
        return {};
    // Returned as written, not rebuilt from the words: ParseParagraphs uses its length to find
    // where the description starts, and a double blank lost here would shift that cut.
    return std::string(text.substr(0, colon));
}

} // namespace

bool Placeholder::IsFolder() const
{
    // The names are matched by their endings, so the repeat mark has to go first: "FOLDERS..."
    // counts as a folder.
    const std::string_view word = WithoutRepeat(text);
    return word.ends_with("FOLDER") || word.ends_with("FOLDERS") || word.ends_with("DIR")
        || word.ends_with("DIRS") || word == "SOURCE" || word == "TARGET";
}

bool Placeholder::IsFile() const
{
    const std::string_view word = WithoutRepeat(text);
    return word.ends_with("FILE") || word.ends_with("FILES");
}

// For "[--threads N] -o FILE FOLDER..." this gives an optional --threads with value N, a required
// -o with value FILE, and a required repeating argument FOLDER; order is then (true, 0), (true,
// 1), (false, 0).
Synopsis ParseSynopsis(std::string_view text)
{
    Synopsis synopsis;
    size_t at = 0;
    while (true) {
        bool optional = false;
        std::vector<std::string> words = NextItem(text, at, optional);
        if (words.empty() || words[0].empty()) {
            if (at >= text.size())
                break;
            continue;
        }
        if (words[0][0] == '-') {
            Option option {words[0], std::nullopt, !optional};
            if (optional && words.size() > 1) {
                option.value = MakePlaceholder(words[1]);
            } else if (!optional) {
                // A required option takes the next word when that word is a value.
                size_t next = at;
                // The look ahead moves next, a copy of the position, so a word that is not taken
                // as the value is read again as an item of its own. At the end of the text the
                // empty word is turned down by IsValueWord.
                bool nextOptional = false;
                const std::vector<std::string> following = NextItem(text, next, nextOptional);
                if (!nextOptional && following.size() == 1 && IsValueWord(following[0])) {
                    option.value = MakePlaceholder(following[0]);
                    at = next;
                }
            }
            // The size before the push is the index the option is about to get, so this line must
            // come before the push_back. The same holds for the arguments below.
            synopsis.order.emplace_back(true, synopsis.options.size());
            synopsis.options.push_back(std::move(option));
        } else {
            for (std::string& word : words) {
                synopsis.order.emplace_back(false, synopsis.arguments.size());
                synopsis.arguments.push_back({MakePlaceholder(std::move(word)), !optional});
            }
        }
    }
    return synopsis;
}

std::vector<std::pair<std::string, std::string>> ListCommands(std::string_view mainHelp)
{
    std::vector<std::pair<std::string, std::string>> commands;
    bool inList = false;
    for (std::string_view line : Lines(mainHelp)) {
        if (!inList) {
            inList = Trim(line) == "Commands:";
            continue;
        }
        // The blank line is what ends the list; without this stop, later sections of the main text
        // would be read as commands.
        if (Trim(line).empty())
            break;
        // Two blanks lead a command's line, so its third character is a letter in "  check FOLDER"
        // but a blank in a line indented further, which is joined to the command before it.
        const bool continuation = line.size() > 2 && IsBlank(line[2]);
        if (continuation && !commands.empty()) {
            commands.back().second += ' ';
            commands.back().second += Trim(line);
            continue;
        }
        line = Trim(line);
        const size_t blank = line.find(' ');
        commands.emplace_back(std::string(line.substr(0, blank)),
            blank == std::string_view::npos ? std::string()
                                            : std::string(Trim(line.substr(blank))));
    }
    return commands;
}

std::vector<Paragraph> ParseParagraphs(std::string_view text)
{
    std::vector<Paragraph> paragraphs;
    std::string current;
    // Does nothing while no text is gathered, so several blank lines in a row make no empty
    // paragraphs.
    const auto finish = [&] {
        if (current.empty())
            return;
        Paragraph paragraph;
        // The term is looked for in the joined text, so it may be followed by a description that
        // starts on the next line. The 2 added to its length below skips the ": ".
        paragraph.term = TermOf(current);
        paragraph.text
            = paragraph.term.empty() ? current : current.substr(paragraph.term.size() + 2);
        paragraphs.push_back(std::move(paragraph));
        current.clear();
    };
    for (std::string_view line : Lines(text)) {
        line = Trim(line);
        if (line.empty()) {
            finish();
            continue;
        }
        if (!current.empty())
            current += ' ';
        current += line;
    }
    // The last paragraph need not be followed by a blank line, so it is closed here.
    finish();
    return paragraphs;
}

CommandHelp ParseCommandHelp(std::string_view help)
{
    CommandHelp command;
    const std::vector<std::string_view> lines = Lines(help);
    // Stays 0 when the text does not open with the usage line: the name and the synopsis are then
    // empty and the whole text is read as paragraphs.
    size_t line = 0;
    constexpr std::string_view usage = "Usage: parvane-cli ";
    if (!lines.empty() && lines[0].starts_with(usage)) {
        std::string_view first = lines[0].substr(usage.size());
        const size_t blank = first.find(' ');
        command.name = std::string(first.substr(0, blank));
        command.synopsisText = blank == std::string_view::npos
            ? std::string()
            : std::string(Trim(first.substr(blank)));
        // The test for an empty line must come before the look at its first character. The loop
        // leaves line at the first one that is not part of the synopsis, where the body starts.
        for (line = 1; line < lines.size() && !lines[line].empty() && IsBlank(lines[line][0]);
             ++line) {
            command.synopsisText += ' ';
            command.synopsisText += Trim(lines[line]);
        }
    }
    command.synopsis = ParseSynopsis(command.synopsisText);
    std::string body;
    for (; line < lines.size(); ++line) {
        body += lines[line];
        body += '\n';
    }
    command.paragraphs = ParseParagraphs(body);
    return command;
}

} // namespace parvane::clidocs
