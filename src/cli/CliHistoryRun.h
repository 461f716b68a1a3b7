#pragma once
// The history's part in a writing command (compare --fix, replace --replace, rename, undo):
// interrupted runs are finished first, a history that cannot be used is reported once, a run
// whose originals cannot all be kept is refused unless --no-history is given, and the run's
// journal is on the thread while it writes.

#include "common/Cores.h"
#include "history/HistoryRun.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace parvane::cli {

inline constexpr char kNoHistoryOption[] = "--no-history";

class CliHistoryRun {
public:
    // Finishes interrupted runs (each told on err) unless there is no history to use.
    CliHistoryRun(bool noHistory, std::ostream& err);
    ~CliHistoryRun();

    // False (the sentence printed on err; exit 2) when some of these files about to be
    // replaced could not be kept and --no-history was not given. The files are looked at on
    // up to `threads` threads.
    // `needed` as for HistoryRun::Room.
    bool Room(const std::vector<std::string>& paths, unsigned threads = UsableCores(),
        const HistoryRun::NeededFiles& needed = {});
    // The journal for the run, put on this thread until End.
    void Begin(const RunStart& start);
    // The run is over: its notices and, without a history, the note, on err.
    void End(bool stopped = false);

private:
    std::ostream& err_;
    std::optional<HistoryRun> run_;
};

} // namespace parvane::cli
