#include "compare/CompareContent.h"

#include "common/FileSystem.h"
#include "compare/CompareRepair.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace parvane {

namespace {

// Read in pieces this large, one buffer a side and thread: memory stays small whatever the
// file sizes. The buffers hold one byte more (see ComparePair).
constexpr size_t kPiece = size_t(256) << 10;

enum class Verdict { Same, Different, SourceUnreadable, TargetUnreadable, Changed };

struct PairOutcome {
    Verdict verdict = Verdict::Same;
    int error = 0;
};

// One read: a regular file gives fewer bytes than asked only at its end. (Were a file system to
// give fewer elsewhere, the pair would read as changed, never as equal.)
size_t ReadPiece(ReadHandle& file, char* data, size_t size)
{
    return file.Read(data, size);
}

} // namespace

// One pair as the walk gave it, and what its reading found.
struct ContentFeed::Pair {
    size_t row = 0;
    int64_t size = 0;
    std::string below; // the path below both roots
    PairOutcome outcome;
    std::atomic<bool> done {false};
};

struct ContentFeed::Reader {
    // Pairs are kept in blocks that never move, so workers read them while the walk adds more.
    static constexpr size_t kBlock = 4096;
    // Pairs are taken a run at a time: the pairs of a run mostly share their folders, which one
    // worker then has to itself.
    static constexpr size_t kRun = 32;

    Reader(const std::string& sourceRoot, const std::string& targetRoot,
        const CompareOptions& options, unsigned threads, const RunHooks& hooks)
        : sourceRoot_(sourceRoot)
        , targetRoot_(targetRoot)
        , options_(options)
        , threads_(std::max(1u, threads))
        , hooks_(hooks)
        , folders_(threads_ + 1)
    { }

    ~Reader() { StopWorkers(); }

    Pair& At(size_t i) { return blocks_[i / kBlock][i % kBlock]; }

    void Add(size_t row, int64_t size, std::string_view below)
    {
        std::lock_guard lock(mutex_);
        if (count_ % kBlock == 0)
            blocks_.push_back(std::make_unique<Pair[]>(kBlock));
        Pair& pair = At(count_);
        pair.row = row;
        pair.size = size;
        pair.below.assign(below);
        total_ += 2 * size;
        ++count_;
        // Workers start on the first pair, and are woken again a run at a time.
        if (workers_.empty() && threads_ > 1)
            for (unsigned i = 1; i <= threads_; ++i)
                workers_.emplace_back([this, i] { Work(i); });
        if (count_ % kRun == 0)
            available_.notify_one();
    }

    // Takes the next run of pairs (a whole run until the walk has ended); none when there is
    // none and none will come. A run never crosses a block, so its pairs are used without the
    // lock.
    bool Take(size_t& first, Pair*& run, size_t& count)
    {
        std::unique_lock lock(mutex_);
        available_.wait(lock, [&] { return stopped_ || closed_ || next_ + kRun <= count_; });
        if (stopped_ || next_ >= count_)
            return false;
        first = next_;
        const size_t end = std::min({next_ + kRun, count_, (next_ / kBlock + 1) * kBlock});
        run = &At(first);
        count = end - first;
        next_ = end;
        return true;
    }

    void Work(unsigned worker)
    {
        try {
            const OpenFolders::Use use(folders_, worker);
            std::unique_ptr<char[]> source(new char[kPiece + 1]);
            std::unique_ptr<char[]> target(new char[kPiece + 1]);
            PairPaths paths {{sourceRoot_, {}}, {targetRoot_, {}}};
            size_t first = 0;
            Pair* run = nullptr;
            size_t count = 0;
            while (Take(first, run, count)) {
                for (size_t i = 0; i < count; ++i) {
                    if (StopNow())
                        break;
                    run[i].outcome = ComparePair(run[i], paths, source.get(), target.get());
                    run[i].done.store(true, std::memory_order_release);
                    if (reportEach_)
                        TellUpTo(first + i);
                }
                std::lock_guard lock(mutex_);
                pairDone_.notify_one(); // the one who tells of the pairs, once a run
            }
        } catch (...) {
            std::lock_guard lock(mutex_);
            if (!error_)
                error_ = std::current_exception();
            stopped_ = true;
            available_.notify_all();
        }
        std::lock_guard lock(mutex_);
        ++finished_;
        pairDone_.notify_one();
    }

