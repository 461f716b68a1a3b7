// parvane-cli replace: the find and replace window's run without the window.

#include "cli/CliCommands.h"

#include "cli/CliArgs.h"
#include "cli/CliFields.h"
#include "cli/CliHistoryRun.h"
#include "cli/CliReportFile.h"
#include "cli/CliStop.h"

#include "common/FileSystem.h"
#include "common/General.h"
#include "replace/LineChanges.h"
#include "replace/ReplaceEngine.h"
#include "replace/ReplaceReport.h"
#include "replace/ReplaceRequest.h"

#include <algorithm>
#include <optional>

namespace parvane::cli {

namespace {

// Printed on out for --help, and on err after an error from ParseOptions. A refusal by the
// request's own check comes without it.
const char* const kReplaceUsage
    = "Usage: parvane-cli replace FOLDER [--ext TEXT] [--exclude TEXT] [--subfolders 0|1]\n"
      "                           --find PHRASE [--replace TEXT] [--match-case] [--regex]\n"
      "                           [--whole-word] [--preserve-case] [--dry-run] [--diff]\n"
      "                           [--threads N] [--report FILE] [--no-history]\n"
      "\n"
      "Without --replace the phrase is only counted; with it (an empty TEXT included) every\n"
      "occurrence is replaced. Case is ignored unless --match-case. --ext and --exclude default\n"
      "to the find and replace window's remembered texts; sub-folders are searched unless\n"
      "--subfolders 0. --threads N lists folders and reads files on N threads (default: one\n"
      "per core); the output is the same for every N.\n"
      "\n"
      "--regex: PHRASE is a regular expression (PCRE2; without --match-case letters match\n"
      "without regard to case by Unicode's rules). In TEXT, $1 to $99, ${name} and $0 (the whole\n"
      "match) stand for what the groups matched, $$ for a dollar sign, \\n and \\t for a newline\n"
      "and a tab. A single match longer than 1 MiB is not found.\n"
      "\n"
      "--whole-word: a match counts only where the characters before and after it are not\n"
      "letters, digits or underscores (or are the file's start or end).\n"
      "\n"
      "--preserve-case: each replacement takes the case of the text it replaces (all upper case,\n"
      "or a capital first letter); not with --match-case.\n"
      "\n"
      "--dry-run: prints the lines and the total a replace would print, in the conditional\n"
      "(\"3 matches would be replaced\"), and writes nothing.\n"
      "\n"
      "--diff: prints a unified diff of every change a replace would make (\"--- a/PATH\",\n"
      "\"+++ b/PATH\", three lines of context) instead of the lines, and writes nothing; patch "
      "-p1\n"
      "in FOLDER applies it.\n"
      "\n"
      "Prints one line per listed file, in listing order: its path, a tab, its result; then the\n"
      "closing total. A tab, newline or backslash in a field is written as \\t, \\n or \\\\,\n"
      "every other control character and every byte that is not UTF-8 as \\xHH, so every line\n"
      "is one record of valid UTF-8 that sends nothing but text to a terminal.\n"
      "\n"
      "Exit status: 0 done; 1 done, but a folder or file could not be searched or a file not\n"
      "rewritten; 2 refused (bad usage, a failed input check, a report file that cannot be\n"
      "written).\n";

// The arguments as typed. An empty optional means that the option was not given, which is not the
// same as an empty text: --replace with "" deletes the matches, while no --replace only counts
// them.
struct ReplaceOptions {
    std::optional<std::string> folder;
    std::optional<std::string> extensions;
    std::optional<std::string> exclude;
    std::optional<std::string> subfolders;
    std::optional<std::string> findPhrase;
    std::optional<std::string> replacement;
    std::optional<std::string> report;
    std::optional<std::string> threads;
    bool matchCase = false;
    bool regex = false;
    bool wholeWord = false;
    bool preserveCase = false;
    bool dryRun = false;
    bool diff = false;
    bool noHistory = false;
    bool help = false;
};

// Reads the arguments; on bad usage returns the reason.
std::optional<std::string> ParseOptions(const Args& args, ReplaceOptions& options)
{
    // Each option is tied to its field by a member pointer, so a new option takes a field and one
    // line in the map of its kind.
    const std::map<std::string, std::optional<std::string> ReplaceOptions::*> valued = {
        {"--ext", &ReplaceOptions::extensions},
        {"--exclude", &ReplaceOptions::exclude},
        {"--subfolders", &ReplaceOptions::subfolders},
        {"--find", &ReplaceOptions::findPhrase},
        {"--replace", &ReplaceOptions::replacement},
        {"--report", &ReplaceOptions::report},
        {"--threads", &ReplaceOptions::threads},
    };
    const std::map<std::string, bool ReplaceOptions::*> switches = {
        {"--match-case", &ReplaceOptions::matchCase},
        {"--regex", &ReplaceOptions::regex},
        {"--whole-word", &ReplaceOptions::wholeWord},
        {"--preserve-case", &ReplaceOptions::preserveCase},
        {"--dry-run", &ReplaceOptions::dryRun},
        {"--diff", &ReplaceOptions::diff},
        {kNoHistoryOption, &ReplaceOptions::noHistory},
    };
    // Made from the two maps, so ParseArgs accepts just the options that have a field to go to.
    KnownOptions known;
    for (const auto& entry : switches)
        known.emplace(entry.first, OptionKind::Switch);
    for (const auto& entry : valued)
        known.emplace(entry.first, OptionKind::Value);
    ParsedArgs parsed;
    if (std::string usage = ParseArgs(args, known, parsed); !usage.empty())
        return usage;
    options.help = parsed.help;
    for (const auto& [name, value] : parsed.options) {
        if (const auto found = switches.find(name); found != switches.end()) {
            options.*(found->second) = true;
            continue;
        }
        // What is not a switch has to be in this map, since ParseArgs was given no other names;
        // at() would throw for a name in neither.
        options.*(valued.at(name)) = value;
    }
    if (parsed.positional.size() > 1)
        return "more than one folder given ('" + parsed.positional[1] + "')";
    if (!parsed.positional.empty())
        options.folder = parsed.positional.front();
    if (options.subfolders && *options.subfolders != "0" && *options.subfolders != "1")
        return "--subfolders takes 0 or 1";
    // Only checked here. RunReplace parses the text again and uses the number without a test, so
    // this check must stay ahead of it.
    if (options.threads && !ParseThreadCount(*options.threads))
        return "--threads needs a whole number from 1 to 1024, not '" + *options.threads + "'";
    // Checked before the search starts, so a report path that cannot be used refuses the run
    // instead of coming to light after files were rewritten.
    if (options.report)
        if (std::string refused = CheckOutputFile("--report", *options.report); !refused.empty())
            return refused;
    // RunReplace prints the help before it reads the folder; each other call that gets past this
    // line has one.
    if (!options.help && !options.folder)
        return "no folder given";
    // Both show what a replace would do, so they need its text, though it may be empty. With both
    // options given the message names --diff.
    if ((options.dryRun || options.diff) && !options.replacement)
        return std::string(options.diff ? "--diff" : "--dry-run") + " needs --replace";
    if (options.preserveCase && options.matchCase)
        return "--preserve-case and --match-case cannot go together";
    return std::nullopt;
}

// Prints each file's line as its step ends (buffered: no flush a line), and keeps the rows
// when a report is to be written.
class CliProgress : public ReplaceProgress {
public:
    // diff: instead of its line, each file's changes as a unified diff.
    CliProgress(const colFiles& list, bool keepRows, std::ostream& out, std::ostream& err,
        const SearchSpec* diff = nullptr)
        : list_(list)
        , keepRows_(keepRows)
        , out_(out)
        , err_(err)
        , diff_(diff)
    { }

