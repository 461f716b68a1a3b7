#pragma once
// A writing run's part in the history, the same for a window and the command line: the check
// that the originals of what it is about to replace can be kept, its journal on the thread that
// writes, and what it must tell at its end.
//
//     HistoryRun history;                       // on the thread that does the work
//     if (history.Room(paths).Any() && !user agrees) return;
//     history.Begin({"replace", folder, {folder}, options, 0});
//     Engine(...);                              // every write recorded
//     for (const std::string& note : history.End(stopped)) tell(note);

#include "history/History.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace parvane {

class JournalScope;
class RunJournal;

class HistoryRun {
public:
    // The user's history; with noHistory (--no-history) the run keeps none.
    explicit HistoryRun(bool noHistory = false);
    HistoryRun(History& history, bool noHistory);
    ~HistoryRun();
    HistoryRun(const HistoryRun&) = delete;
    HistoryRun& operator=(const HistoryRun&) = delete;

    // Whether the history is there to keep the run (false without one, or with noHistory).
    bool Keeps() const;
    History* Of() const { return history_; }

    // Which of these files about to be replaced could not be kept (none when the run keeps no
    // history). Looked at on up to `threads` threads. When not all of them can be kept and
    // `needed` is given, the files it names (those the run will in fact replace, which may
    // take longer to know) are looked at instead.
    using NeededFiles = std::function<std::vector<std::string>()>;
    RoomShortfall Room(const std::vector<std::string>& paths, unsigned threads,
        const NeededFiles& needed = {}) const;
    // The run's entry begins and its journal is put on this thread until End.
    void Begin(const RunStart& start);
    // On the thread that called Begin: the entry ends (stopped or done). What the run must tell
    // at its end, a sentence each: the journal's notices, or, when a history was wanted but is
    // not there, that the run cannot be undone. Nothing when the run never began.
    std::vector<std::string> End(bool stopped);
    // The run's entry, once begun (0: none).
    int64_t EntryId() const { return entryId_; }

private:
    History* history_ = nullptr; // null: no history is kept
    bool wanted_ = true; // a history was asked for
    std::unique_ptr<RunJournal> journal_;
    std::unique_ptr<JournalScope> scope_;
    int64_t entryId_ = 0;
    bool begun_ = false;
    bool ended_ = false;
};

} // namespace parvane
