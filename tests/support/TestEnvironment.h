#pragma once
// Keeps tests out of the user's real profile: settings, temporary files and the opener all go
// to a temporary folder of the test run.

#include <string>

namespace parvane::test {

// Points XDG_CONFIG_HOME, XDG_DATA_HOME (the history) and TMPDIR at fresh folders and
// PARVANE_OPEN_COMMAND at a recorder script that appends each opened path to OpenedFilesLog(). Call
// once, before any Qt object. The folders are removed when the test program ends.
void SetUpTestEnvironment();

// The file the recorder appends opened paths to (one per line).
std::string OpenedFilesLog();

// Lets the event loop run until every opener started has ended or been left to run, so what
// they recorded, and any message of theirs, is there.
void WaitForOpeners();

// Removes the settings file, so a test starts from first use.
void ClearSettings();

} // namespace parvane::test