    // Keeps only the latest text. Once the run is over, RunReplace prints it as the closing total.
    void StatusChanged(const std::string& text) override { lastStatus_ = text; }
    void FolderSkipped(const std::string&, const std::string& description) override
    {
        err_ << CliField(description) << "\n";
    }
    // Prints nothing yet: the text and the flag wait for FileDone, which relies on this call for
    // the same file having come first.
    void FileResult(int32_t, const FileStepResult& result) override
    {
        result_ = result.text;
        // A diff is shown only for a file that counts as replaced and had at least one match.
        changes_ = result.outcome == FileOutcome::Replaced && result.matches > 0;
    }
    void RewriteFailed(const std::string& path, const std::string& cause) override
    {
        err_ << RewriteFailedMessage(CliField(path), cause) << "\n";
    }
    void FileDone(int32_t index) override
    {
        // The index counts from 1, so index 1 is the first file of the list.
        const clsFile& file = *(list_.begin() + (index - 1));
        const std::string& path = file.FilePath();
        // With --diff the file's changes take the place of its line, and a file without changes
        // prints nothing, so out stays a patch that can be applied.
        if (diff_) {
            if (changes_)
                Diff(file);
            return;
        }
        // The escaping keeps tabs and newlines out of both fields, so the tab between them and the
        // newline at the end are the only ones in the record.
        WriteCliField(out_, path);
        out_.put('\t');
        WriteCliField(out_, result_);
        out_.put('\n');
        // The rows take the texts as they are; the escaping above is meant for the printed lines
        // only.
        if (keepRows_)
            rows_.push_back({path, result_});
    }

