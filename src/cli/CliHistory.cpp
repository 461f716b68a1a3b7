// parvane-cli history and undo: the entries of the history, the files of one and what undo
// would do with them, and undo itself.

#include "cli/CliArgs.h"
#include "cli/CliFields.h"
#include "cli/CliHistoryRun.h"
#include "cli/CliStop.h"
#include "history/HistoryRecovery.h"
#include "history/HistoryUndo.h"

#include <QDateTime>
#include <charconv>

namespace parvane::cli {

namespace {

// Shows the history and undoes an entry of it. RunHistory lists the entries or, given an id,
// prints what PreviewUndo finds; RunUndo carries the undo out, for the given id or the one
// NewestUndoable picks. Both read ids through ParseId and print an UndoResult through PrintFiles,
// so a preview and a real undo have the same columns. The history must be Available before it is
// read, and a refusal goes through Refused to standard error with status 2.
const char* const kHistoryUsage
    = "Usage: parvane-cli history [ID]\n"
      "\n"
      "Without ID: one line per entry of the history, newest first: its id, time, tool, folder,\n"
      "files changed and state. With ID: one line per file of that entry: its path, what undo\n"
      "would do, and why it would leave the file when it would.\n";

const char* const kUndoUsage
    = "Usage: parvane-cli undo [ID]\n"
      "\n"
      "Puts back what the entry changed, where each file is still exactly as the run left it.\n"
      "Default: the newest entry with something to put back that is not an undo, or that is\n"
      "the undo of an undo (which made the run's changes again). One line per file: its path,\n"
      "what was done, and why a file was left; then the closing text.\n"
      "\n"
      "Exit status: 0 every file put back; 1 some were left; 2 refused.\n";

// The whole text must be one positive decimal number. "12a" is refused because reading stops at
// the a, " 12" and "+12" because from_chars takes neither a blank nor a plus sign, and a number
// too large for 64 bits by its error code. Refusing 0 keeps it free to mean "no entry" in RunUndo.
std::optional<int64_t> ParseId(const std::string& text)
{
    int64_t id = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec != std::errc() || end != text.data() + text.size() || id <= 0)
        return std::nullopt;
    return id;
}

std::string TimeText(int64_t ms)
{
    // The milliseconds are shown in the local time zone, which is what fromMSecsSinceEpoch gives
    // by default.
    return QDateTime::fromMSecsSinceEpoch(ms).toString("yyyy-MM-dd HH:mm:ss").toStdString();
}

// An undoneBy of 0 means that no entry undid this one; with 12, the text is the state followed by
// ", undone by 12".
std::string StateText(const EntryRecord& entry)
{
    if (entry.undoneBy != 0)
        return entry.state + ", undone by " + std::to_string(entry.undoneBy);
    return entry.state;
}

void PrintFiles(const UndoResult& result, bool done, std::ostream& out)
{
    for (const UndoFile& file : result.files) {
        out << CliField(file.path) << '\t';
        // Three columns in either case: a file that is put back has an empty third one, so its
        // line ends in a tab, and a file that is left has the reason there. The done flag adds ":
        // done" to the action, which a preview must not claim.
        if (file.putBack)
            out << CliField(done ? file.action + ": done" : file.action) << '\t' << '\n';
        else
            out << "leave" << '\t' << CliField(file.reason) << '\n';
    }
}

int Refused(std::ostream& err, const std::string& text)
{
    err << CliField(text) << "\n";
    return 2;
}

} // namespace

int RunHistory(const Args& args, std::ostream& out, std::ostream& err)
{
    ParsedArgs parsed;
    if (std::string usage = ParseArgs(args, KnownOptions {}, parsed);
        !usage.empty() || parsed.positional.size() > 1) {
        err << "parvane-cli history: "
            << CliMessage(usage.empty() ? "more than one id given" : usage) << "\n\n"
            << kHistoryUsage;
        return 2;
    }
    if (parsed.help) {
        out << kHistoryUsage;
        return 0;
    }
    History& history = History::Mine();
    if (!history.Available())
        return Refused(err, history.UnavailableText());
    if (parsed.positional.empty()) {
        // A run killed since the last start is finished or rolled back first (as a writing
        // command does), so that its count is what it changed, not what had reached the
        // database.
        for (const std::string& told : RecoverInterrupted(history))
            err << CliField(told) << "\n";
        // The count column is the sum of two numbers: an entry with 3 files and 2 renames shows 5.
        for (const EntryRecord& entry : history.Store().Entries()) {
            out << entry.id << '\t' << TimeText(entry.startedMs) << '\t' << entry.tool << '\t'
                << CliField(entry.folder) << '\t' << (entry.files + entry.renames) << '\t'
                << StateText(entry) << '\n';
        }
        return 0;
    }
    const std::optional<int64_t> id = ParseId(parsed.positional.front());
    if (!id)
        return Refused(
            err, "parvane-cli history: '" + parsed.positional.front() + "' is no entry id");
    const UndoResult preview = PreviewUndo(history, *id);
    if (!preview.refused.empty())
        return Refused(err, preview.refused);
    PrintFiles(preview, false, out);
    // Notices go to standard error, apart from the file lines, and leave the status at 0.
    for (const std::string& notice : preview.notices)
        err << CliField(notice) << "\n";
    return 0;
}

int RunUndo(const Args& args, std::ostream& out, std::ostream& err)
{
    ParsedArgs parsed;
    if (std::string usage = ParseArgs(args, KnownOptions {}, parsed);
        !usage.empty() || parsed.positional.size() > 1) {
        err << "parvane-cli undo: " << CliMessage(usage.empty() ? "more than one id given" : usage)
            << "\n\n"
            << kUndoUsage;
        return 2;
    }
    if (parsed.help) {
        out << kUndoUsage;
        return 0;
    }
    // A named object, so it lives until the function returns; it is made before the history is
    // searched for an entry or changed.
    const CliHistoryRun recovery(true, err); // an undo writes: interrupted runs first
    History& history = History::Mine();
    if (!history.Available())
        return Refused(err, history.UnavailableText());
    int64_t id = 0;
    if (!parsed.positional.empty()) {
        const std::optional<int64_t> given = ParseId(parsed.positional.front());
        if (!given)
            return Refused(
                err, "parvane-cli undo: '" + parsed.positional.front() + "' is no entry id");
        id = *given;
    } else {
        // Here 0 is the answer for "none found", which cannot be mistaken for an id the user gave.
        id = NewestUndoable(history);
        if (id == 0)
            return Refused(err, "There is nothing to undo.");
    }
    RunHooks hooks;
    // Hands the stop token to the undo, whose result then tells through stopped whether it ended
    // early.
    hooks.stop = StopToken();
    const UndoResult result = Undo(history, id, hooks);
    if (!result.refused.empty())
        return Refused(err, result.refused);
    PrintFiles(result, true, out);
    out << UndoClosingText(result) << '\n';
    for (const std::string& notice : result.notices)
        err << CliField(notice) << "\n";
    // Comes after the file lines and the closing text, so that an undo broken off by a signal
    // still reports what it did. A stop without a signal falls through to status 1 below.
    if (result.stopped && StopSignal() != 0)
        return StoppedStatus("undo", err);
    // 0 needs both: no file left and no early stop. With left at 2 the status is 1, even if other
    // files were put back.
    return result.left == 0 && !result.stopped ? 0 : 1;
}

} // namespace parvane::cli