    void TellUpTo(size_t pair)
    {
        told_ += 2 * At(pair).size;
        if (hooks_.progress) // a text a pair is work when nobody reads it
            hooks_.Report(ContentProgressText(told_, total_));
    }

    bool Finish(std::vector<ComparisonRow>& rows)
    {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
            available_.notify_all();
        }
        if (count_ == 0)
            return true;
        hooks_.Report(ContentProgressText(0, total_));
        if (workers_.empty()) {
            // One thread: the pairs are read here, in order, each told of as it is done.
            reportEach_ = true;
            Work(0);
        } else {
            // The workers read; this thread tells of each pair in the order of the pairs, so
            // the progress texts are the same for any number of threads.
            std::unique_lock lock(mutex_);
            for (size_t i = 0; i < count_; ++i) {
                pairDone_.wait(lock, [&] {
                    return At(i).done.load(std::memory_order_acquire) || finished_ == threads_;
                });
                if (!At(i).done.load(std::memory_order_acquire))
                    break;
                TellUpTo(i);
            }
            pairDone_.wait(lock, [&] { return finished_ == threads_; });
        }
        workers_.clear();
        if (error_)
            std::rethrow_exception(error_);
        for (size_t i = 0; i < count_; ++i)
            Settle(rows[At(i).row], At(i));
        return !stopped_;
    }

    void StopWorkers()
    {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
            closed_ = true;
            available_.notify_all();
        }
        workers_.clear(); // joins
    }

    bool StopNow()
    {
        if (!stopped_ && hooks_.StopRequested()) {
            std::lock_guard lock(mutex_);
            stopped_ = true;
            available_.notify_all();
        }
        return stopped_;
    }

    // A worker's paths of the pair in hand, their texts kept from pair to pair.
    struct PairPaths {
        TreePath source;
        TreePath target;
    };

    PairOutcome ComparePair(const Pair& check, PairPaths& paths, char* sourceData, char* targetData)
    {
        paths.source.relative.assign(check.below);
        paths.target.relative.assign(check.below);
        // A link to a file counts as the file it names when it is read.
        std::unique_ptr<ReadHandle> source;
        std::unique_ptr<ReadHandle> target;
        try {
            source = gFSO().OpenListedAt(paths.source, FinalLink::Follow, check.size);
        } catch (const FsError& e) {
            return {Verdict::SourceUnreadable, e.number() ? e.number() : EIO};
        }
        try {
            target = gFSO().OpenListedAt(paths.target, FinalLink::Follow, check.size);
        } catch (const FsError& e) {
            return {Verdict::TargetUnreadable, e.number() ? e.number() : EIO};
        }
        if (source->Info().size != check.size || target->Info().size != check.size)
            return {Verdict::Changed, 0};
        // Each piece asks for one byte more than the walk saw is left, so a file that grew
        // shows at once, without a last read to find the end.
        int64_t position = 0;
        PairOutcome outcome;
        while (true) {
            if (StopNow())
                break;
            const size_t want = static_cast<size_t>(
                std::min<int64_t>(static_cast<int64_t>(kPiece), check.size - position + 1));
            size_t fromSource = 0;
            size_t fromTarget = 0;
            try {
                fromSource = ReadPiece(*source, sourceData, want);
            } catch (const FsError& e) {
                outcome = {Verdict::SourceUnreadable, e.number() ? e.number() : EIO};
                break;
            }
            try {
                fromTarget = ReadPiece(*target, targetData, want);
            } catch (const FsError& e) {
                outcome = {Verdict::TargetUnreadable, e.number() ? e.number() : EIO};
                break;
            }
            position += static_cast<int64_t>(fromSource);
            if (fromSource != fromTarget || position > check.size) {
                outcome = {Verdict::Changed, 0};
                break;
            }
            if (std::memcmp(sourceData, targetData, fromSource) != 0) {
                outcome = {Verdict::Different, 0};
                break;
            }
            if (fromSource < want) {
                // Both ended together; shorter than the walk saw is a change too.
                if (position != check.size)
                    outcome = {Verdict::Changed, 0};
                break;
            }
        }
        return outcome;
    }

    void Settle(ComparisonRow& row, const Pair& pair) const
    {
        const PairOutcome& outcome = pair.outcome;
        if (!pair.done.load(std::memory_order_acquire)
            || (stopped_ && outcome.verdict == Verdict::Same))
            return; // not read to its end: stays as the walk left it
        row.fixSource = FixMark::None;
        row.fixTarget = FixMark::None;
        row.resultIcon = IconKey::ArrowYellowDbl;
        switch (outcome.verdict) {
        case Verdict::Same: {
            const bool datesFlag = (options_.flags[2] && row.newer == Newer::Source)
                || (options_.flags[3] && row.newer == Newer::Target);
            row.resultIcon = IconKey::ArrowGreenDbl;
            row.result = datesFlag ? ResultKind::SameContentDifferentDates : ResultKind::Same;
            break;
        }
        case Verdict::Different:
            row.result = ResultKind::DifferentContent;
            row.fixSource = FixMark::Off;
            row.fixTarget = FixMark::Off;
            break;
        case Verdict::SourceUnreadable:
        case Verdict::TargetUnreadable:
            row.result = ResultKind::Unreadable;
            row.readFailure = outcome.verdict == Verdict::SourceUnreadable
                ? ReadFailure::Content
                : ReadFailure::CounterpartContent;
            row.errorNumber = outcome.error;
            break;
        case Verdict::Changed:
            row.result = ResultKind::ChangedDuringComparison;
            break;
        }
    }

    const std::string& sourceRoot_;
    const std::string& targetRoot_;
    const CompareOptions& options_;
    const unsigned threads_;
    const RunHooks& hooks_;
    OpenFolders folders_; // each folder opened once for all its files, per side; by worker

    std::mutex mutex_;
    std::condition_variable available_; // pairs for the workers, or the end
    std::condition_variable pairDone_;
    std::vector<std::unique_ptr<Pair[]>> blocks_; // under mutex_; the pairs themselves stay put
    size_t count_ = 0; // pairs added
    size_t next_ = 0; // the first pair no worker has taken
    bool closed_ = false; // the walk has ended: no pair will come
    int64_t total_ = 0; // both sides of every pair
    int64_t told_ = 0; // of the pairs told of so far (a pair read only in part counts whole)
    bool reportEach_ = false;
    std::atomic<bool> stopped_ {false};
    unsigned finished_ = 0;
    std::exception_ptr error_;
    std::vector<std::jthread> workers_; // last: joined before the rest goes
};

ContentFeed::ContentFeed(const std::string& sourceRoot, const std::string& targetRoot,
    const CompareOptions& options, unsigned threads, const RunHooks& hooks)
    : reader_(std::make_unique<Reader>(sourceRoot, targetRoot, options, threads, hooks))
{ }

ContentFeed::~ContentFeed() = default;

void ContentFeed::Add(size_t row, int64_t size, std::string_view below)
{
    reader_->Add(row, size, below);
}

bool ContentFeed::Finish(std::vector<ComparisonRow>& rows)
{
    return reader_->Finish(rows);
}

std::string ContentProgressText(int64_t read, int64_t total)
{
    return "Comparing contents: " + GroupedNumber(read) + " of " + GroupedNumber(total) + " bytes";
}

} // namespace parvane
