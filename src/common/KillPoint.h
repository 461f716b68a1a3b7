#pragma once
// A test hook for the crash tests: PARVANE_KILL_AT=NAME[:N] makes the process kill itself
// (SIGKILL, as a power cut or kill -9 would end it) the N-th time (default the first) it
// reaches the point NAME. Unset, a point costs one flag test. PARVANE_KILL_AT=NAME:N:INT (or
// TERM, HUP) sends that signal to the process there instead, once, and lets it go on.
//
// Points: "in-place-written" (an in-place write has put the new bytes in, not yet cut the file
// to size or flushed it), "rewrite-commit" (a rewrite's temporary file is whole, not yet in
// place), "rename-move" (before a move of the renamer), "undo-checked" (an undo has found a
// file as the run left it, and not yet put it back), "undo-put-back" (an undo has put a file
// back, and not yet marked it so in the entry it undoes), "undo-renamed" (an undo has given a
// folder's files their old names, and not yet marked them so), "step-logged" (a step of the
// history is in its run's log, its change not yet begun), "steps-batch" (the history's database
// is about to take a batch of logged steps, also the last one as a run ends), "rename-copy"
// (before a copy of the renamer's Preserve).

#include <functional>

namespace parvane {

void KillPoint(const char* name);

// In-process tests: a function called at each point reached, on the thread that reaches it
// (another program's change at that very moment); an empty one removes it. Set it while no
// run goes on.
void SetPointHook(std::function<void(const char* name)> hook);

} // namespace parvane
