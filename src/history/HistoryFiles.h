#pragma once
// The file work of undo and recovery, beside the real file-system layer (whose places and
// descriptors it uses): finding an entry's files again without passing a link, telling whether
// a file is still as a run left it, and putting kept originals back.

#include "common/FsGuard.h"
#include "common/FsJournal.h"
#include "common/FsPosix.h"
#include "history/HistoryStore.h"

#include <string>
#include <vector>

namespace parvane::history {

// The place of a recorded path: below the entry's chosen folder it lies in (no link passed
// below it), else as a plain path.
fs::Place PlaceOfRecorded(const std::string& path, const std::vector<std::string>& roots);

// The hash of the entry at place (a file's bytes, a link's text); err set on failure.
ContentDigest HashEntry(int dir, const std::string& name, const struct stat& st, int& err);

// A file found as a run left it. A file (not a link) is held open, under a lease where the file
// system and the user's rights give one, so that a write another program asks for from then on
// shows.
struct FoundFile {
    fs::Fd fd; // not open for a link, nor when only looked at
    fs::Lease lease = fs::Lease::None;
    int leaseType = F_RDLCK;
    struct stat st { };
    // Nobody asked to write to it since it was found, and its size and time are as they were.
    bool Unchanged() const;
    // And it is still the entry at place.
    bool StillAt(const fs::Place& place) const;
};

// How a file is found: only looked at, or held open to be put back by a rename (read) or
// written over in place (write).
enum class Hold { None, Read, Write };

inline constexpr const char* kChangedAfterRun = "it was changed after the run";

// Empty when the entry at place is still what the step left (identity and hash), else why not.
std::string FindAsLeft(const fs::Place& place, const StepRecord& step, Hold hold, FoundFile& found);

// FindAsLeft only looking; now gets the entry's lstat.
std::string ChangedSince(const fs::Place& place, const StepRecord& step, struct stat& now);

// Writes the kept copy's bytes over the open file in place, then its recorded mode and times.
// 0 or an errno.
int WriteBackInPlace(int keptFd, int fd, const StepRecord& step);

std::vector<std::string> SplitRoots(const std::string& roots);

// The entry id in a temporary name of a journaled run (".NAME.parvane-h{id}-XXXXXX"), or 0.
int64_t TempOwner(std::string_view name);
// "Removed 1 temporary file left in {folder} by an interrupted run."
std::string LeftoversRemovedText(size_t count, const std::string& folder);
// Removes the temporaries the entry's run left (only a run that never ended leaves them) in
// its chosen folders, the folders its steps lie in, the folders it made and those it noted
// (alsoIn); a sentence for each folder that had some.
std::vector<std::string> RemoveLeftovers(int64_t entry, const std::vector<StepRecord>& steps,
    const std::vector<std::string>& roots, const std::vector<std::string>& alsoIn = {});

// The process's working folder; empty when it has none (it was removed).
std::string WorkingFolder();
// The path made absolute against cwd (the working folder as a run began), so that the entry
// finds its files again from anywhere. "." parts and doubled slashes go; ".." stays, since a
// link before it leads elsewhere than its text says. Without cwd it stays as it is.
std::string AbsolutePath(const std::string& path, const std::string& cwd);

} // namespace parvane::history
