#pragma once
// A test hook for the crash tests: PARVANE_KILL_AT=NAME[:N] makes the process kill itself
// (SIGKILL, as a power cut or kill -9 would end it) the N-th time (default the first) it
// reaches the point NAME. Unset, a point costs one flag test.
//
// Points: "in-place-written" (an in-place write has put the new bytes in, not yet cut the file
// to size or flushed it), "rewrite-commit" (a rewrite's temporary file is whole, not yet in
// place), "rename-move" (before a move of the renamer), "undo-put-back" (an undo has put a
// file back, and not yet marked it so in the entry it undoes).

namespace parvane {

void KillPoint(const char* name);

} // namespace parvane
