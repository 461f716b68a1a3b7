// parvane-cli rename: the renamer window's run without the window. Options not given take the
// values the window would start with; the settings are only read, never written.

#include "cli/CliCommands.h"

#include "cli/CliArgs.h"
#include "cli/CliFields.h"
#include "cli/CliHistoryRun.h"
#include "cli/CliStop.h"

#include "common/TextCase.h"
#include "rename/NameIndex.h"
#include "rename/RenameNaming.h"
#include "rename/RenameRequest.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace parvane::cli {

namespace {

// Printed on out for --help, and on err after an error from ReadOptions. Refusals later in the run
// are printed without it.
const char* const kRenameUsage
    = "Usage: parvane-cli rename FOLDER [--ext LIST] [--other0 TEXT] [--other1 TEXT]\n"
      "        --prefix TEXT [--start TEXT] [--pattern TEXT] [--ext-case upper|lower|keep]\n"
      "        [--order name|natural|taken|modified|size] [--skip NAMES] [--preserve]\n"
      "        [--dry-run] [--threads N] [--no-history]\n"
      "\n"
      "LIST: the known extensions to tick, separated by ';' (BMP CAM CGM DIB EMF FPX GIF IMG\n"
      "JPEG JPG KDC PCD PCX PIC PNG PSD PSP TGA TIFF WMF); --other0 and --other1 are more\n"
      "extensions, each a ';'-separated list ('webp;heic'), '*' for every file. Not given, these\n"
      "and the order are the renamer window's remembered choices. --start is the starting\n"
      "number (default 001; its length is the width of the numbers).\n"
      "\n"
      "--pattern TEXT: the name before the extension, made of {prefix}, {n} (the number), {name}\n"
      "(the original name without its extension), {date:FORMAT} (the date taken, in Qt's date\n"
      "format, e.g. {date:yyyy-MM-dd_HHmmss}), {width} and {height}; empty, the prefix and the\n"
      "number.\n"
      "\n"
      "--ext-case: the extension in upper case (the default), lower case or as it is.\n"
      "\n"
      "--order: by name (the default), by name with numbers in their order, by the date the\n"
      "photo was taken (EXIF, else its modification time), by modification time or by size,\n"
      "oldest or smallest first.\n"
      "\n"
      "--skip NAMES: unticks the listed original names (';'-separated).\n"
      "\n"
      "--threads N: reads the photos on N threads (default: one a core).\n"
      "\n"
      "--preserve copies the files into the 'Renamed Files' sub-folder instead of renaming them\n"
      "in place; --dry-run only shows the new names.\n"
      "\n"
      "Prints OriginalName<TAB>NewName per listed file, then the completion message.\n";

// ParseArgs checks the arguments against this table. ReadOptions needs a branch for each name in
// it: an option listed here without one would be accepted and then do nothing.
const KnownOptions kOptions = {{"--ext", OptionKind::Value}, {"--other0", OptionKind::Value},
    {"--other1", OptionKind::Value}, {"--prefix", OptionKind::Value},
    {"--start", OptionKind::Value}, {"--skip", OptionKind::Value},
    {"--preserve", OptionKind::Switch}, {"--dry-run", OptionKind::Switch},
    {"--pattern", OptionKind::Value}, {"--ext-case", OptionKind::Value},
    {"--order", OptionKind::Value}, {"--threads", OptionKind::Value},
    {kNoHistoryOption, OptionKind::Switch}};

struct RenameOptions {
    // Filled from the settings before the arguments are read, so a field keeps its remembered
    // value unless its option is given.
    RenameRequest request;
    std::vector<std::string> skip;
    unsigned threads = DefaultThreadCount();
    bool dryRun = false;
    bool noHistory = false;
    bool help = false;
};

// Cuts text at each ';' and drops empty items, but keeps blanks: "a;;b" gives "a" and "b", and the
// empty text gives no items.
std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= text.size()) {
        // Without a further ';' the item ends at the text's end. For "a;b" end is 1, then 3, and
        // start becomes 4, which stops the loop. Without the min, npos + 1 would wrap to 0 and the
        // loop would start over for ever.
        const size_t end = std::min(text.find(';', start), text.size());
        if (end > start)
            items.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    // With nothing but blanks first is npos, and substr from there would throw.
    if (first == std::string::npos)
        return {};
    // For " BMP " the first kept character is at 1 and the last at 3, so the length is 3 - 1 + 1 =
    // 3.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The known extensions named in LIST, matched without regard to case.
std::string ReadExtensions(const std::string& list, ExtensionSelection& selection)
{
    // Clears the ticks that came from the settings, so --ext replaces the remembered choice
    // instead of adding to it. An empty LIST leaves none ticked.
    selection.known.fill(false);
    for (const std::string& item : SplitList(list)) {
        const std::string name = ToUpperUtf8(Trimmed(item));
        // SplitList drops empty items but not blank ones, so "BMP; ;PNG" brings a blank item here;
        // it is passed over, not refused.
        if (name.empty())
            continue;
        size_t index = 0;
        while (index < kKnownExtensions.size() && kKnownExtensions[index] != name)
            ++index;
        // The search ran off the end. Returning here also keeps the write below inside the array.
        if (index == kKnownExtensions.size())
            return "--ext: '" + item + "' is not one of the known extensions";
        selection.known[index] = true;
    }
    return {};
}

// Fills the options from the arguments; returns the usage error, or the empty text.
std::string ReadOptions(const Args& args, RenameOptions& options)
{
    ParsedArgs parsed;
    if (std::string usage = ParseArgs(args, kOptions, parsed); !usage.empty())
        return usage;
    // Kept for the folder check at the end, where a call for help may come without a folder.
    options.help = parsed.help;
    RenameRequest& request = options.request;
    for (const auto& [name, value] : parsed.options) {
        if (name == "--preserve") {
            request.preserve = true;
        } else if (name == "--dry-run") {
            options.dryRun = true;
        } else if (name == kNoHistoryOption) {
            options.noHistory = true;
        } else if (name == "--ext") {
            if (std::string usage = ReadExtensions(value, request.extensions); !usage.empty())
                return usage;
        } else if (name == "--other0" || name == "--other1") {
            request.extensions.other[name == "--other0" ? 0 : 1] = value;
        } else if (name == "--prefix") {
            request.prefix = value;
        } else if (name == "--start") {
            request.startNumber = value;
        } else if (name == "--skip") {
            // Unlike the items of --ext, these names are not trimmed: a blank at either end may
            // belong to the file's name.
            options.skip = SplitList(value);
        } else if (name == "--pattern") {
            request.pattern = value;
        } else if (name == "--ext-case") {
            const std::optional<ExtensionCase> extensionCase = ExtensionCaseFromWord(value);
            if (!extensionCase)
                return "--ext-case needs upper, lower or keep, not '" + value + "'";
            request.extensionCase = *extensionCase;
        } else if (name == "--order") {
            const std::optional<RenameOrder> order = OrderFromWord(value);
            if (!order)
                return "--order needs name, natural, taken, modified or size, not '" + value + "'";
            request.order = *order;
        } else if (name == "--threads") {
            const std::optional<unsigned> threads = ParseThreadCount(value);
            if (!threads)
                return "--threads needs a whole number from 1 to 1024, not '" + value + "'";
            options.threads = *threads;
        }
    }
    if (parsed.positional.size() > 1)
        return "more than one folder given ('" + parsed.positional[1] + "')";
    // When help is asked for, request.folder may stay as it was; RunRename prints the usage and
    // returns before using it.
    if (!parsed.positional.empty())
        request.folder = parsed.positional.front();
    else if (!options.help)
        return "no folder given";
    return {};
}

// Unticks the entries named; returns the usage error for a name that is not listed.
std::string Untick(RenameList& list, const std::vector<std::string>& names)
{
    if (names.empty())
        return {};
    // Built once, so that each name to skip is a lookup and not another pass over the list.
    NameIndex rowOf(list.size());
    for (size_t row = 0; row < list.size(); ++row)
        rowOf.Insert(list[row].OriginalName, row);
    for (const std::string& name : names) {
        const size_t row = rowOf.Find(name);
        // Names before this one are already unticked by now. RunRename ends the run on the error,
        // so the partly changed list is not used.
        if (row == NameIndex::kNone)
            return "--skip: '" + name + "' is not among the listed files";
        list[row].Checked = false;
    }
    return {};
}

// One line per entry of the list, unticked ones included. CliField escapes a tab or newline inside
// a name, so the tab written here is the only separator in the line.
std::string PlanLines(const RenameList& list)
{
    std::string lines;
    // A rough size per line that saves regrowing the string; longer names still fit, since append
    // grows it when needed.
    lines.reserve(list.size() * 40);
    for (const RenameEntry& entry : list) {
        lines.append(CliField(entry.OriginalName)).append("\t");
        lines.append(CliField(entry.NewName)).append("\n");
    }
    return lines;
}

// The choices of a run as the history tells them.
std::string RunSettings(const RenameRequest& request)
{
    // Prefix and start number are told each time, the rest only when it differs from the value
    // tested below. Prefix "img" and start "001" with nothing else changed give "--prefix img
    // --start 001".
    std::string text = "--prefix " + request.prefix + " --start " + request.startNumber;
    if (!request.pattern.empty())
        text += " --pattern " + request.pattern;
    if (request.order != RenameOrder::Name)
        text.append(" --order ").append(OrderWord(request.order));
    if (request.extensionCase != ExtensionCase::Upper)
        text.append(" --ext-case ").append(ExtensionCaseWord(request.extensionCase));
    if (request.preserve)
        text += " --preserve";
    return text;
}

// For refusals that are not about usage: prints the text alone and returns 2, so a caller can
// return its result directly.
int Refuse(std::ostream& err, const std::string& text)
{
    err << CliMessage(text) << "\n";
    return 2;
}

} // namespace

