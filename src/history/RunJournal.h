#pragma once
// The journal of one writing run: keeps the originals of what the run replaces in the entry's
// folder (a hard link where the history shares the file's file system, else a reflink or a
// copy) and records each step in the history's database before the file is touched.

#include "common/FsPosix.h"
#include "common/WriteJournal.h"
#include "history/History.h"
#include "history/StepLog.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace parvane {

class RunJournal final : public WriteJournal {
public:
    RunJournal(History& history, int64_t id, fs::Fd folder, fs::Fd lock);
    // A journal that was not finished ends as done.
    ~RunJournal() override;

    int64_t Id() const { return id_; }
    // Records the end of the run (stopped or done) and drops old entries beyond the limits.
    void Finish(bool stopped = false);
    // What the run should tell at its end: leftovers removed, originals that could not be
    // kept, a history that stopped recording. One sentence each.
    std::vector<std::string> Notices();
    // Files the run changed whose originals were not kept.
    int64_t NotKept();

    std::string_view TempTag() const override { return tag_; }
    void EnteringFolder(int dir, const std::string& folder) override;
    Step BeforeReplace(
        const JournalPlace& place, const struct stat* existing, const LeftBehind& made) override;
    int KeepCopyFor(const JournalPlace& place, const struct stat& existing, Step& step) override;
    void WritingInPlace(Step step, int64_t newSize, const ContentDigest& newHash) override;
    void Done(Step step, const LeftBehind* left = nullptr) override;
    void NotDone(Step step) noexcept override;
    void CreatedFolder(const JournalPlace& place, const struct stat& made) override;
    void PlanMoves(const std::string& folder, const std::vector<Move>& moves) override;
    void MovesDone(const std::vector<bool>& made) override;

    // An undo's own changes, which the layer does not make.
    // The file at place (st: its lstat) is about to be removed: kept and recorded.
    Step BeforeRemove(const JournalPlace& place, const struct stat& st);
    // The folder at place was removed.
    void RemovedFolder(const std::string& path);

private:
    // A new step, or none once recording has stopped. Takes the lock.
    std::optional<StepRecord> NewStep(StepKind kind, const std::string& path);
    void KeepOriginal(const JournalPlace& place, const struct stat& st, StepRecord& step);
    bool KeepAs(const std::string& kept, const JournalPlace& place, const struct stat& st,
        StepRecord& step);
    // Counts size against the run's space; false (and the step says why) when it is used up.
    bool Reserve(int64_t size, StepRecord& step);
    // The step is about to happen: recorded, and open until Done or NotDone.
    Step Open(StepRecord step);
    void Unreserve(int64_t size);
    // Records the step before returning: in the run's log, the database taking the logged
    // steps (and those done meanwhile) in batches, on the batcher's thread; a durable one (or any,
    // when the log cannot be written) in the database itself, steps recorded by several threads at
    // once in one transaction. False once recording has stopped.
    bool Record(StepRecord step, bool durable = false);
    // Writes what is queued; the lock is held on entry and on return, released meanwhile.
    void Commit(std::unique_lock<std::mutex>& lock);
    // The logged steps fill a batch: the batcher takes them into the database, off the thread
    // that logged them (started with the first full batch). The lock is held.
    void BatchFull(std::unique_lock<std::mutex>& lock);
    void TakeBatches(); // the batcher's work, until the run ends
    void Lost(const std::exception& error); // the database failed: recording stops

    History& history_;
    const int64_t id_;
    const std::string tag_;
    fs::Fd folder_; // history/<id>/
    fs::Fd lock_; // held while the run goes on
    StepLog log_; // the steps not yet in the database, in the folder
    const HistoryLimits limits_; // as they were when the run began
    const std::string cwd_; // the working folder as the run began: paths are kept absolute
    std::mutex mutex_;
    std::condition_variable committed_;
    int64_t nextSeq_ = 1;
    int64_t live_ = 0; // steps recorded and not dropped again
    // The group commit: steps waiting for the next transaction, tickets queued and written.
    std::vector<StepRecord> queue_;
    bool queueDurable_ = false;
    bool committing_ = false;
    uint64_t queued_ = 0;
    uint64_t written_ = 0;
    int64_t keptBytes_ = 0;
    int64_t notKept_ = 0;
    bool recording_ = true;
    bool finished_ = false;
    int64_t renameSeq_ = 0; // renames recorded
    int64_t planFirst_ = 0; // the first of the last plan's
    std::vector<int64_t> notMoved_; // the planned renames that were not made
    std::unordered_map<Step, StepRecord> open_; // recorded, not yet done
    std::vector<StepRecord> doneMeanwhile_; // done, recorded with the next step
    std::thread batcher_;
    bool stopBatching_ = false;
    bool lookForLeftovers_ = false; // another run has not ended (killed, or going on)
    std::unordered_set<std::string> folders_; // looked at for leftovers
    std::vector<std::string> notices_;
};

} // namespace parvane
