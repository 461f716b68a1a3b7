#pragma once
// Inside the real file-system layer: one change of an entry, told to the journal of the run
// (when the thread has one), so that every write point of the layer records the same way.
// Without a journal every call here does nothing.

#include "common/FsPosix.h"
#include "common/WriteJournal.h"

namespace parvane::fs {

// What a new entry with this stat and hash leaves once in place.
LeftBehind LeftBy(const struct stat& st, const ContentDigest& hash);

class JournaledChange {
public:
    explicit JournaledChange(WriteJournal* journal = CurrentJournal())
        : journal_(journal)
    { }
    ~JournaledChange();
    JournaledChange(const JournaledChange&) = delete;
    JournaledChange& operator=(const JournaledChange&) = delete;

    WriteJournal* journal() const { return journal_; }

    // Just before the rename that puts the new entry (made: its stat; whole and flushed) at
    // place; existing: what is there now (null: nothing).
    void BeforeRename(const Place& place, const struct stat* existing, const struct stat& made,
        const ContentDigest& hash);
    // Before writing over the file in place: a descriptor for the journal's copy of the
    // original, or an invalid one (keep a private copy instead).
    Fd KeepCopyFor(const Place& place, const struct stat& existing);
    void WritingInPlace(int64_t newSize, const ContentDigest& hash);
    // The change took place; in place, fd is the file written (its identity is taken now).
    void Done(int fd = -1, const ContentDigest* hash = nullptr);
    // The change failed halfway and the kept original is the only whole copy: the step stays
    // open, for the next start to finish.
    void KeepUnfinished() { finished_ = true; }
    // The change will not happen (the entry is as it was): the journal drops its step now.
    void Cancel() noexcept;

private:
    WriteJournal* journal_;
    WriteJournal::Step step_ = WriteJournal::kNoStep;
    bool finished_ = false;
};

// The folder the run is about to make a temporary in: the journal hears of it once.
void EnteringFolder(const Place& place);

} // namespace parvane::fs
