#pragma once
// Renaming the ticked entries of the file list: in place, or as renamed copies in the folder's
// "Renamed Files" sub-folder. The plan is checked before anything moves; renames in place are
// ordered so that chains and swaps among the ticked files succeed, and no move ever replaces a
// file.

#include "rename/RenameList.h"

#include <string>
#include <vector>

namespace parvane {

inline constexpr char kRenamedFilesFolder[] = "Renamed Files";

enum class RenameOutcome {
    NotInRun, // not ticked
    Renamed, // has its new name (with preserve: a copy of it under the new name)
    Failed, // the move or copy failed; the reason says why
    Blocked, // in place: its new name is still held by an entry that could not be renamed
    Undone, // in place: it trades names with an entry that could not be renamed, so the trade
            // was put back and it keeps its name
    NoNewName, // ticked, but without a new name
    NotReached, // the run was stopped before it
};

struct EntryResult {
    RenameOutcome outcome = RenameOutcome::NotInRun;
    std::string reason; // for every outcome but NotInRun and Renamed: one sentence
};

enum class RunOutcome {
    Done,
    Refused, // nothing was renamed; problems says why
    Stopped, // the stop token asked for it; the entries not reached say NotReached
};

struct RenameRunResult {
    RunOutcome outcome = RunOutcome::Done;
    bool preserve = false;
    std::vector<std::string> problems; // Refused: one sentence each
    std::vector<EntryResult> entries; // one per list row
    size_t ticked = 0; // entries that took part
    size_t renamed = 0; // of those, the ones with the outcome Renamed
};

// What would make the plan go wrong, one sentence each, in list order: a new name that is no
// file name, two ticked entries with one new name, and (in place) a new name held by a file or
// folder that is not being renamed. For the last the folder is listed, unless `listed` is the
// result of the ListImageFiles call that made this list a moment ago (leave it out when the
// folder may have changed since, as it may while a window waits for the user).
std::vector<std::string> FindClashes(const std::string& folder, const RenameList& list,
    bool preserve, const ListResult* listed = nullptr);

// Renames the ticked entries through gFSO(): copies into "Renamed Files" (replacing older copies
// there) with preserve, else moves in the folder itself. A failed entry is recorded and the
// run goes on. Reports each entry's original name as progress and stops between entries when
// asked (never halfway through a swap). The list must stay as it is until the run returns (a
// window keeps its controls disabled, or runs it over a copy). `listed` as for FindClashes.
RenameRunResult RenameFiles(const std::string& folder, const RenameList& list, bool preserve,
    const RunHooks& hooks = {}, const ListResult* listed = nullptr);

} // namespace parvane
