#include "history/RunJournal.h"

#include "common/FsReplace.h"
#include "common/KillPoint.h"
#include "history/HistoryFiles.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <iterator>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

namespace parvane {

namespace {

// Steps logged (or done) before the database takes them in one transaction.
constexpr size_t kStepsABatch = 1024;

int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void FillOriginal(StepRecord& step, const struct stat& st)
{
    step.wasLink = S_ISLNK(st.st_mode);
    step.mode = st.st_mode;
    step.owner = st.st_uid;
    step.group = st.st_gid;
    step.accessedNs = fs::Nanoseconds(st.st_atim);
    step.modifiedNs = fs::Nanoseconds(st.st_mtim);
    step.size = st.st_size;
    step.device = st.st_dev;
    step.inode = st.st_ino;
}

} // namespace

RunJournal::RunJournal(History& history, int64_t id, fs::Fd folder, fs::Fd lock)
    : history_(history)
    , id_(id)
    , tag_("h" + std::to_string(id) + "-")
    , folder_(std::move(folder))
    , lock_(std::move(lock))
    , log_(folder_.get())
    , limits_(history.Limits())
    , cwd_(history::WorkingFolder())
{
    // Only a run that never ended leaves temporaries: without one no folder needs a look.
    try {
        lookForLeftovers_ = history_.Store().AnyUnfinishedBesides(id_);
    } catch (const std::exception&) {
        lookForLeftovers_ = false;
    }
}

RunJournal::~RunJournal()
{
    if (!finished_)
        Finish();
}

void RunJournal::Lost(const std::exception& error)
{
    if (!recording_)
        return;
    recording_ = false;
    notices_.push_back(std::string("The history stopped recording this run (") + error.what()
        + "), so what it changed afterwards cannot be undone.");
    committed_.notify_all();
}

std::optional<StepRecord> RunJournal::NewStep(StepKind kind, const std::string& path)
{
    std::lock_guard lock(mutex_);
    if (!recording_)
        return std::nullopt;
    StepRecord step;
    step.entry = id_;
    step.seq = nextSeq_++;
    step.kind = kind;
    step.path = history::AbsolutePath(path, cwd_);
    ++live_;
    return step;
}

bool RunJournal::Record(StepRecord step, bool durable)
{
    std::unique_lock lock(mutex_);
    if (!recording_)
        return false;
    // Once the run has ended a step (of a straggler) goes straight into the database.
    if (!durable && !finished_ && log_.Append(step)) {
        KillPoint("step-logged");
        queue_.push_back(std::move(step));
        ++queued_;
        if (queue_.size() + doneMeanwhile_.size() >= kStepsABatch && !committing_)
            BatchFull(lock);
        return true; // should the database fail, the next start takes the step from the log
    }
    queue_.push_back(std::move(step));
    queueDurable_ = queueDurable_ || durable;
    const uint64_t ticket = ++queued_;
    // One thread writes what every thread has queued meanwhile; the others wait for it.
    while (recording_ && written_ < ticket) {
        if (committing_)
            committed_.wait(lock);
        else
            Commit(lock);
    }
    return written_ >= ticket;
}

void RunJournal::Commit(std::unique_lock<std::mutex>& lock)
{
    committing_ = true;
    // The queued steps first: a step logged and then done is among both, and its end wins.
    std::vector<StepRecord> batch;
    batch.swap(queue_);
    batch.insert(batch.end(), std::make_move_iterator(doneMeanwhile_.begin()),
        std::make_move_iterator(doneMeanwhile_.end()));
    doneMeanwhile_.clear();
    const bool durable = std::exchange(queueDurable_, false);
    const uint64_t upTo = queued_;
    lock.unlock();
    KillPoint("steps-batch");
    std::optional<std::runtime_error> failure;
    try {
        history_.Store().UpdateSteps(batch, durable);
    } catch (const std::exception& error) {
        failure.emplace(error.what());
    }
    lock.lock();
    committing_ = false;
    if (failure)
        Lost(*failure);
    else
        written_ = upTo;
    committed_.notify_all();
}

bool RunJournal::Reserve(int64_t size, StepRecord& step)
{
    std::lock_guard lock(mutex_);
    if (keptBytes_ + size > limits_.spaceBytes) {
        step.notKept = "the history's space (" + SizeText(limits_.spaceBytes) + ") is used up";
        return false;
    }
    keptBytes_ += size;
    return true;
}

void RunJournal::Unreserve(int64_t size)
{
    std::lock_guard lock(mutex_);
    keptBytes_ -= size;
}

// Keeps the entry at place (st: its lstat) as "k{seq}" in the entry's folder: a hard link to
// the very file where the file system allows (nothing is copied, and everything the file had
// stays with it), else a reflink or a copy given its properties. Runs outside the lock: each
// step has a name of its own.
void RunJournal::KeepOriginal(const JournalPlace& place, const struct stat& st, StepRecord& step)
{
    const int64_t size = S_ISREG(st.st_mode) ? st.st_size : 0;
    if (!Reserve(size, step))
        return;
    if (!KeepAs("k" + std::to_string(step.seq), place, st, step))
        Unreserve(size);
}

bool RunJournal::KeepAs(
    const std::string& kept, const JournalPlace& place, const struct stat& st, StepRecord& step)
{
    if (::linkat(place.dir, place.name.c_str(), folder_.get(), kept.c_str(), 0) == 0) {
        struct stat got;
        if (::fstatat(folder_.get(), kept.c_str(), &got, AT_SYMLINK_NOFOLLOW) == 0
            && got.st_ino == st.st_ino && got.st_dev == st.st_dev) {
            step.kept = kept;
            step.keptHow = "link";
            return true;
        }
        ::unlinkat(folder_.get(), kept.c_str(), 0);
        step.notKept = "it was replaced while it was being kept";
        return false;
    }
    // Another file system, or links refused: a copy.
    if (S_ISLNK(st.st_mode)) {
        std::string text(4096, '\0');
        const ssize_t n = ::readlinkat(place.dir, place.name.c_str(), text.data(), text.size());
        if (n >= 0) {
            text.resize(static_cast<size_t>(n));
            if (::symlinkat(text.c_str(), folder_.get(), kept.c_str()) == 0) {
                step.kept = kept;
                step.keptHow = "copy";
                return true;
            }
        }
        step.notKept = "the link could not be kept: " + fs::Reason(errno);
        return false;
    }
    const int64_t size = st.st_size;
    struct statvfs vfs;
    if (::fstatvfs(folder_.get(), &vfs) == 0
        && static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize) < size) {
        step.notKept = "there is no room for a copy on the history's disk";
        return false;
    }
    fs::Fd in(::openat(
        place.dir, place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat now;
    if (!in.ok() || ::fstat(in.get(), &now) != 0) {
        step.notKept = "it could not be read to keep a copy: " + fs::Reason(errno);
        return false;
    }
    if (now.st_ino != st.st_ino || now.st_dev != st.st_dev) {
        step.notKept = "it was replaced while it was being kept";
        return false;
    }
    fs::Fd out(::openat(folder_.get(), kept.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    int err = out.ok() ? 0 : errno;
    std::string how = "reflink";
    if (!err && ::ioctl(out.get(), FICLONE, in.get()) != 0) {
        how = "copy";
        err = fs::CopyContent(in.get(), out.get(), size, false);
        if (!err && ::ftruncate(out.get(), size) != 0)
            err = errno;
    }
    if (!err) {
        int chmodError = 0;
        fs::ApplyMetadata(out.get(), fs::Model {in.get(), st}, nullptr, chmodError);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out.get(), times);
        if (::fsync(out.get()) != 0)
            err = errno;
    }
    if (err) {
        ::unlinkat(folder_.get(), kept.c_str(), 0);
        step.notKept = "a copy could not be kept: " + fs::Reason(err);
        return false;
    }
    step.kept = kept;
    step.keptHow = how;
    return true;
}

WriteJournal::Step RunJournal::BeforeReplace(
    const JournalPlace& place, const struct stat* existing, const LeftBehind& made)
{
    std::optional<StepRecord> step
        = NewStep(existing ? StepKind::Replaced : StepKind::Created, place.path);
    if (!step)
        return kNoStep;
    step->left = made.identity;
    step->hash = made.hash;
    if (existing) {
        FillOriginal(*step, *existing);
        KeepOriginal(place, *existing, *step);
    }
    return Open(std::move(*step));
}

WriteJournal::Step RunJournal::BeforeRemove(const JournalPlace& place, const struct stat& st)
{
    std::optional<StepRecord> step = NewStep(StepKind::Removed, place.path);
    if (!step)
        return kNoStep;
    FillOriginal(*step, st);
    KeepOriginal(place, st, *step);
    return Open(std::move(*step));
}

WriteJournal::Step RunJournal::Open(StepRecord step)
{
    const Step seq = static_cast<Step>(step.seq);
    {
        std::lock_guard lock(mutex_);
        if (step.kept.empty() && step.kind != StepKind::Created)
            ++notKept_;
        open_.emplace(step.seq, step);
    }
    return Record(std::move(step)) ? seq : kNoStep;
}

int RunJournal::KeepCopyFor(const JournalPlace& place, const struct stat& existing, Step& seq)
{
    std::optional<StepRecord> step = NewStep(StepKind::Replaced, place.path);
    if (!step)
        return -1;
    FillOriginal(*step, existing);
    int fd = -1;
    if (Reserve(existing.st_size, *step)) {
        const std::string kept = "k" + std::to_string(step->seq);
        fd = ::openat(folder_.get(), kept.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            step->notKept = "a copy could not be kept: " + fs::Reason(errno);
            Unreserve(existing.st_size);
        } else {
            step->kept = kept;
            step->keptHow = "copy";
            ::fsync(folder_.get()); // the copy's name lasts as long as its content
        }
    }
    if (fd < 0) {
        // The layer keeps a copy of its own for the length of the write; the entry still
        // names the file, as one whose original it could not keep.
        seq = Open(std::move(*step));
        return -1;
    }
    // Recorded once the copy is whole (WritingInPlace).
    seq = static_cast<Step>(step->seq);
    std::lock_guard lock(mutex_);
    open_.emplace(step->seq, std::move(*step));
    return fd;
}

void RunJournal::WritingInPlace(Step seq, int64_t newSize, const ContentDigest& newHash)
{
    StepRecord writing;
    {
        std::lock_guard lock(mutex_);
        const auto found = open_.find(static_cast<int64_t>(seq));
        if (found == open_.end())
            return;
        StepRecord& step = found->second;
        step.state = StepState::Writing;
        step.left.size = newSize;
        step.hash = newHash;
        writing = step;
    }
    Record(std::move(writing), true);
}

void RunJournal::Done(Step seq, const LeftBehind* left)
{
    std::unique_lock lock(mutex_);
    const auto found = open_.find(static_cast<int64_t>(seq));
    if (found == open_.end())
        return;
    StepRecord step = std::move(found->second);
    open_.erase(found);
    step.state = StepState::Done;
    if (left) {
        step.left = left->identity;
        step.hash = left->hash;
    }
    // Logged and still waiting for its batch (most often the last step queued): the batch
    // takes it as done, in one row.
    for (auto queued = queue_.rbegin(); queued != queue_.rend(); ++queued) {
        if (queued->seq == step.seq) {
            *queued = std::move(step);
            return;
        }
    }
    doneMeanwhile_.push_back(std::move(step));
    // Done steps ride along with the next batch; a long quiet stretch flushes them.
    if (queue_.size() + doneMeanwhile_.size() >= kStepsABatch && recording_ && !committing_)
        BatchFull(lock);
}

void RunJournal::BatchFull(std::unique_lock<std::mutex>& lock)
{
    if (stopBatching_) { // a straggler once the run has ended: no batcher any more
        Commit(lock);
        return;
    }
    if (!batcher_.joinable())
        batcher_ = std::thread([this] { TakeBatches(); });
    committed_.notify_all();
}

void RunJournal::TakeBatches()
{
    std::unique_lock lock(mutex_);
    while (true) {
        committed_.wait(lock, [this] {
            return stopBatching_
                || (recording_ && !committing_
                    && queue_.size() + doneMeanwhile_.size() >= kStepsABatch);
        });
        if (stopBatching_)
            return;
        Commit(lock);
    }
}

void RunJournal::NotDone(Step seq) noexcept
{
    std::unique_lock lock(mutex_);
    const auto found = open_.find(static_cast<int64_t>(seq));
    if (found == open_.end())
        return;
    const StepRecord step = std::move(found->second);
    open_.erase(found);
    --live_;
    if (!step.kept.empty()) {
        if (S_ISREG(step.mode))
            keptBytes_ -= step.size;
        ::unlinkat(folder_.get(), step.kept.c_str(), 0);
    } else if (step.kind != StepKind::Created) {
        --notKept_;
    }
    if (!recording_)
        return;
    // Still waiting for its batch: it never reaches the database (in the log it is a step whose
    // change never happened, as the next start finds should the run be killed).
    committed_.wait(lock, [this] { return !committing_; });
    const auto queued = std::find_if(queue_.begin(), queue_.end(),
        [&](const StepRecord& waiting) { return waiting.seq == step.seq; });
    if (queued != queue_.end()) {
        queue_.erase(queued);
        return;
    }
    lock.unlock();
    try {
        history_.Store().RemoveStep(id_, step.seq);
    } catch (const std::exception& error) {
        lock.lock();
        Lost(error);
    }
}

void RunJournal::CreatedFolder(const JournalPlace& place, const struct stat& made)
{
    std::optional<StepRecord> step = NewStep(StepKind::FolderCreated, place.path);
    if (!step)
        return;
    step->state = StepState::Done;
    step->left.device = made.st_dev;
    step->left.inode = made.st_ino;
    Record(std::move(*step));
}

void RunJournal::RemovedFolder(const std::string& path)
{
    std::optional<StepRecord> step = NewStep(StepKind::FolderRemoved, path);
    if (!step)
        return;
    step->state = StepState::Done;
    Record(std::move(*step));
}

void RunJournal::PlanMoves(const std::string& folder, const std::vector<Move>& moves)
{
    std::lock_guard lock(mutex_);
    if (!recording_ || moves.empty())
        return;
    // Each file by its own inode, so that the next start finds it under whatever name a kill
    // left; the listing behind the plan gave most of them.
    const fs::Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat dirSt { };
    if (dir.ok())
        ::fstat(dir.get(), &dirSt);
    std::vector<Move> looked;
    const std::vector<Move>* recorded = &moves;
    for (size_t i = 0; i < moves.size() && dir.ok(); ++i) {
        if (moves[i].inode != 0)
            continue;
        if (looked.empty()) {
            looked = moves;
            recorded = &looked;
        }
        struct stat st;
        if (::fstatat(dir.get(), std::string(moves[i].from).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            looked[i].inode = st.st_ino;
    }
    const int64_t first = renameSeq_ + 1;
    planFirst_ = first;
    renameSeq_ += static_cast<int64_t>(moves.size());
    try {
        history_.Store().AddRenamePlan(
            id_, first, history::AbsolutePath(folder, cwd_), dirSt.st_dev, *recorded);
    } catch (const std::exception& error) {
        Lost(error);
    }
}

void RunJournal::MovesDone(const std::vector<bool>& made)
{
    std::lock_guard lock(mutex_);
    if (!recording_ || renameSeq_ == 0)
        return;
    for (size_t i = 0; i < made.size(); ++i)
        if (!made[i])
            notMoved_.push_back(planFirst_ + static_cast<int64_t>(i));
    try {
        // Every planned move is marked made, then those that were not (of this plan and the
        // earlier ones, which the first marking took too) are marked so again.
        history_.Store().SetRenameStates(id_, 0, 1);
        if (!notMoved_.empty())
            history_.Store().SetRenameStatesOf(id_, notMoved_, 0);
    } catch (const std::exception& error) {
        Lost(error);
    }
}

void RunJournal::EnteringFolder(int dir, const std::string& folder)
{
    {
        std::lock_guard lock(mutex_);
        if (!folders_.insert(folder).second)
            return;
        // Before the first temporary this run names there (its step comes only later).
        log_.NoteFolder(history::AbsolutePath(folder, cwd_));
    }
    if (!lookForLeftovers_)
        return;
    const int fd = dir == AT_FDCWD ? ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                   : ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return;
    }
    std::vector<std::string> leftovers;
    std::unordered_map<int64_t, bool> abandoned;
    while (const dirent* de = ::readdir(listing)) {
        const int64_t owner = history::TempOwner(de->d_name);
        if (owner == 0 || owner == id_)
            continue;
        auto [at, added] = abandoned.try_emplace(owner, false);
        if (added) {
            // Provably a leftover: its run is recorded, and no process runs it any more.
            try {
                at->second
                    = history_.Store().Entry(owner).has_value() && !history_.IsRunning(owner);
            } catch (const std::exception&) {
                at->second = false;
            }
        }
        if (at->second)
            leftovers.emplace_back(de->d_name);
    }
    size_t removed = 0;
    for (const std::string& name : leftovers)
        if (::unlinkat(::dirfd(listing), name.c_str(), 0) == 0)
            ++removed;
    ::closedir(listing);
    if (removed > 0) {
        std::lock_guard lock(mutex_);
        notices_.push_back(history::LeftoversRemovedText(removed, folder));
    }
}

std::vector<std::string> RunJournal::Notices()
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> notices = notices_;
    if (notKept_ > 0)
        notices.push_back(notKept_ == 1
                ? std::string("The original of 1 file was not kept in the history; undo cannot put "
                              "it back.")
                : "The originals of " + std::to_string(notKept_)
                    + " files were not kept in the history; undo cannot put those back.");
    return notices;
}

int64_t RunJournal::NotKept()
{
    std::lock_guard lock(mutex_);
    return notKept_;
}

void RunJournal::Finish(bool stopped)
{
    std::unique_lock lock(mutex_);
    if (finished_)
        return;
    finished_ = true;
    stopBatching_ = true;
    committed_.notify_all();
    if (batcher_.joinable()) {
        lock.unlock();
        batcher_.join(); // after the batch it may be writing
        lock.lock();
    }
    committed_.wait(lock, [this] { return !committing_; });
    if (recording_ && (!doneMeanwhile_.empty() || !queue_.empty()))
        Commit(lock);
    // Every step is in the database now, so the log goes before the entry ends: a kill from
    // here on leaves no log beside an ended entry, nor one to take in again.
    if (recording_)
        log_.Remove();
    // A rewrite whose original could not be put back leaves its step open: the entry stays
    // "running" without a process, so that the next start puts the original back.
    bool unfinished = false;
    for (const auto& [seq, step] : open_)
        unfinished = unfinished || step.state == StepState::Writing;
    const bool empty = live_ == 0 && renameSeq_ == 0;
    if (recording_ && !unfinished) {
        try {
            HistoryStore& store = history_.Store();
            if (empty) {
                store.RemoveEntry(id_); // nothing was changed: no entry to show
            } else {
                store.FinishEntry(id_, stopped ? "stopped" : "done", NowMs(), keptBytes_);
            }
        } catch (const std::exception& error) {
            Lost(error);
        }
    }
    lock_ = fs::Fd();
    lock.unlock();
    if (empty) {
        ::unlinkat(folder_.get(), ".lock", 0);
        ::rmdir(history_.EntryFolder(id_).c_str());
    }
    history_.Prune(id_);
    history_.RunEnded();
}

} // namespace parvane