    const std::string& LastStatus() const { return lastStatus_; }
    // Not const, so that RunReplace can move the rows into the report. They are not to be used
    // after that.
    std::vector<std::vector<std::string>>& Rows() { return rows_; }
    bool DiffFailed() const { return diffFailed_; }

private:
    // The whole diff is built before any of it is written, so a file that cannot be read leaves no
    // partial diff on out. The failure is told on err and remembered for the exit status, and the
    // run goes on with the next file.
    void Diff(const clsFile& file)
    {
        try {
            const std::string diff = UnifiedDiff(file, *diff_);
            // Written byte for byte, without CliField: patch has to find the same bytes in the
            // diff as in the file.
            out_.write(diff.data(), static_cast<std::streamsize>(diff.size()));
        } catch (const FsError& error) {
            err_ << CliField(error.description()) << "\n";
            diffFailed_ = true;
        }
    }

    // A reference, because the list is still empty when this object is made; the engine fills it
    // during the run and FileDone reads from it.
    const colFiles& list_;
    bool keepRows_;
    std::ostream& out_;
    std::ostream& err_;
    std::string lastStatus_;
    std::string result_;
    bool changes_ = false; // the file's new content differs
    std::vector<std::vector<std::string>> rows_;
    // Null unless --diff was given. It points at a local of RunReplace, which has to outlive this
    // object.
    const SearchSpec* diff_;
    bool diffFailed_ = false;
};

} // namespace

// Lays the arguments over the settings, runs the engine while CliProgress prints, then closes the
// history, writes the report and works out the exit status: 2 for a refusal, 1 when something
// failed, 0 otherwise, or the status of a stop signal.
int RunReplace(const Args& args, std::ostream& out, std::ostream& err)
{
    ReplaceOptions options;
    if (const auto problem = ParseOptions(args, options)) {
        err << "parvane-cli replace: " << CliMessage(*problem) << "\n\n" << kReplaceUsage;
        return 2;
    }
    if (options.help) {
        out << kReplaceUsage;
        return 0;
    }
    // The remembered texts are the fallback for --ext and --exclude. Sub-folders and the two
    // phrases fall back to fixed values instead, so what the window last searched for does not
    // slip into a run.
    ReplaceRequest request = ReplaceRequest::FromSettings();
    request.folder = *options.folder;
    request.extensions = options.extensions.value_or(request.extensions);
    request.exclude = options.exclude.value_or(request.exclude);
    request.includeSubfolders = options.subfolders.value_or("1") == "1";
    request.findPhrase = options.findPhrase.value_or(std::string());
    request.replacement = options.replacement.value_or(std::string());
    // Whether the option was given decides, not its text, so an empty TEXT still replaces.
    request.mode = options.replacement ? ReplaceMode::FindAndReplace : ReplaceMode::FindOnly;
    request.matchCase = options.matchCase;
    request.regex = options.regex;
    request.wholeWord = options.wholeWord;
    request.preserveCase = options.preserveCase;
    // --diff counts as a dry run for the engine; only what CliProgress prints differs.
    request.dryRun = options.dryRun || options.diff;
    if (options.threads)
        request.threads = *ParseThreadCount(*options.threads);
    if (const CheckResult refusal = request.Check(AgreeToEverything)) {
        err << CliMessage(refusal->text) << "\n";
        return 2;
    }
    colFiles list;
    const SearchSpec search = request.Spec();
    CliProgress progress(
        list, options.report.has_value(), out, err, options.diff ? &search : nullptr);
    std::optional<CliHistoryRun> history;
    // A count or a dry run writes no file, so it gets no history and no hook before changes.
    if (request.mode == ReplaceMode::FindAndReplace && !request.dryRun) {
        history.emplace(options.noHistory, err);
        // The engine calls this with the files it listed, and false makes it decline the run. The
        // lambda refers to request, options' phrase texts copied into it, and history, so it may
        // be called only while these locals live.
        request.beforeChanges = [&](const colFiles& listed) {
            // The files that hold the phrase are read for it only when not all would fit.
            if (!history->Room(FilesToKeep(request, listed, false), request.threads,
                    [&] { return FilesToKeep(request, listed, true); }))
                return false;
            // Reached only once Room has agreed, so a run refused for lack of room never begins
            // its journal.
            history->Begin({"replace", request.folder, {request.folder},
                "--find " + request.findPhrase + " --replace " + request.replacement, 0});
            return true;
        };
    }
    // Qualified to tell the engine's function from this one, which has the same name.
    const ReplaceRunSummary summary = parvane::RunReplace(request, list, progress, StopToken());
    // Room has already printed the reason on err, so nothing is added here.
    if (summary.declined)
        return 2;
    // Left out with --diff, where the total would be a stray line in the patch.
    if (!options.diff)
        out << CliMessage(progress.LastStatus()) << "\n";
    // Lines are not flushed one by one, so this brings them out before the history's notices go to
    // err.
    out.flush();
    // Passes on whether the run was stopped, which the destructor's own End() could not tell.
    if (history)
        history->End(summary.stopped);

    bool failed = summary.AnythingFailed() || progress.DiffFailed();
    if (options.report) {
        ReplaceReportInput report;
        report.title = "Find and Replace";
        report.folder = request.folder;
        report.extensions = request.extensions;
        report.exclude = request.exclude;
        report.findPhrase = request.findPhrase;
        report.replacement = request.replacement;
        // Moves the rows out of progress; this is their last use.
        report.results
            = ReplaceResultList(ResultColumnCaption(request.mode), std::move(progress.Rows()));
        // The run is already done at this point, so a report that cannot be written gives status 1
        // and a message, not the 2 of a refusal.
        try {
            WriteTextFile(*options.report, true, BuildReplaceReport(report));
        } catch (const FsError& error) {
            err << "parvane-cli replace: the report was not written: "
                << CliMessage(error.description()) << "\n";
            failed = true;
        }
    }
    // A stop signal outranks a failure: SIGTERM is 15 and gives 143 even when files failed. The
    // report has been written by then, with the rows gathered up to the stop.
    if (summary.stopped && StopSignal() != 0)
        return StoppedStatus("replace", err);
    return failed ? 1 : 0;
}

} // namespace parvane::cli
