// parvane-cli dirdisplay: the directory display window's run without the window.

#include "cli/CliCommands.h"

#include "cli/CliArgs.h"
#include "cli/CliFields.h"
#include "cli/CliReportFile.h"

#include "common/FileSystem.h"
#include "common/General.h"
#include "common/TextCase.h"
#include "dirdisplay/DirDisplayRequest.h"

#include <map>
#include <optional>
#include <set>

namespace parvane::cli {

namespace {

// Turns a command line into a DirDisplayRequest and produces the directory description from it.
// RunDirDisplay starts with the request from FromSettings, rewrites -o, has ParseArgs split the
// arguments and then ReadRequest lay them over the request; Check has to pass before output is
// made. The finished options go to WriteDirectoryDisplay for a file or to StreamDirectoryDisplay
// for standard output, and both give a DisplayOutput from which the messages and the exit status
// are drawn. The helpers hand a problem back as text or as an empty optional, and RunDirDisplay
// does the printing.
const char* const kDirDisplayUsage
    = "Usage: parvane-cli dirdisplay FOLDER --format text|html|xml|json [--folders 0|1]\n"
      "          [--subfolders 0|1] [--files 0|1] [--folder-props KEYS] [--file-props KEYS]\n"
      "          [--xml-type 0|1] [--delimiter TEXT] [--threads N] [-o FILE]\n"
      "\n"
      "Describes FOLDER with the chosen folder and file properties. KEYS are property keys\n"
      "separated by \";\", in output order (Path;Size), matched without regard to case; they are\n"
      "the properties shown. Folder keys: Path DateCreated DateLastAccessed DateLastModified\n"
      "Files IsRootFolder ParentFolder ShortName ShortPath Size Subfolders Type. File keys: Name\n"
      "DateCreated DateLastAccessed DateLastModified Path ShortName ShortPath Size Type\n"
      "Extension. --xml-type 1 writes the XML properties as attributes, 0 as elements;\n"
      "--delimiter separates the fields of the text output (\"CHR-9\" is a tab); a value that\n"
      "holds it or a double quote is written between double quotes. --threads N: the tree is\n"
      "listed and read on N threads (default: one a core it may use); the output is the same\n"
      "for any N. Options not given take the directory display window's remembered values.\n"
      "The output goes to FILE, or to standard output, as it is made; folders and files that\n"
      "cannot be read are named on standard error (exit status 1).\n";

// The short form -o FILE, which the shared reader does not know, becomes --output FILE.
Args WithLongOutputOption(const Args& args)
{
    // Two spellings are rewritten: "-o" "list.txt" becomes "--output" "list.txt", and "-olist.txt"
    // becomes "--output=list.txt", with the text after the second character as the value.
    Args converted;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        // From "--" on the arguments are copied unchanged, so a folder named "-old" given after it
        // stays a folder name.
        if (arg == "--")
            optionsEnded = true;
        if (!optionsEnded && arg == "-o")
            converted.push_back("--output");
        else if (!optionsEnded && arg.starts_with("-o") && !arg.starts_with("--"))
            converted.push_back("--output=" + arg.substr(2));
        else
            converted.push_back(arg);
    }
    return converted;
}

// Whether the optional is empty tells if the value was readable, the bool inside what it said: "0"
// gives an optional that holds false, while "yes" or an empty text gives an empty one. Callers
// must test the optional before they use its value.
std::optional<bool> Flag(const std::string& value)
{
    if (value == "0")
        return false;
    if (value == "1")
        return true;
    return std::nullopt;
}

std::optional<DisplayFormat> FormatNamed(const std::string& name)
{
    static const std::map<std::string, DisplayFormat> kFormats {{"text", DisplayFormat::Text},
        {"html", DisplayFormat::Html}, {"xml", DisplayFormat::Xml}, {"json", DisplayFormat::Json}};
    // Lower-cased first because the keys of the map are in lower case: "JSON" finds json.
    const auto found = kFormats.find(ToLowerUtf8(name));
    if (found == kFormats.end())
        return std::nullopt;
    return found->second;
}

// The given keys, in their order, become the checked entries at the top of the list; the rest
// follow unchecked in their order. Returns the usage error, or the empty text.
std::string ChooseKeys(PropertyList& list, const std::string& keys, const char* which)
{
    // With the list Path, Size, Type and the keys "size;PATH;Size", chosen becomes Size, Path (the
    // second Size is passed over) and Type follows unchecked. On an unknown key the function
    // returns before the list is put back together, so entries already moved are missing from it
    // and the caller must drop the request.
    PropertyList chosen;
    const PropertyList all = list; // for the refusal, which names every key
    std::string_view rest(keys);
    while (!rest.empty()) {
        const size_t semicolon = rest.find(';');
        const std::string_view key = rest.substr(0, semicolon);
        // The last key has no semicolon after it and must empty rest to end the loop: npos + 1
        // wraps to 0, so substr would give the same key again without end.
        rest
            = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
        if (key.empty())
            continue;
        const auto same
            = [key](const DisplayProperty& entry) { return CompareNoCase(entry.key, key) == 0; };
        // A key already chosen has been erased from list, so without this test its repetition
        // would be refused as unknown.
        if (std::any_of(chosen.begin(), chosen.end(), same))
            continue;
        const auto found = std::find_if(list.begin(), list.end(), same);
        if (found == list.end()) {
            std::string known;
            for (const DisplayProperty& entry : all)
                known += (known.empty() ? "" : ";") + entry.key;
            return std::string("unknown ") + which + " property '" + std::string(key)
                + "' (the keys are " + known + ")";
        }
        // Copied before the erase below, which invalidates found.
        chosen.push_back(*found);
        chosen.back().checked = true;
        list.erase(found);
    }
    for (DisplayProperty& entry : list) {
        entry.checked = false;
        chosen.push_back(entry);
    }
    list = std::move(chosen);
    return {};
}

// Reads the arguments over the request the window would start with; returns the usage error,
// or the empty text.
std::string ReadRequest(const ParsedArgs& parsed, DirDisplayRequest& request,
    std::optional<std::string>& outputFile, unsigned& threadCount)
{
    if (parsed.positional.size() > 1)
        return "more than one folder given ('" + parsed.positional[1] + "')";
    // Without a folder argument the request keeps the folder it came with.
    if (!parsed.positional.empty())
        request.folder = parsed.positional.front();
    for (const auto& [name, value] : parsed.options) {
        if (name == "--format") {
            const std::optional<DisplayFormat> format = FormatNamed(value);
            if (!format)
                return "--format takes text, html, xml or json";
            request.formatIndex = static_cast<int>(*format);
        } else if (name == "--folders" || name == "--subfolders" || name == "--files") {
            const std::optional<bool> flag = Flag(value);
            if (!flag)
                return name + " takes 0 or 1";
            // A reference to the request's own member, so that the assignment below changes the
            // request and not a copy.
            bool& field = name == "--folders" ? request.includeFolders
                : name == "--subfolders"      ? request.includeSubfolders
                                              : request.includeFiles;
            field = *flag;
        } else if (name == "--folder-props" || name == "--file-props") {
            const bool folders = name == "--folder-props";
            std::string problem
                = ChooseKeys(folders ? request.folderProperties : request.fileProperties, value,
                    folders ? "folder" : "file");
            if (!problem.empty())
                return problem;
        } else if (name == "--xml-type") {
            const std::optional<bool> flag = Flag(value);
            if (!flag)
                return "--xml-type takes 0 or 1";
            request.xmlType = *flag ? 1 : 0;
        } else if (name == "--delimiter") {
            request.textDelimiter = value;
        } else if (name == "--output") {
            // Checked before the directory is read, so that a refused file name ends the run as a
            // usage error.
            if (std::string refused = CheckOutputFile("-o", value); !refused.empty())
                return refused;
            outputFile = value;
        } else if (name == "--threads") {
            const std::optional<unsigned> threads = ParseThreadCount(value);
            if (!threads)
                return "--threads needs a whole number from 1 to 1024, not '" + value + "'";
            threadCount = *threads;
        }
    }
    return {};
}

// A message made for a box (lines ended by CR LF) as lines of a terminal.
std::string AsLines(std::string text)
{
    // A CR is dropped where an LF follows it directly; a lone one stays. "a\r\nb" gives "a\nb\n",
    // and an empty text stays empty.
    std::string lines;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        lines += text[i];
    }
    if (!lines.empty() && lines.back() != '\n')
        lines += '\n';
    return lines;
}

} // namespace

