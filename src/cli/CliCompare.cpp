// parvane-cli compare: the comparison window's run without the window. Options not given take
// the values the window would start with; the settings are only read, never written.

#include "cli/CliCommands.h"

#include "cli/CliArgs.h"
#include "cli/CliFields.h"
#include "cli/CliHistoryRun.h"
#include "cli/CliReportFile.h"
#include "cli/CliStop.h"

#include "common/FileSystem.h"
#include "common/General.h"
#include "compare/CompareEngine.h"
#include "compare/ComparePlan.h"
#include "compare/CompareRepair.h"
#include "compare/CompareReport.h"
#include "compare/CompareRequest.h"
#include "history/HistoryRecovery.h"

#include <algorithm>
#include <array>
#include <optional>
#include <thread>

namespace parvane::cli {

namespace {

// The numbers in this text (seven digits, 86400, 1024) are typed out and follow no constant;
// whoever changes a limit in the parsing has to change it here as well.
const char* const kCompareUsage
    = "Usage: parvane-cli compare SOURCE TARGET [--flags BITS] [--subfolders 0|1]\n"
      "        [--full-path 0|1] [--exclude-ext TEXT] [--exclude-prefix TEXT]\n"
      "        [--content] [--time-tolerance SECS] [--ignore-hour-shift]\n"
      "        [--fix source|target] [--dry-run] [--report FILE] [--threads N] [--no-history]\n"
      "\n"
      "BITS: seven digits 0/1 for SRC_NOT_TGT, TGT_NOT_SRC, SRC_NEWER, TGT_NEWER, SRC_SIZE,\n"
      "DIR_IN_SRC, DIR_IN_TGT.\n"
      "\n"
      "--content: files of equal size are read and compared byte by byte; their contents, not\n"
      "their dates, decide. --time-tolerance SECS: times that many seconds apart (0 to 86400)\n"
      "count as equal. --ignore-hour-shift: times exactly an hour apart count as equal.\n"
      "\n"
      "--fix DIRECTION --dry-run: prints the copies the repair would make, one a line (copy,\n"
      "overwrite, overwrite-newer or mkdir, the path, the bytes), then the totals of each side,\n"
      "and writes nothing; exit status 1 when a copy would overwrite a newer file.\n"
      "\n"
      "--threads N: the comparison runs on N threads (default: one a core it may use); the\n"
      "output is the same for every N.\n"
      "\n"
      "Prints one line per row: kind, name, result icon, result text, Fix Source, Fix Target,\n"
      "separated by tabs. In a field, a tab, a newline and a backslash are written as \\t, \\n\n"
      "and \\\\, every other control character and every byte that is not UTF-8 as \\xHH.\n"
      "\n"
      "Exit status: 0 nothing flagged; 1 a row is flagged or could not be read, or a repair\n"
      "failed; 2 refused.\n";

// The side that is written to: Source ticks the rows' fixSource marks and copies into the source
// root. None only reports.
enum class FixDirection { None, Source, Target };

// Only compare starts from the settings; the other members belong to the command line and start
// switched off on every run.
struct CliCompareRequest {
    CompareRequest compare = CompareRequest::FromSettings();
    FixDirection fix = FixDirection::None;
    std::optional<std::string> reportFile;
    bool noHistory = false;
    bool dryRun = false;
};

// Nothing but exactly "0" or "1" is a value; the empty optional lets the caller tell a wrong word
// such as "true" from a plain off.
std::optional<bool> ParseSwitch(const std::string& value)
{
    if (value == "0")
        return false;
    if (value == "1")
        return true;
    return std::nullopt;
}

// Fills the request from the arguments; returns the usage error, or the empty text.
std::string ReadRequest(const ParsedArgs& parsed, CliCompareRequest& request)
{
    // ParseArgs has refused unknown and repeated names, so no option here overrides an earlier
    // one. A name that RunCompare makes known but that has no branch below would be accepted
    // without effect.
    for (const auto& [name, value] : parsed.options) {
        if (name == "--flags") {
            // The length has to be checked before the loop, which uses positions in value as
            // indexes into flags. By the order in the usage text, "0110000" sets TGT_NOT_SRC and
            // SRC_NEWER and clears the other five.
            if (value.size() != request.compare.options.flags.size()
                || value.find_first_not_of("01") != std::string::npos)
                return "--flags needs seven digits 0 or 1, not '" + value + "'";
            for (size_t bit = 0; bit < value.size(); ++bit)
                request.compare.options.flags[bit] = value[bit] == '1';
        } else if (name == "--subfolders" || name == "--full-path") {
            // Both options share this parsing; the conditional below yields the chosen field
            // itself, so the assignment writes straight into the options.
            const std::optional<bool> on = ParseSwitch(value);
            if (!on)
                return name + " needs 0 or 1, not '" + value + "'";
            (name == "--subfolders" ? request.compare.options.compareSubfolders
                                    : request.compare.options.showFullPath)
                = *on;
        } else if (name == "--content") {
            request.compare.options.compareContents = true;
        } else if (name == "--ignore-hour-shift") {
            request.compare.options.ignoreHourShift = true;
        } else if (name == "--time-tolerance") {
            const std::optional<int64_t> seconds = ParseTimeTolerance(value);
            if (!seconds)
                return "--time-tolerance needs a whole number of seconds from 0 to "
                    + std::to_string(kLongestTimeTolerance) + ", not '" + value + "'";
            request.compare.options.timeToleranceSeconds = *seconds;
        } else if (name == "--exclude-ext") {
            request.compare.options.extensionList = value;
        } else if (name == "--exclude-prefix") {
            request.compare.options.prefixList = value;
        } else if (name == "--fix") {
            if (value == "source")
                request.fix = FixDirection::Source;
            else if (value == "target")
                request.fix = FixDirection::Target;
            else
                return "--fix needs source or target, not '" + value + "'";
        } else if (name == "--report") {
            // The path is checked while the arguments are read, so a refused one ends the command
            // before any folder is compared or repaired.
            if (std::string refused = CheckOutputFile("--report", value); !refused.empty())
                return refused;
            request.reportFile = value;
        } else if (name == "--dry-run") {
            request.dryRun = true;
        } else if (name == kNoHistoryOption) {
            request.noHistory = true;
        } else if (name == "--threads") {
            const std::optional<unsigned> threads = ParseThreadCount(value);
            if (!threads)
                return "--threads needs a whole number from 1 to 1024, not '" + value + "'";
            request.compare.options.threads = *threads;
        }
    }
    // This waits until the loop is over because --dry-run may stand before or after --fix.
    if (request.dryRun && request.fix == FixDirection::None)
        return "--dry-run needs --fix source or --fix target";
    const std::vector<std::string>& folders = parsed.positional;
    if (folders.size() > 2)
        return "too many folders: '" + folders[2] + "'";
    // A folder not given is an empty selector: the window's own check reports it.
    request.compare.sourceRoot = folders.empty() ? std::string() : folders[0];
    request.compare.targetRoot = folders.size() > 1 ? folders[1] : std::string();
    return {};
}

// The fixed pieces of a row's line, made once: a million rows are a million lines. A line is
// lead[kind] name middle[result icon] [result text] tail[fix source][fix target].
struct RowPieces {
    // lead and middle are indexed by the number of an IconKey, tail by the numbers of two
    // FixMarks. A new enumerator that a row can carry needs these sizes raised, or FormatRows
    // reads past the end.
    std::array<std::string, 7> lead; // "File\t"
    std::array<std::string, 7> middle; // "\tArrowGreenDbl\t"
    std::array<std::array<std::string, 3>, 3> tail; // "\tNone\tOff\n"
};

const RowPieces& Pieces()
{
    // A local static is initialised once even when several threads arrive together, which matters
    // because FormatRows is called from the formatting threads of PrintRows.
    static const RowPieces pieces = [] {
        RowPieces made;
        for (size_t i = 0; i < made.lead.size(); ++i) {
            const std::string icon = IconKeyText(static_cast<IconKey>(i));
            made.lead[i] = icon + '\t';
            made.middle[i] = '\t' + icon + '\t';
        }
        // The first index is the source mark and the second the target mark, the order in which
        // FormatRows looks them up. The closing newline of each line is part of this piece.
        for (size_t s = 0; s < made.tail.size(); ++s)
            for (size_t t = 0; t < made.tail[s].size(); ++t)
                made.tail[s][t] = std::string("\t") + FixMarkText(static_cast<FixMark>(s)) + '\t'
                    + FixMarkText(static_cast<FixMark>(t)) + '\n';
        return made;
    }();
    return pieces;
}

// Appends the rows from "from" up to but not including "to"; emptying the text first is the
// caller's part. It changes nothing but "into", so calls with different texts can run side by side
// over the same rows.
void FormatRows(const std::vector<ComparisonRow>& rows, size_t from, size_t to, std::string& into)
{
    const RowPieces& pieces = Pieces();
    for (size_t i = from; i < to; ++i) {
        const ComparisonRow& row = rows[i];
        into += pieces.lead[static_cast<size_t>(row.kindIcon)];
        AppendCliField(into, row.displayName);
        into += pieces.middle[static_cast<size_t>(row.resultIcon)];
        // An equal row that was not repaired gets an empty result text. The tabs around it come
        // from middle and tail, so the line still has its six fields.
        if (row.result != ResultKind::Same || row.fixed)
            AppendCliField(into, row.resultText());
        into += pieces.tail[static_cast<size_t>(row.fixSource)][static_cast<size_t>(row.fixTarget)];
    }
}

// The rows one a line, in their order. A million rows are written in blocks formatted side by
// side on the comparison's threads, a few blocks at a time, so little is held at once.
void PrintRows(const std::vector<ComparisonRow>& rows, std::ostream& out, unsigned threads)
{
    constexpr size_t kBlock = 4096;
    // One worker for each full block, at most threads and at least one: 10000 rows hold 2 full
    // blocks, so 8 threads become 2 workers, while 4000 rows hold none and are formatted without
    // starting a thread.
    const size_t workers = std::max<size_t>(1, std::min<size_t>(threads, rows.size() / kBlock));
    std::vector<std::string> blocks(workers);
    // Each round takes kBlock rows per worker. With 10000 rows and 2 workers the rounds begin at 0
    // and 8192; in the second, block 0 takes rows 8192 to 9999 and block 1 has nothing left.
    for (size_t first = 0; first < rows.size(); first += kBlock * workers) {
        const auto format = [&](size_t k) {
            // The strings are used again in every round; without this the text of the round before
            // would be written a second time.
            blocks[k].clear();
            // Both ends are held to the number of rows, so a worker beyond the last row gets an
            // empty range instead of a start past the end.
            const size_t from = std::min(rows.size(), first + k * kBlock);
            FormatRows(rows, from, std::min(rows.size(), from + kBlock), blocks[k]);
        };
        if (workers == 1) {
            format(0);
        } else {
            // A jthread joins when it is destroyed, so leaving this scope waits for all the
            // blocks; only then are they written below. Each thread fills its own string and needs
            // no lock.
            std::vector<std::jthread> formatting;
            for (size_t k = 0; k < workers; ++k)
                formatting.emplace_back(format, k);
        }
        // Written in block order, not in the order the threads finished, which keeps the output
        // the same for every thread count.
        for (const std::string& block : blocks)
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
}

// Ticks every row that offers the direction.
void TickAll(std::vector<ComparisonRow>& rows, FixDirection fix)
{
    for (ComparisonRow& row : rows) {
        // A reference, so that the tick lands in the row itself. Only Off becomes On; any other
        // mark stays as it is.
        FixMark& mark = fix == FixDirection::Source ? row.fixSource : row.fixTarget;
        if (mark == FixMark::Off)
            mark = FixMark::On;
    }
}

// The plan and the repair both take their roots from here, so a dry run works out its paths from
// the same values as the real run.
RepairRoots RootsOf(const CompareRequest& compare)
{
    return {compare.sourceRoot, compare.targetRoot, compare.options.showFullPath};
}

// The plan of the ticked rows, one copy a line, then each side's totals; writes nothing.
// Returns the exit status: 1 when a copy would overwrite a newer file.
int PrintPlan(const std::vector<ComparisonRow>& rows, const CompareRequest& compare,
    std::ostream& out, std::ostream& err)
{
    // Plans what is ticked, so TickAll has to come first.
    const FixPlan plan = PlanFix(rows, RootsOf(compare));
    for (const PlanItem& item : plan.items)
        out << PlanActionText(item.action) << '\t' << CliField(item.path) << '\t' << item.bytes
            << '\n';
    for (const PlanSide* side : {&plan.source, &plan.target}) {
        if (!side->HasWork())
            continue;
        out << "Into " << CliField(side->root) << ": " << PlanSideText(*side) << ".\n";
        // Too little space is told here but does not change the exit status, which depends on
        // OverwritesNewer alone. The problems written to err below do not change it either.
        if (!side->EnoughSpace())
            out << CliField(NotEnoughSpaceText(*side)) << '\n';
    }
    if (plan.items.empty())
        out << "Nothing would be copied.\n";
    for (const std::string& problem : plan.problems)
        err << "parvane-cli compare: " << CliField(problem) << '\n';
    return plan.OverwritesNewer() ? 1 : 0;
}

// Repairs the ticked rows and returns the number of failed rows.
int32_t Repair(std::vector<ComparisonRow>& rows, const CliCompareRequest& request,
    CliHistoryRun& history, int32_t& fixedCount, std::ostream& err)
{
    int32_t failures = 0;
    RepairHooks hooks;
    hooks.stop = StopToken();
    // Called by the repair for a failure: it reports and counts it, and the repair's own result
    // stays the number of fixed rows. The captured references hold because hooks does not outlive
    // this function.
    hooks.failure = [&](const std::string& kind, const std::string& name, const FsError& error) {
        err << CliMessage(FixFailureMessage(kind, CliField(name), error)) << '\n';
        ++failures;
    };
    const RepairRoots roots = RootsOf(request.compare);
    // Asked before Begin and before the first copy, so at -1 no row has been repaired. The
    // negative value keeps this refusal apart from a count of failures; RunCompare turns it into
    // exit status 2.
    if (!history.Room(FilesFixWouldReplace(rows, roots)))
        return -1;
    // Begin and End enclose the copying, so the history run covers all of it. The second value is
    // the root being written to, and the two roots after it are always in the order source,
    // target.
    history.Begin(
        {"compare", request.fix == FixDirection::Source ? roots.sourceRoot : roots.targetRoot,
            {roots.sourceRoot, roots.targetRoot},
            "--fix " + std::string(request.fix == FixDirection::Source ? "source" : "target"), 0});
    fixedCount = FixSelectedDifferences(rows, roots, hooks);
    // End is told whether a stop was requested, so this has to be asked after the copying is over.
    history.End(hooks.StopRequested());
    return failures;
}

} // namespace

int RunCompare(const Args& args, std::ostream& out, std::ostream& err)
{
    ParsedArgs parsed;
    KnownOptions known {{kNoHistoryOption, OptionKind::Switch}, {"--content", OptionKind::Switch},
        {"--ignore-hour-shift", OptionKind::Switch}, {"--dry-run", OptionKind::Switch}};
    // These take a value and the names above are switches. The kind decides whether ParseArgs
    // consumes the next word, so a switch listed here by mistake would swallow a folder.
    for (const char* name : {"--flags", "--subfolders", "--full-path", "--exclude-ext",
             "--exclude-prefix", "--fix", "--report", "--threads", "--time-tolerance"})
        known.emplace(name, OptionKind::Value);
    std::string usage = ParseArgs(args, known, parsed);
    // Help is answered before ReadRequest, so it needs no folders and no correct values; an
    // unknown option beside it is still an error.
    if (usage.empty() && parsed.help) {
        out << kCompareUsage;
        return 0;
    }
    CliCompareRequest request;
    if (usage.empty())
        usage = ReadRequest(parsed, request);
    if (!usage.empty()) {
        err << "parvane-cli compare: " << CliMessage(usage) << "\n\n" << kCompareUsage;
        return 2;
    }
    // A refused check prints its message alone, without the usage text, since the command line
    // itself was well formed.
    if (const CheckResult refusal = request.compare.Check()) {
        err << CliMessage(refusal->text) << '\n';
        return 2;
    }

    // A repair finishes interrupted runs first, so the walk sees the folders as that leaves them;
    // the temporaries such runs left where that did not look are passed over.
    std::optional<CliHistoryRun> history;
    // Made only for a repair that writes. The last branch below is reached under the same
    // condition, which is why it can use *history without a test.
    if (request.fix != FixDirection::None && !request.dryRun)
        history.emplace(request.noHistory, err);
    // Has to be set before CompareFolders, which gets the options. Without a repair it is set only
    // where a history exists.
    if (history || History::MineExists())
        request.compare.options.isLeftover = LeftoverTemporaries(History::Mine());
    CompareResult result = CompareFolders(
        request.compare.sourceRoot, request.compare.targetRoot, request.compare.options);
    // A reference into result: the ticks and the repair change these rows, and the output and the
    // report further down show them as changed.
    std::vector<ComparisonRow>& rows = result.rows;
    int status = 0;
    if (request.fix == FixDirection::None) {
        for (const ComparisonRow& row : rows) {
            // Any icon but the double green arrow counts as flagged, and one such row is enough
            // for exit status 1.
            if (row.resultIcon != IconKey::ArrowGreenDbl)
                status = 1;
        }
        PrintRows(rows, out, CompareThreadCount(request.compare.options.threads));
    } else if (request.dryRun) {
        TickAll(rows, request.fix);
        status = PrintPlan(rows, request.compare, out, err);
    } else {
        // A row that could not be read, or a pipe, socket or device, leaves that part of the
        // trees unrepaired.
        for (const ComparisonRow& row : rows) {
            // Gathered before Repair, which is given the same rows to change; a later repair
            // without failures does not reset the status.
            if (row.result == ResultKind::Unreadable || row.result == ResultKind::NotRegular
                || row.result == ResultKind::CounterpartNotRegular)
                status = 1;
        }
        int32_t fixedCount = 0;
        TickAll(rows, request.fix);
        const int32_t failures = Repair(rows, request, *history, fixedCount, err);
        // Ends here without rows, count or report, as nothing was repaired.
        if (failures < 0)
            return 2; // not every original could be kept, and no --no-history
        if (failures > 0)
            status = 1;
        const bool stopped = StopSignal() != 0; // the repair's, not one while the rows go out
        PrintRows(rows, out, CompareThreadCount(request.compare.options.threads));
        out << FixedCountMessage(fixedCount) << '\n';
        // Comes last so that a stopped repair still lists its rows and count; its status replaces
        // the one gathered so far.
        if (stopped)
            status = StoppedStatus("compare", err);
    }

    // Reached by a comparison, a dry run and a repair alike. A failed write is reported and gives
    // status 1, but what was printed stands and a finished repair is kept.
    if (request.reportFile) {
        try {
            WriteTextFile(*request.reportFile, true,
                BuildCompareReport(rows, DefaultCompareReportLayout(),
                    CompareOptionsLine(request.compare.options)));
        } catch (const FsError& error) {
            err << "parvane-cli compare: " << CliMessage(error.what()) << '\n';
            status = 1;
        }
    }
    return status;
}

} // namespace parvane::cli
