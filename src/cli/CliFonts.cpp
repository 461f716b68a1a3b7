// parvane-cli fonts and font-sample: the font sample window's list and page without the window.

#include "cli/CliCommands.h"

#include "cli/CliArgs.h"
#include "cli/CliFields.h"
#include "cli/CliReportFile.h"

#include "common/FileSystem.h"
#include "common/General.h"
#include "common/TextCase.h"
#include "common/Utf8.h"
#include "fonts/FontList.h"
#include "fonts/FontSampleRequest.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace parvane::cli {

namespace {

// Prints the installed fonts, or builds a sample page of chosen fonts and sends it to a file or
// standard output. Both commands take their fonts from LoadFontList. RunFontSample has
// ParseSampleOptions fill a SampleOptions, lays what was given over the request from
// FontSampleRequest::FromSettings, lets ChooseFonts turn the names into fonts of the list, and
// builds the page once Check has passed. Status 2 stands for a refused command line or request, 1
// for a page that could not be written.
const char* const kFontsUsage
    = "Usage: parvane-cli fonts\n"
      "\n"
      "Prints the heading \"Fonts - {count}\", then the installed fonts, one name a line, in the\n"
      "order the font sample window lists them.\n";

const char* const kFontSampleUsage
    = "Usage: parvane-cli font-sample [--text TEXT] [--size TEXT] [--bold] [--italic]\n"
      "                               [--underline] [--strike] [--fonts NAMES] [-o FILE]\n"
      "\n"
      "Writes the font sample page to FILE, or to standard output. TEXT defaults to the\n"
      "window's sample text and the size to 12; NAMES are font names of the list separated\n"
      "by \";\" (all fonts when it is absent).\n";

// The optionals keep "not given" apart from "given but empty": an empty optional leaves the
// request's own value in place, while an empty text replaces it.
struct SampleOptions {
    std::optional<std::string> text;
    std::optional<std::string> size;
    std::optional<std::string> fonts;
    std::optional<std::string> output;
    SampleStyle style;
    bool help = false;
};

// Returns the usage error, or nothing when the options are good, so a result that holds a value
// means failure.
std::optional<std::string> ParseSampleOptions(const Args& args, SampleOptions& options)
{
    // The tables of member pointers serve twice: their names tell ParseArgs what to accept, and
    // their pointers tell the loop below where to store it. An option added to one of them needs
    // no further branch here.
    const std::map<std::string, std::optional<std::string> SampleOptions::*> valued = {
        {"--text", &SampleOptions::text},
        {"--size", &SampleOptions::size},
        {"--fonts", &SampleOptions::fonts},
        {"-o", &SampleOptions::output},
    };
    const std::map<std::string, bool SampleStyle::*> switches = {
        {"--bold", &SampleStyle::bold},
        {"--italic", &SampleStyle::italic},
        {"--underline", &SampleStyle::underline},
        {"--strike", &SampleStyle::strikethru},
    };
    KnownOptions known;
    for (const auto& entry : valued)
        known.emplace(entry.first, OptionKind::Value);
    for (const auto& entry : switches)
        known.emplace(entry.first, OptionKind::Switch);
    ParsedArgs parsed;
    if (std::string usage = ParseArgs(args, known, parsed); !usage.empty())
        return usage;
    options.help = parsed.help;
    for (const auto& [name, value] : parsed.options) {
        // Switches have to be looked up first: valued.at throws for a name it does not hold. What
        // is left must be in valued, since known was filled from these two tables.
        if (const auto style = switches.find(name); style != switches.end()) {
            options.style.*(style->second) = true;
            continue;
        }
        options.*(valued.at(name)) = value;
    }
    if (!parsed.positional.empty())
        return "unexpected argument '" + parsed.positional.front() + "'";
    // The length is taken after the conversion by FromUtf8, not in bytes of the argument.
    if (options.size
        && FromUtf8(*options.size).size() > kFontSizeMaxLength) // as the size box counts
        return "--size takes at most " + std::to_string(kFontSizeMaxLength) + " characters";
    if (options.output)
        if (std::string refused = CheckOutputFile("-o", *options.output); !refused.empty())
            return refused;
    return std::nullopt;
}

// The names of a ";"-separated list, without the blanks around them; empty names are skipped.
std::vector<std::string> SplitNames(std::string_view text)
{
    std::vector<std::string> names;
    size_t start = 0;
    // The test is <= so that the empty piece after a final semicolon ends the loop normally. "A; B
    // C ;" has 8 characters: the pieces end at 1, 7 and 8 and give "A", "B C" and an empty one
    // that is skipped; start is then 9.
    while (start <= text.size()) {
        const size_t end = std::min(text.find(';', start), text.size());
        std::string_view name = text.substr(start, end - start);
        const size_t first = name.find_first_not_of(' ');
        // A piece of blanks alone has no first character and is skipped. For " B C " first is 1
        // and the last non-blank 3, so 3 characters are kept.
        if (first != std::string_view::npos)
            names.emplace_back(name.substr(first, name.find_last_not_of(' ') - first + 1));
        start = end + 1;
    }
    return names;
}

// The names of NAMES, each matched without regard to case against the list; the checked fonts
// in list order. Returns the first name that matches no font.
std::optional<std::string> ChooseFonts(
    const FontList& list, const std::string& names, std::vector<std::string>& chosen)
{
    // Two sets, because wanted must stay whole while unmatched shrinks: list entries that differ
    // in case alone are then both chosen. Names made up of blanks and semicolons choose nothing
    // and give no error, which leaves the empty choice to the request's Check.
    std::set<std::string> wanted;
    std::set<std::string> unmatched;
    for (const std::string& name : SplitNames(names)) {
        wanted.insert(ToLowerUtf8(name));
        unmatched.insert(ToLowerUtf8(name));
    }
    for (const FontListItem& item : list.items()) {
        const std::string lower = ToLowerUtf8(item.text);
        if (wanted.contains(lower)) {
            chosen.push_back(item.text);
            unmatched.erase(lower);
        }
    }
    // The names are split again, and not taken from the set, to report the first in the order and
    // spelling the user gave; the set holds them sorted and in lower case.
    for (const std::string& name : SplitNames(names))
        if (unmatched.contains(ToLowerUtf8(name)))
            return name;
    return std::nullopt;
}

} // namespace

