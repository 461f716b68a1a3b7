#pragma once
// Inside the real file-system layer and the history: keeping other writers' changes. A lease
// shows that another program asked to write a file while it was being read or rewritten; a
// checked exchange puts a file in place only if the one it displaces is the file that was
// looked at.

#include "common/FsPosix.h"

#include <functional>
#include <string>
#include <sys/stat.h>

namespace parvane::fs {

// While a file is read and rewritten, a lease keeps other programs' writes out: one that opens
// the file for writing breaks it and waits (up to the system's lease break time) until the
// rewrite lets go, and the rewrite, seeing the break, leaves the file as it now is. Only the
// file's owner (or a process allowed to) may take one, and not on every file system; without
// one the file's identity is compared, as always.
enum class Lease {
    Held,
    Busy, // someone has the file open for writing: no lease, and the file is not rewritten
    None, // no lease here (not the owner, a file system without them)
};

// A read lease on a descriptor open for reading only.
Lease TakeReadLease(int fd);
// A write lease on a descriptor open for writing: no one else may have the file open at all.
Lease TakeWriteLease(int fd);
// Whether another program asked to open the file since the lease of this type was taken (or
// the system took the lease back after its break time).
bool LeaseBroken(int fd, int type);

enum class Exchanged {
    Done, // `from` is at `to`; what was at `to` (the expected file) is now at `from`
    Changed, // another file, or a change, came between: exchanged back, both as they were
    Failed, // the exchange could not be made (err): nothing moved
    Stuck, // the exchange back failed (err): the displaced file is at `from`
};

// Puts the entry `from` at `to` in one step, and keeps the change only when what it displaced
// is `expected` (device and inode, as looked at) and `unchanged()` (when given) still holds;
// otherwise exchanges the two back. Where the file system cannot exchange, the name is looked
// at once more and `from` renamed over it (what it displaced is then gone).
Exchanged ExchangeChecked(int fromDir, const std::string& from, int toDir, const std::string& to,
    const struct stat& expected, const std::function<bool()>& unchanged, int& err);

} // namespace parvane::fs
