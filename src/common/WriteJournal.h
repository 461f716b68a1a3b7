#pragma once
// The record a writing run keeps of every change it makes to the user's files, so that a kill
// in the middle can be finished or rolled back and the run can be undone. The history library
// implements it; the real file-system layer calls it at its write points, before a file is
// touched (write-ahead) and once it is done.
//
// A run's journal is put on the thread that does the work:
//
//     const JournalScope journal(run);   // null: the run keeps no history
//     FixSelectedDifferences(...);
//
// An engine that hands work to other threads takes CurrentJournal() on the calling thread and
// holds a JournalScope on each worker around the work it does for the run. A rewrite keeps the
// journal it was opened under, so its commit may run on any thread.

#include "common/ContentHash.h"
#include "common/FileSystem.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace parvane {

// What a change leaves at a name: the entry's identity and the hash of its bytes (of a link:
// of its text).
struct LeftBehind {
    FileIdentity identity;
    ContentDigest hash;
};

// An entry as the real layer has it: its folder open, its name there, its full path.
struct JournalPlace {
    int dir; // AT_FDCWD when name is a whole path
    const std::string& name;
    const std::string& path;
};

class WriteJournal {
public:
    using Step = uint64_t;
    static constexpr Step kNoStep = 0;

    virtual ~WriteJournal() = default;

    // What the run's temporary names carry after ".parvane-" (e.g. "h12-"), so that a later
    // run can tell them from anything else.
    virtual std::string_view TempTag() const = 0;
    // The run is about to make its first temporary file in this folder: the leftovers of
    // interrupted runs there are removed (when provably theirs) and told.
    virtual void EnteringFolder(int dir, const std::string& folder) = 0;

    // The entry at place (existing: its lstat, or null when nothing is there) is about to be
    // replaced by a rename with what `made` describes (already whole and flushed). Keeps the
    // original in the history and records the step. Does not throw: when the original cannot be
    // kept the step says why, and the change goes on.
    virtual Step BeforeReplace(
        const JournalPlace& place, const struct stat* existing, const LeftBehind& made)
        = 0;

    // The file at place is about to be written over in place. Returns a descriptor (the caller
    // closes it) of a new file in the history for the copy of the original, or -1 when none can
    // be had (the layer then keeps its own copy as without a journal).
    virtual int KeepCopyFor(const JournalPlace& place, const struct stat& existing, Step& step) = 0;
    // The copy is whole and flushed; the new content (its size and hash) is about to be
    // written. Recorded durably before the first byte, so a kill is rolled back on the next start.
    virtual void WritingInPlace(Step step, int64_t newSize, const ContentDigest& newHash) = 0;

    // The change is done; `left`, when given, is what it left (an in-place write).
    virtual void Done(Step step, const LeftBehind* left = nullptr) = 0;
    // The change did not happen: the entry is as it was, and its kept original goes.
    virtual void NotDone(Step step) noexcept = 0;

    // A folder was made at place (empty; made: its stat).
    virtual void CreatedFolder(const JournalPlace& place, const struct stat& made) = 0;

    // Renames in place within one folder, recorded before the first move so that an
    // interrupted plan can be finished on the next start; MovesDone after the last, saying
    // which of the plan's moves were made (made[i] for moves[i]). The names are the caller's
    // (a plan of 100,000 moves is not copied to be recorded).
    struct Move {
        std::string_view from;
        std::string_view to;
        uint64_t inode = 0; // the file's own inode (as a listing gives it); 0: looked up here
    };
    virtual void PlanMoves(const std::string& folder, const std::vector<Move>& moves) = 0;
    virtual void MovesDone(const std::vector<bool>& made) = 0;
};

// The journal of the work on this thread, or null.
WriteJournal* CurrentJournal();

class JournalScope {
public:
    explicit JournalScope(WriteJournal* journal);
    ~JournalScope();
    JournalScope(const JournalScope&) = delete;
    JournalScope& operator=(const JournalScope&) = delete;

private:
    WriteJournal* previous_;
};

} // namespace parvane