int RunDirDisplay(const Args& args, std::ostream& out, std::ostream& err)
{
    const std::set<std::string> names {"--format", "--folders", "--subfolders", "--files",
        "--folder-props", "--file-props", "--xml-type", "--delimiter", "--threads", "--output"};
    ParsedArgs parsed;
    DirDisplayRequest request = DirDisplayRequest::FromSettings();
    std::optional<std::string> outputFile;
    unsigned threadCount = DefaultThreadCount();
    std::string usage = ParseArgs(WithLongOutputOption(args), names, parsed);
    // Help skips the reading of the values, so a bad value beside --help does not keep the usage
    // text from being shown as help. An error from ParseArgs itself still comes before help.
    if (usage.empty() && !parsed.help)
        usage = ReadRequest(parsed, request, outputFile, threadCount);
    if (!usage.empty()) {
        err << "parvane-cli dirdisplay: " << CliMessage(usage) << "\n\n" << kDirDisplayUsage;
        return 2;
    }
    if (parsed.help) {
        out << kDirDisplayUsage;
        return 0;
    }
    // A refusal ends the run with status 2 before either of the output functions below is called.
    if (const CheckResult refusal = request.Check(AgreeToEverything)) {
        err << CliMessage(refusal->text) << "\n";
        return 2;
    }

    DirectoryDisplayOptions options = request.Options();
    options.threads = threadCount;
    bool failed = false;
    DisplayOutput output;
    if (outputFile) {
        output = WriteDirectoryDisplay(
            options, request.Format(), request.xmlType, request.Delimiter(), {}, *outputFile);
        // A failed write does not return at once: the folders and files that could not be read are
        // still named below, and the status becomes 1.
        if (output.outcome == DisplayOutcome::WriteFailed) {
            err << "parvane-cli dirdisplay: the output was not written: "
                << CliMessage(output.writeError) << "\n";
            failed = true;
        }
    } else {
        // Each piece is written by its length and not as a C string, so a NUL byte in it would not
        // cut it short.
        output = StreamDirectoryDisplay(options, request.Format(), request.xmlType,
            request.Delimiter(), [&out](std::string_view piece) {
                out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            });
        // Flushed before the messages below, so that the output comes ahead of them where both
        // streams end up on one terminal.
        out.flush();
    }
    if (output.xslFailure) {
        // AsLines has ended the text with a line break, so none is added here, unlike in the loop
        // below.
        err << CliMessage(AsLines(XslFailureText(*output.xslFailure)));
        failed = true;
    }
    for (const std::string& problem : output.unreadable)
        err << CliMessage(problem) << "\n";
    // The conditional covers the whole || expression: 1 when something failed or at least one item
    // was unreadable, otherwise 0. Status 2 is kept for the command lines and requests refused
    // above.
    return failed || !output.unreadable.empty() ? 1 : 0;
}

} // namespace parvane::cli
