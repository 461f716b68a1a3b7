// Counting and replacing in the listed files, on one thread or several. Whatever the number of
// threads, the notifications of the files come on the calling thread in the listing's order.
//
// Replacing, a worker writes a file's new content and hands it to the flush threads, which put
// it in the file's place (a flush is disk time, not processor time, so several overlap even on
// one core); the file is reported once that is done, in order.

#include "common/OrderedWork.h"
#include "common/WriteJournal.h"
#include "replace/ReplaceEngine.h"
#include "replace/ReplaceFileStep.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

namespace parvane {

namespace {

constexpr size_t kNoEarlier = std::numeric_limits<size_t>::max();

int32_t Clamp32(int64_t value)
{
    return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

// For each record, the earlier record that is the same file (a hard link, or a link to a file
// of the tree), or kNoEarlier: a file is counted and worked on under its first name only. Taken
// before anything is rewritten, since a rewrite by rename gives the file a new inode. Only the
// records whose inode the listing gives more than once are looked at again (a stat each,
// following a link); a link whose file lies outside the tree is never rewritten, so it is
// nobody's first name.
std::vector<size_t> FirstNames(const colFiles& list)
{
    const size_t count = static_cast<size_t>(list.Count());
    std::vector<size_t> first(count, kNoEarlier);
    std::unordered_map<uint64_t, size_t> seen; // listed inode: how often
    for (const clsFile& file : list)
        if (file.Inode() != 0)
            ++seen[file.Inode()];
    struct Key {
        uint64_t device;
        uint64_t inode;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const { return key.inode * 31 + key.device; }
    };
    std::unordered_map<Key, size_t, KeyHash> taken;
    FileSystem& fs = gFSO();
    size_t index = 0;
    for (const clsFile& file : list) {
        const size_t i = index++;
        if (file.Inode() == 0 || seen[file.Inode()] < 2)
            continue;
        try {
            std::optional<TreePath> target = file.Place();
            if (file.IsLink())
                target = fs.LinkTargetInside(*target);
            if (!target)
                continue;
            const EntryInfo info = fs.GetInfoAt(*target);
            const auto [at, added] = taken.try_emplace(Key {info.device, info.inode}, i);
            if (!added)
                first[i] = at->second;
        } catch (const FsError&) {
            // Its own step will say what is wrong with it.
        }
    }
    return first;
}

// A file's step, done or waiting for its flush.
struct Pending {
    FileStepOutcome outcome;
    std::atomic<bool> done {false};
    void Finish() noexcept
    {
        done = true;
        done.notify_all();
    }
};

// Threads that run the commits handed to them, in the order handed.
class Flushers {
public:
    explicit Flushers(unsigned threads)
    {
        for (unsigned i = 0; i < threads; ++i)
            threads_.emplace_back([this] { Serve(); });
    }
    ~Flushers()
    {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        changed_.notify_all();
        threads_.clear(); // the jobs handed over are done first
    }
    void Hand(std::function<void()> job)
    {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        changed_.notify_one();
    }

private:
    void Serve()
    {
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(lock, [&] { return closing_ || !jobs_.empty(); });
            if (jobs_.empty())
                return;
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    bool closing_ = false;
    std::vector<std::jthread> threads_;
};

class FilesRun {
public:
    FilesRun(colFiles& list, const std::string& phrase, const std::string& replacement,
        ReplaceMode mode, ReplaceProgress& progress, const EngineOptions& options,
        OpenFolders* folders)
        : records_(list.begin())
        , count_(static_cast<size_t>(list.Count()))
        , spec_ {phrase, replacement, options.matchCase, options.regex, options.wholeWord,
              options.preserveCase}
        , dryRun_(options.dryRun)
        , mode_(mode)
        , threads_(std::max(1u, options.threads))
        , progress_(progress)
        , steps_(threads_)
        , folders_(folders ? *folders : own_.emplace(threads_))
        , begun_(new std::atomic<bool>[count_]())
    {
        // Counting too, so that what Find Only finds is what Find and Replace asks about.
        firstName_ = FirstNames(list);
        if (mode == ReplaceMode::FindAndReplace && !dryRun_)
            flushers_ = std::make_unique<Flushers>(std::max(kFlushes, threads_));
    }

    int64_t Run(std::stop_token stop)
    {
        // Counting many small files (a dry run counts too), a thread takes a run of them at a
        // time, so that handing the results over costs little beside reading them. A stop ends
        // a run of files at the next file; the files after it are then not reported (nothing
        // was written).
        const bool counting = mode_ == ReplaceMode::FindOnly || dryRun_;
        const size_t batch
            = counting && threads_ > 1 ? std::clamp<size_t>(count_ / (threads_ * 16), 1, 64) : 1;
        const size_t batches = (count_ + batch - 1) / batch;
        // Finished files waiting for their turn hold only their results, so counting may run
        // far ahead of the reports. Replacing keeps close to them: while a failed rewrite's
        // message holds the reports, only a few files a thread go on being rewritten.
        const size_t window = 4 * static_cast<size_t>(threads_);
        using Batch = std::vector<std::shared_ptr<Pending>>;
        RunInOrder<Batch>(
            batches, threads_,
            [&](size_t b, unsigned worker) {
                Batch done;
                for (size_t i = b * batch; i < std::min(count_, (b + 1) * batch); ++i) {
                    if (i > b * batch && stop.stop_requested())
                        break;
                    done.push_back(Work(i, worker));
                }
                return done;
            },
            [&](size_t b, Batch& done) {
                for (size_t k = 0; k < done.size() && !gap_; ++k)
                    Deliver(b * batch + k, std::move(done[k]));
                if (done.size() < std::min(batch, count_ - b * batch))
                    gap_ = true; // stopped inside: what follows is not reported
            },
            stop, window);
        Report(0); // the last flushes
        return total_;
    }

private:
    // Flushes that may be outstanding at once: enough to keep a disk's queue busy, and to
    // cover the moment each rewrite waits for programs that opened the file as it was replaced.
    static constexpr unsigned kFlushes = 16;
    // Files done and not yet reported behind one whose flush goes on: the reports stay near.
    static constexpr size_t kMostWaiting = 1024;

    // Whatever goes wrong, the file is marked finished (a later name of it may wait for it)
    // and comes back as its row.
    std::shared_ptr<Pending> Work(size_t i, unsigned worker)
    {
        try {
            return WorkOn(i, worker);
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            auto pending = std::make_shared<Pending>();
            pending->outcome = StepFailure(mode_, failure);
            pending->Finish();
            return pending;
        }
    }

    std::shared_ptr<Pending> WorkOn(size_t i, unsigned worker)
    {
        begun_[i] = true;
        // One thread counting: the file is said to begin before its work, as it does.
        if (std::this_thread::get_id() == caller_ && !flushers_)
            Announce(i);
        const OpenFolders::Use use(folders_, worker);
        const JournalScope journal(journal_);
        std::unique_ptr<FileStep>& step = steps_[worker];
        if (!step)
            step = std::make_unique<FileStep>(spec_, mode_, dryRun_);
        auto pending = std::make_shared<Pending>();
        const std::string* sameAs = nullptr;
        if (!firstName_.empty() && firstName_[i] != kNoEarlier)
            sameAs = &records_[static_cast<ptrdiff_t>(firstName_[i])].FilePath();
        pending->outcome = step->Run(records_[static_cast<ptrdiff_t>(i)], sameAs);
        if (!pending->outcome.pending) {
            pending->Finish();
            return pending;
        }
        flushing_.fetch_add(1);
        flushers_->Hand([this, pending]() noexcept {
            Commit(pending->outcome);
            pending->Finish();
            flushing_.fetch_sub(1); // after: a file not done is always counted
        });
        return pending;
    }

    // On the calling thread, in order: the file joins those waiting for their flush, and the
    // ones whose flush is over are reported.
    void Deliver(size_t i, std::shared_ptr<Pending> pending)
    {
        waiting_.push_back({i, std::move(pending)});
        Report(kFlushes);
    }

    // Reports the waiting files in order while the first one is done; waits for it while more
    // than `most` flushes are going on (the files between, counted or not rewritten, are done:
    // they only wait for their turn), or many files wait.
    void Report(size_t most)
    {
        while (!waiting_.empty()) {
            auto& [i, pending] = waiting_.front();
            if (!pending->done && flushing_.load() <= most && waiting_.size() <= kMostWaiting)
                return;
            pending->done.wait(false);
            Emit(i, pending->outcome);
            waiting_.pop_front();
        }
    }

    // The file's beginning (unless said already), its result, its end; then the next file's
    // beginning when it has begun, so the status names the file being worked on while its
    // result is awaited.
    void Emit(size_t i, FileStepOutcome& done)
    {
        if (announced_ <= i)
            Announce(i);
        const int32_t index = static_cast<int32_t>(i + 1);
        clsFile& record = records_[static_cast<ptrdiff_t>(i)];
        if (done.result.outcome == FileOutcome::RewriteFailed)
            progress_.RewriteFailed(record.FilePath(), done.rewriteFailure);
        progress_.FileResult(index, done.result);
        record.SetReplacements(Clamp32(done.result.matches));
        total_ += done.result.matches;
        progress_.FileDone(index);
        const bool aheadOfWork = std::this_thread::get_id() != caller_ || flushers_;
        if (i + 1 < count_ && begun_[i + 1] && aheadOfWork && !gap_ && announced_ <= i + 1)
            Announce(i + 1);
    }

    void Announce(size_t i)
    {
        progress_.StatusChanged("Working - " + records_[static_cast<ptrdiff_t>(i)].FilePath());
        progress_.FileStarted(static_cast<int32_t>(i + 1));
        announced_ = i + 1;
    }

    const std::vector<clsFile>::iterator records_;
    const size_t count_;
    const SearchSpec spec_;
    const bool dryRun_;
    const ReplaceMode mode_;
    const unsigned threads_;
    ReplaceProgress& progress_;
    const std::thread::id caller_ = std::this_thread::get_id();
    WriteJournal* const journal_ = CurrentJournal(); // the caller's, for the workers

    std::vector<std::unique_ptr<FileStep>> steps_; // one a worker
    std::optional<OpenFolders> own_; // when the caller gives none
    OpenFolders& folders_; // each folder opened once for all its files
    std::unique_ptr<std::atomic<bool>[]> begun_; // a worker has taken the file
    std::vector<size_t> firstName_; // the record a file is worked on under
    // The calling thread's: files delivered and not yet reported, files said to begin.
    std::deque<std::pair<size_t, std::shared_ptr<Pending>>> waiting_;
    size_t announced_ = 0;
    bool gap_ = false; // a run of files stopped early: nothing after it is reported
    std::atomic<size_t> flushing_ {0}; // rewrites handed to the flush threads and not done
    int64_t total_ = 0;
    std::unique_ptr<Flushers> flushers_; // last: gone first, after its flushes
};

} // namespace

int32_t ProcessFiles(colFiles& list, const std::string& findPhrase, const std::string& replacement,
    ReplaceMode mode, ReplaceProgress& progress, std::stop_token stop, const EngineOptions& options,
    OpenFolders* folders)
{
    FilesRun run(list, findPhrase, replacement, mode, progress, options, folders);
    const int64_t total = run.Run(stop);
    const std::string sum = std::to_string(Clamp32(total));
    if (mode == ReplaceMode::FindOnly)
        progress.StatusChanged(sum + " total matches were found");
    else if (options.dryRun)
        progress.StatusChanged(sum + " total matches would be replaced");
    else
        progress.StatusChanged(sum + " total matches were replaced");
    return Clamp32(total);
}

} // namespace parvane
