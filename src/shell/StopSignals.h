#pragma once
// SIGTERM, SIGHUP and SIGINT (a session's logout, `systemctl stop`, the terminal the program was
// started from closed) close the main window as the user would: each window's run is stopped
// after the files in hand and its history entry closed as stopped, instead of the program
// ending in the middle of a write as a kill would leave it. A second signal ends the program at
// once.

class QWidget;

namespace parvane {

// Called once, with the main window made: from then on the three signals close it.
void CloseOnStopSignals(QWidget* frame);

// The signal that closed the window, or 0.
int StopSignalReceived();

} // namespace parvane
