#pragma once
// The file work of undo and recovery, beside the real file-system layer (whose places and
// descriptors it uses): finding an entry's files again without passing a link, telling whether
// a file is still as a run left it, and putting kept originals back.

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

// Empty when the entry at place is still what the step left (identity and hash), else why not;
// now gets its lstat.
std::string ChangedSince(const fs::Place& place, const StepRecord& step, struct stat& now);

// Writes the kept copy's bytes over the open file in place, then its recorded mode and times.
// 0 or an errno.
int WriteBackInPlace(int keptFd, int fd, const StepRecord& step);

std::vector<std::string> SplitRoots(const std::string& roots);

} // namespace parvane::history
