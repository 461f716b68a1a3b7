#pragma once
// The system's temporary folder and opening a file in the user's associated program.

#include <QString>
#include <string>

class QObject;

namespace parvane {

// The user's private folder inside the system's temporary folder (QDir::tempPath(), which
// honours TMPDIR): "{temp}/parvane-{user}/", created with mode 0700. Ends in exactly one "/".
// When that name is taken (a link, not a folder, or someone else's), a fresh folder of ours,
// "{temp}/parvane-{user}-XXXXXX/" made with mkdtemp (0700), serves the rest of the run.
// Throws FsError when no folder can be made at all.
std::string GetTempFolder();

// The message for a shell error code, or the empty text when the code has none.
QString ShellErrorMessage(int code);

// Opens path with the associated program: xdg-open, or the program named by the environment
// variable PARVANE_OPEN_COMMAND, started with the path as its one argument (never through a
// shell). Returns at once. An early failure (within about a second: it could not start, or it
// ended with an error code) is mapped to the table of ShellErrorMessage and shown, followed by
// the path, in an exclamation box titled "Run Program" when it comes (from the event loop); an
// opener still running then is left to run.
void ShellOpenFile(QObject* owner, const std::string& path);

// Openers started and still inside their early-failure second (tests wait for none).
int PendingShellOpeners();

} // namespace parvane