int RunFonts(const Args& args, std::ostream& out, std::ostream& err)
{
    ParsedArgs parsed;
    std::string usage = ParseArgs(args, KnownOptions {}, parsed);
    if (usage.empty() && !parsed.positional.empty())
        usage = "unexpected argument '" + parsed.positional.front() + "'";
    if (!usage.empty()) {
        err << "parvane-cli fonts: " << CliMessage(usage) << "\n\n" << kFontsUsage;
        return 2;
    }
    if (parsed.help) {
        out << kFontsUsage;
        return 0;
    }
    const FontList list = LoadFontList();
    out << FontsHeading(list.count(), false) << "\n";
    for (const FontListItem& item : list.items())
        out << CliField(item.text) << "\n";
    return 0;
}

int RunFontSample(const Args& args, std::ostream& out, std::ostream& err)
{
    SampleOptions options;
    if (const auto problem = ParseSampleOptions(args, options)) {
        err << "parvane-cli font-sample: " << CliMessage(*problem) << "\n\n" << kFontSampleUsage;
        return 2;
    }
    if (options.help) {
        out << kFontSampleUsage;
        return 0;
    }
    const FontList list = LoadFontList();
    FontSampleRequest request = FontSampleRequest::FromSettings(list);
    request.text = options.text.value_or(request.text);
    request.sizeText = options.size.value_or(request.sizeText);
    // The style comes from the switches alone and replaces whatever FromSettings put there, unlike
    // the text and the size.
    request.style = options.style;
    if (options.fonts) {
        // Emptied first because ChooseFonts appends to the vector.
        request.fonts.clear();
        if (const auto unknown = ChooseFonts(list, *options.fonts, request.fonts)) {
            err << CliMessage(
                "parvane-cli font-sample: no installed font is named '" + *unknown + "'")
                << "\n";
            return 2;
        }
    }
    if (const CheckResult refusal = request.Check(AgreeToEverything)) {
        err << CliMessage(refusal->text) << "\n";
        return 2;
    }
    // Check must have passed before this, as the result of BuildPage is dereferenced without a
    // test.
    const std::string page = *request.BuildPage();
    if (!options.output) {
        // The page goes out as it was built, with no escaping and no line break added.
        out << page;
        return 0;
    }
    try {
        WriteTextFile(*options.output, true, page);
    } catch (const FsError& error) {
        err << "parvane-cli font-sample: the page was not written: "
            << CliMessage(error.description()) << "\n";
        return 1;
    }
    return 0;
}

} // namespace parvane::cli
