#pragma once
// The history of the runs that wrote to the user's files, and the way back: one database and a
// folder of kept originals under $XDG_DATA_HOME/Parvane (default ~/.local/share/Parvane):
//
//     history.db            entries, their steps and rename plans (HistoryStore)
//     history/<entry id>/   the originals an entry keeps (mode 0700), one file per step
//
// A writing run asks for a RunJournal before it changes anything and puts it on its thread
// (common/WriteJournal.h); the file-system layer records each change in it.

#include "common/FsPosix.h"
#include "history/HistoryStore.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace parvane {

class RunJournal;

// How much the history keeps: Options "History space" (megabytes in the settings store,
// "History"/"SpaceMB", default 2048) and an age in days ("History"/"Days", default 30).
struct HistoryLimits {
    int64_t spaceBytes = int64_t {2048} << 20;
    int days = 30;
    static HistoryLimits FromSettings();
    // Writes them to the settings store (whole megabytes and days).
    void Save() const;
};

// What a run is, as its entry shows it.
struct RunStart {
    std::string tool; // "compare", "replace", "rename", "undo"
    std::string folder; // where it writes (shown in the list)
    std::vector<std::string> roots; // the chosen folders; every path the run changes is below one
    std::string options; // the options as the user gave them, one line
    int64_t undoes = 0;
};

// Files a run would replace whose originals the history cannot keep.
struct RoomShortfall {
    int64_t files = 0;
    int64_t bytes = 0;
    bool Any() const { return files > 0; }
};

// "This run cannot be undone in full: {n} files ({size}) cannot be kept. Go on?"
std::string ShortfallQuestion(const RoomShortfall& shortfall);
// A size as people read it: "12 bytes", "4.2 KB", "1.5 GB".
std::string SizeText(int64_t bytes);

class History {
public:
    // The user's history at $XDG_DATA_HOME/Parvane, opened on first use. The tools share it.
    static History& Mine();
    // Whether the user's history has a database yet (Mine() would make one).
    static bool MineExists();
    // A history in this folder (tests; Mine() uses the user's), with these limits, or without
    // them those of the settings at each use (the Options dialog may change them).
    explicit History(std::string folder, std::optional<HistoryLimits> limits = std::nullopt);
    ~History();

    bool Available() const { return store_ && store_->State() == StoreState::Ready; }
    // Why there is no history, as the tools tell it; empty when there is one.
    std::string UnavailableText() const;
    // The closing messages' addition while there is no history.
    static constexpr const char* kNoHistoryNote
        = "The history is not available, so this run cannot be undone.";
    // True once per damaged or newer database (remembered beside it), so that the problem is
    // reported once and not at every run.
    bool FirstToTell();

    HistoryStore& Store() { return *store_; }
    const std::string& Folder() const { return folder_; }
    std::string EntryFolder(int64_t id) const;
    HistoryLimits Limits() const { return limits_ ? *limits_ : HistoryLimits::FromSettings(); }

    // A journal for a run that is about to write; null when the history is not available.
    std::unique_ptr<RunJournal> BeginRun(const RunStart& start);

    // Whether the process that ran this entry still runs (it holds the entry's lock).
    bool IsRunning(int64_t id) const;
    // The entry's lock, held from now on by the caller, when no process holds it (an invalid
    // descriptor when the entry has no lock file); nothing while its run goes on. The recovery
    // holds it, so that two programs starting at once do not both finish the same run.
    std::optional<fs::Fd> TakeOver(int64_t id) const;
    // The entry's lock for an undo of it, the lock file made when the entry has none: held from
    // now on by the caller (an invalid descriptor when the entry has no folder); nothing while
    // another program holds it (its run, its recovery, another undo of it).
    std::optional<fs::Fd> HoldForUndo(int64_t id) const;

    // Which of these files (about to be replaced) the history could not keep: more than its
    // space, or a copy on another disk with no room for it. Looked at on up to `threads`
    // threads.
    RoomShortfall CheckRoom(const std::vector<std::string>& paths, unsigned threads = 1) const;

    // Drops entries older than the age and, those that ended first before the others, those
    // beyond the space; never for the space the run that just ended (justEnded), which the room
    // check let keep what it kept and the user may be about to undo.
    void Prune(int64_t justEnded = 0);

    // `changed` is called, on the thread that ended it, after each run of this process has
    // ended in the history (a window showing the history reads it again). It must not call
    // back into the history; Unwatch waits for a call under way.
    int Watch(std::function<void()> changed);
    void Unwatch(int token);
    void RunEnded();

private:
    std::string folder_;
    std::optional<HistoryLimits> limits_;
    std::unique_ptr<HistoryStore> store_;
    std::string reportMark_;
    std::mutex watchMutex_;
    std::vector<std::pair<int, std::function<void()>>> watchers_;
    int nextWatch_ = 1;
};

} // namespace parvane