// Goes through listing, photo facts, sorting, unticking and naming in that order, since each step
// builds on the list the one before left. A refusal on the way returns 2; 1 means that the run was
// done but something was skipped or not renamed.
int RunRename(const Args& args, std::ostream& out, std::ostream& err)
{
    RenameOptions options;
    // Settings first, arguments over them: ReadOptions writes only the fields whose options were
    // given.
    options.request = RenameRequest::FromSettings();
    if (const std::string usage = ReadOptions(args, options); !usage.empty()) {
        err << "parvane-cli rename: " << CliMessage(usage) << "\n\n" << kRenameUsage;
        return 2;
    }
    if (options.help) {
        out << kRenameUsage;
        return 0;
    }
    const RenameRequest& request = options.request;

    RenameList list;
    const ListResult listed
        = ListImageFiles(request.folder, request.extensions, list, {}, request.ListingDetail());
    // A folder that gave no answer has a message of its own; each other outcome except Listed is
    // told as unreadable.
    if (listed.outcome == ListOutcome::NoAnswer)
        return Refuse(err, RenameRequest::FolderNoAnswerMessage(request.folder).text);
    if (listed.outcome != ListOutcome::Listed)
        return Refuse(err, RenameRequest::FolderUnreadableMessage().text);
    // A skipped item does not stop the run, but it makes the exit status 1 at the end, for a dry
    // run too.
    for (const std::string& skipped : listed.skipped)
        err << "parvane-cli rename: skipped " << CliMessage(skipped) << "\n";
    // Looks at the request alone, so a bad choice is refused before time is spent on reading
    // photos. The overload further down also needs the list.
    if (const CheckResult refusal = request.CheckSetNames())
        return Refuse(err, refusal->text);
    // Comes before the sort and the naming, because an order by date taken and a pattern with
    // {width} or {date:FORMAT} depend on what is read here.
    ReadPhotoFacts(request.folder, list, request.FactsNeeded(), options.threads);
    SortList(list, request.order);
    // Done before the checks and the naming, so that they see the skipped entries as unticked.
    if (const std::string usage = Untick(list, options.skip); !usage.empty()) {
        err << "parvane-cli rename: " << CliMessage(usage) << "\n";
        return 2;
    }
    // The longest name allowed is asked for this very folder, since the limit depends on the file
    // system it lies on.
    if (const CheckResult refusal
        = request.CheckSetNames(list, AgreeToEverything, gFSO().MaxNameLength(request.folder)))
        return Refuse(err, refusal->text);
    AssignNewNames(list, request.Naming());
    // Judges the new names, so it can only follow AssignNewNames.
    if (const CheckResult refusal = request.CheckRename(list, AgreeToEverything))
        return Refuse(err, refusal->text);

    RenameRunResult result;
    if (options.dryRun) {
        // A dry run returns before RenameFiles, so it looks for clashes itself and refuses with
        // the same kind of message as the real run.
        result.problems = FindClashes(request.folder, list, request.preserve, &listed);
        if (!result.problems.empty()) {
            // No run has filled the result, so the outcome is set by hand for CompletionMessage to
            // read.
            result.outcome = RunOutcome::Refused;
            return Refuse(err, RenameRequest::CompletionMessage(result).text);
        }
        out << PlanLines(list);
        out.flush();
        return listed.skipped.empty() ? 0 : 1;
    }
    // Made only after the dry run has returned: the constructor may finish interrupted runs, which
    // a dry run should not set off.
    CliHistoryRun history(options.noHistory, err);
    // Room is asked only with --preserve, for the files its copies would replace. When it returns
    // false it has already printed the reason.
    if (request.preserve && !history.Room(CopiesPreserveWouldReplace(request.folder, list)))
        return 2;
    history.Begin({"rename", request.folder, {request.folder}, RunSettings(request), 0});
    // The folder was listed a moment ago: its names serve the clash check.
    RunHooks hooks;
    // Lets a stop signal end the run early; the outcome is then Stopped.
    hooks.stop = StopToken();
    result = RenameFiles(request.folder, list, request.preserve, hooks, &listed);
    // Called here and not left to the destructor, whose End() passes no stop and would close a
    // stopped run like a finished one. It also precedes the Refused return, so both ways out are
    // covered.
    history.End(result.outcome == RunOutcome::Stopped);
    if (result.outcome == RunOutcome::Refused)
        return Refuse(err, RenameRequest::CompletionMessage(result).text);
    // The lines give the planned names for the whole list, whatever became of each entry; failures
    // follow on err.
    out << PlanLines(list) << CliMessage(RenameRequest::CompletionMessage(result).text) << "\n";
    out.flush();
    for (const EntryResult& entry : result.entries)
        if (entry.outcome != RenameOutcome::NotInRun && entry.outcome != RenameOutcome::Renamed)
            err << CliMessage(entry.reason) << "\n";
    // The signal is checked as well, because the status is 128 plus its number: SIGINT is 2 and
    // gives 130.
    if (result.outcome == RunOutcome::Stopped && StopSignal() != 0)
        return StoppedStatus("rename", err);
    // With 5 ticked, 5 renamed and nothing skipped the status is 0; with 4 renamed, or with a
    // single item skipped in the listing, it is 1.
    return result.renamed == result.ticked && listed.skipped.empty() ? 0 : 1;
}

} // namespace parvane::cli
