#pragma once
// Ctrl+C (SIGINT), SIGTERM and SIGHUP stop a command that changes files as the window's Stop
// does: no file is started after the signal, the files in hand are finished, the history's
// entry is closed as stopped, and the command prints what it did and says it was stopped. A
// second signal, or one while no such run goes on, ends the program at once as before.

#include <ostream>
#include <stop_token>

namespace parvane::cli {

// Called once by main before any thread is started: from then on a thread of its own takes
// the three signals.
void TakeStopSignals();

// The token that stops the command's run. From the first call on, the first signal asks the
// run to stop instead of ending the program.
std::stop_token StopToken();

// The output could not be written (err: its errno). When its reader has gone (EPIPE, as when
// the command's output is piped into `head` or a pager that was quit), a run that holds the
// token stops as it would on a signal (SIGPIPE, which is otherwise ignored); any other
// command ends as SIGPIPE would end it.
void OutputLost(int err);

// The signal that stopped the run, or 0.
int StopSignal();

// Says on err that the command was stopped, and returns its exit status: 128 + the signal's
// number, as a shell gives a command the signal ended.
int StoppedStatus(const char* command, std::ostream& err);

} // namespace parvane::cli
