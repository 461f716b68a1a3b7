#pragma once
// The history's database: one SQLite file (WAL, a transaction per step, a schema version in
// user_version) that the window and parvane-cli may write at the same time. A file that is
// damaged or from a newer version is never written, changed or removed: the store then stays
// closed and says why.

#include "common/ContentHash.h"
#include "common/FileSystem.h"
#include "common/WriteJournal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace parvane {

inline constexpr int kHistorySchemaVersion = 3;

enum class StoreState { Ready, Damaged, Newer, CannotOpen };

// What one step changed.
enum class StepKind {
    Replaced, // a file (or link) was replaced by new content; its original kept
    Created, // nothing was there; the run made a file (or link)
    Removed, // a file was removed (an undo of Created); kept
    FolderCreated,
    FolderRemoved,
};

enum class StepState {
    Pending, // recorded before the change; the change may or may not have happened
    Writing, // in place: the new content was being written over the file
    Done,
    Undone, // put back by an undo
};

struct StepRecord {
    int64_t entry = 0;
    int64_t seq = 0;
    StepKind kind = StepKind::Replaced;
    StepState state = StepState::Pending;
    std::string path; // full path, bytes
    std::string kept; // file name in the entry's folder; empty: not kept
    std::string keptHow; // "link", "reflink", "copy", "" (not kept)
    std::string notKept; // why not, one sentence (empty when kept or nothing to keep)
    bool wasLink = false; // the original was a symbolic link
    // The original (Replaced, Removed).
    uint32_t mode = 0;
    uint32_t owner = 0;
    uint32_t group = 0;
    int64_t accessedNs = 0;
    int64_t modifiedNs = 0;
    int64_t size = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    // What the run left (Replaced, Created).
    FileIdentity left;
    ContentDigest hash {};
};

struct EntryRecord {
    int64_t id = 0;
    int64_t startedMs = 0;
    int64_t finishedMs = 0; // 0: running, or interrupted
    std::string tool; // "compare", "replace", "rename", "undo"
    std::string folder; // the folder the run worked in (compare: the folder written to)
    std::string roots; // the chosen folders, "\n" between them
    std::string options; // the run's options as the user gave them, one text
    int64_t undoes = 0; // undo: the entry it undoes
    std::string state; // "running", "done", "stopped", "interrupted"
    int64_t keptBytes = 0;
    // Counted when the entry ends (and again after an undo of it); 0 while it runs.
    int64_t files = 0; // steps that changed a file
    int64_t undone = 0; // of those, put back
    int64_t notKept = 0; // of those, replaced or removed without their original kept
    int64_t renames = 0; // renames made
    int64_t renamedBack = 0; // of those, given back by an undo
    int64_t undoneBy = 0; // the newest undo of this entry
};

struct RenameRecord {
    int64_t entry = 0;
    int64_t seq = 0;
    std::string folder;
    std::string from;
    std::string to;
    uint64_t device = 0;
    uint64_t inode = 0;
    int state = 0; // 0 planned, 1 done, 2 undone
};

class HistoryStore {
public:
    // Opens (making it when absent) the database at path.
    explicit HistoryStore(const std::string& path);
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    StoreState State() const { return state_; }
    const std::string& Problem() const { return problem_; }
    const std::string& Path() const { return path_; }

    // All of these throw std::runtime_error when the database fails (a damaged file found
    // only now closes the store).
    // A new entry; prepare(id) runs before anyone else can see it (a throw undoes the entry).
    int64_t BeginEntry(const EntryRecord& entry, const std::function<void(int64_t id)>& prepare);
    // The entry's end: its state, when, and the bytes its kept originals take; its counts are
    // taken.
    void FinishEntry(int64_t id, const std::string& state, int64_t finishedMs, int64_t keptBytes);
    // Takes the entry's counts again (an undo has put some of it back).
    void Recount(int64_t id);
    void SetState(int64_t id, const std::string& state);
    void RemoveEntry(int64_t id);

    // Adds or replaces these steps in one transaction; durable asks for the disk to have them
    // before returning (an in-place write depends on it).
    void UpdateSteps(const std::vector<StepRecord>& steps, bool durable = false);
    // Adds those of these steps that are not there yet (a run's log, taken after a kill).
    void AddMissingSteps(const std::vector<StepRecord>& steps);
    void RemoveStep(int64_t entry, int64_t seq);
    // A plan of renames in one folder as one row, however many moves it has: moves[i] is the
    // rename with seq firstSeq + i, planned (state 0), of the file on `device`.
    void AddRenamePlan(int64_t entry, int64_t firstSeq, const std::string& folder, uint64_t device,
        const std::vector<WriteJournal::Move>& moves);
    void SetRenameStates(int64_t entry, int fromState, int toState);
    void SetRenameState(int64_t entry, int64_t seq, int state);
    // The same for many renames of the entry, in one transaction.
    void SetRenameStatesOf(int64_t entry, const std::vector<int64_t>& seqs, int state);

    std::vector<EntryRecord> Entries(); // newest first, with their counts
    // A number that changes when another connection (another process) has written since the
    // last call; this connection's own writes leave it.
    int64_t DataVersion();
    std::optional<EntryRecord> Entry(int64_t id);
    std::vector<StepRecord> Steps(int64_t entry);
    std::vector<RenameRecord> Renames(int64_t entry);
    std::vector<int64_t> EntriesInState(const std::string& state);
    // Whether an entry other than this one is interrupted or running (and so may have left
    // temporary files behind).
    bool AnyUnfinishedBesides(int64_t id);
    // Entries that are not running, the first ended first: id, started, kept bytes.
    struct Held {
        int64_t id;
        int64_t startedMs;
        int64_t keptBytes;
    };
    std::vector<Held> Finished();

private:
    void Open();
    void Fail(const char* what); // throws
    void Exec(const char* sql);
    // A statement prepared once for the connection's life.
    sqlite3_stmt* Prepared(const char* sql);
    void Run(const char* sql, bool quiet = false); // a prepared statement without values
    // synchronous=FULL for its length.
    class DurableScope {
    public:
        DurableScope(HistoryStore& store, bool on);
        ~DurableScope();
        DurableScope(const DurableScope&) = delete;
        DurableScope& operator=(const DurableScope&) = delete;

    private:
        HistoryStore* store_;
    };

    std::string path_;
    StoreState state_ = StoreState::CannotOpen;
    std::string problem_;
    sqlite3* db_ = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> prepared_;
    std::mutex mutex_;
};

} // namespace parvane
