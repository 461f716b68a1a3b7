#pragma once
// Undo: puts back what an entry changed, file by file, only where the file is still exactly as
// the run left it (identity and hash), and renames back through the renamer's plan checks. An
// undo is itself an entry, so it can be undone; a stopped undo is finished by undoing the entry
// again.

#include "common/RunHooks.h"
#include "history/History.h"

#include <cstdint>
#include <string>
#include <vector>

namespace parvane {

struct UndoFile {
    std::string path;
    bool putBack = false; // done (or, previewing, would be done)
    std::string action; // what undo does or would do: "put back", "remove", "rename back to X"
    std::string reason; // why it is left (empty when putBack)
};

struct UndoResult {
    std::string refused; // not empty: nothing was done, for this reason (one sentence)
    int64_t undoEntry = 0; // the undo's own entry
    std::vector<UndoFile> files;
    int64_t toDo = 0; // files (and renames) the entry still had to put back
    int64_t putBack = 0;
    int64_t left = 0;
    bool stopped = false;
    std::vector<std::string> notices; // of the undo's journal
};

// What undo of the entry would do, file by file, changing nothing (the stop token is asked
// between files).
UndoResult PreviewUndo(History& history, int64_t id, const RunHooks& hooks = {});

// Undoes the entry (the stop token is asked between files).
UndoResult Undo(History& history, int64_t id, const RunHooks& hooks = {});

// Whether some file or rename of the entry is not put back yet.
bool HasSomethingToUndo(const EntryRecord& entry);

// Whether the entry can be undone and, when not (or not in full), why, in a few words: "Yes",
// "In part: 3 originals were not kept", "No: undone by 12". running: its process still runs.
std::string UndoVerdict(const EntryRecord& entry, bool running);

// The tool of an entry as people call it: "Directory comparison", "Find and replace", "Rename
// images", "Undo of 12".
std::string ToolTitle(const EntryRecord& entry);

// The newest entry that still has something to put back and is a run, or the undo of an undo
// (a redo: it made the run's changes again); 0 when there is none.
int64_t NewestUndoable(History& history);

// "Undo stopped after 3 of 10 files; undo the entry again to finish it." and the like: the
// closing text of an undo.
std::string UndoClosingText(const UndoResult& result);

} // namespace parvane
