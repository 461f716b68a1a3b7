#pragma once
// Renaming the ticked entries of the file list: in place, or as renamed copies in the folder's
// "Renamed Files" sub-folder. The plan (RenamePlan.h) is checked and ordered before anything
// moves; no move ever replaces a file, and a copy replaces an older copy only by taking its name,
// never by writing through it.

#include "rename/RenameList.h"
#include "rename/RenamePlan.h"

#include <string>
#include <vector>

namespace parvane {

enum class RenameOutcome {
    NotInRun, // not ticked
    Renamed, // has its new name (with preserve: a copy of it under the new name)
    Unchanged, // its new name is the name it has: in place nothing was done; with preserve the
               // copy has the file's own name
    Failed, // the move or copy failed; the reason says why
    Blocked, // in place: its new name is still held by an entry that could not be renamed
    Undone, // in place: it trades names with an entry that could not be renamed, so the trade
            // was put back and it keeps its name
    NoNewName, // ticked, but without a new name
    NotReached, // the run was stopped before it
};

struct EntryResult {
    RenameOutcome outcome = RenameOutcome::NotInRun;
    std::string reason; // for Failed, Blocked, Undone, NoNewName and NotReached: one sentence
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
    size_t ticked = 0; // entries that took part, those with their own name as new name left out
    size_t renamed = 0; // of those, the ones with the outcome Renamed
    size_t unchanged = 0; // entries with the outcome Unchanged
    size_t replaced = 0; // with preserve: older copies in "Renamed Files" that a copy replaced
};

// Renames the ticked entries through gFSO(): copies into "Renamed Files" with preserve, else
// moves in the folder itself. A failed entry is recorded and the run goes on. Reports each
// entry's original name as progress and stops between entries when asked (never halfway
// through a ring). The list must stay as it is until the run returns (a window keeps its
// controls disabled, or runs it over a copy). `listed` as for FindClashes. The journal of the
// calling thread (CurrentJournal) hears the moves in place before the first of them.
RenameRunResult RenameFiles(const std::string& folder, const RenameList& list, bool preserve,
    const RunHooks& hooks = {}, const ListResult* listed = nullptr);

// With preserve: the copies in "Renamed Files" the run would put its own in place of, where
// they are there (the history keeps the replaced ones).
std::vector<std::string> CopiesPreserveWouldReplace(
    const std::string& folder, const RenameList& list);

} // namespace parvane
