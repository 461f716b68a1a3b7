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

class ContentReader {
public:
    ContentReader(std::vector<ComparisonRow>& rows, const std::vector<ContentCheck>& checks,
        const std::string& sourceRoot, const std::string& targetRoot, const CompareOptions& options,
        unsigned threads, const RunHooks& hooks)
        : rows_(rows)
        , checks_(checks)
        , sourceRoot_(sourceRoot)
        , targetRoot_(targetRoot)
        , options_(options)
        , threads_(std::max(1u, std::min<unsigned>(threads, checks.size())))
        , hooks_(hooks)
        , roots_ {sourceRoot, targetRoot, options.showFullPath}
        , folders_(threads_)
    {
        for (const ContentCheck& check : checks)
            total_ += 2 * check.size;
        if (threads_ > 1)
            done_ = std::vector<std::atomic<bool>>(checks.size());
    }

    bool Run()
    {
        if (checks_.empty())
            return true;
        hooks_.Report(ContentProgressText(0, total_));
        if (threads_ == 1) {
            Work(0);
        } else {
            std::vector<std::jthread> workers;
            for (unsigned i = 0; i < threads_; ++i)
                workers.emplace_back([this, i] { Work(i); });
            // The workers read; this thread tells of each pair in the order of the pairs, so
            // the progress texts are the same for any number of threads.
            std::unique_lock lock(mutex_);
            for (size_t i = 0; i < checks_.size(); ++i) {
                checkDone_.wait(lock, [&] {
                    return done_[i].load(std::memory_order_acquire) || finished_ == threads_;
                });
                if (!done_[i].load(std::memory_order_acquire))
                    break;
                ReportUpTo(i);
            }
            checkDone_.wait(lock, [&] { return finished_ == threads_; });
        }
        if (error_)
            std::rethrow_exception(error_);
        return !stopped_;
    }

private:
    void ReportUpTo(size_t check)
    {
        reported_ += 2 * checks_[check].size;
        hooks_.Report(ContentProgressText(reported_, total_));
    }

    void Work(unsigned worker)
    {
        try {
            const OpenFolders::Use use(folders_, worker);
            std::unique_ptr<char[]> source(new char[kPiece + 1]);
            std::unique_ptr<char[]> target(new char[kPiece + 1]);
            PairPaths paths {{sourceRoot_, {}}, {targetRoot_, {}}};
            // Pairs are taken a run at a time: the pairs of a run mostly share their folders,
            // which one worker then has to itself.
            constexpr size_t kRun = 32;
            bool going = true;
            while (going) {
                const size_t first = next_.fetch_add(kRun);
                const size_t end = std::min(first + kRun, checks_.size());
                going = first < end;
                for (size_t i = first; i < end && going; ++i) {
                    if (StopNow()) {
                        going = false;
                        break;
                    }
                    const ContentCheck& check = checks_[i];
                    Settle(rows_[check.row], ComparePair(check, paths, source.get(), target.get()));
                    if (threads_ == 1)
                        ReportUpTo(i);
                    else
                        done_[i].store(true, std::memory_order_release);
                }
                if (threads_ > 1) { // the one who tells of the pairs is woken once a run
                    std::lock_guard lock(mutex_);
                    checkDone_.notify_one();
                }
            }
        } catch (...) {
            std::lock_guard lock(mutex_);
            if (!error_)
                error_ = std::current_exception();
            stopped_ = true;
        }
        std::lock_guard lock(mutex_);
        ++finished_;
        checkDone_.notify_one();
    }

    bool StopNow()
    {
        if (!stopped_ && hooks_.StopRequested())
            stopped_ = true;
        return stopped_;
    }

    // A worker's paths of the pair in hand, their texts kept from pair to pair.
    struct PairPaths {
        TreePath source;
        TreePath target;
    };

    PairOutcome ComparePair(
        const ContentCheck& check, PairPaths& paths, char* sourceData, char* targetData)
    {
        const std::optional<std::string_view> below
            = RowPathBelowRootView(rows_[check.row], roots_);
        paths.source.relative.assign(below.value_or(std::string_view()));
        paths.target.relative.assign(below.value_or(std::string_view()));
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

    void Settle(ComparisonRow& row, const PairOutcome& outcome)
    {
        if (stopped_ && outcome.verdict == Verdict::Same)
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

    std::vector<ComparisonRow>& rows_;
    const std::vector<ContentCheck>& checks_;
    const std::string& sourceRoot_;
    const std::string& targetRoot_;
    const CompareOptions& options_;
    const unsigned threads_;
    const RunHooks& hooks_;
    const RepairRoots roots_;
    OpenFolders folders_; // each folder opened once for all its files, per side

    int64_t total_ = 0; // both sides of every pair
    int64_t reported_ = 0; // of the pairs told of so far (a pair read only in part counts whole)
    std::atomic<size_t> next_ {0};
    std::atomic<bool> stopped_ {false};
    std::mutex mutex_;
    std::condition_variable checkDone_;
    std::vector<std::atomic<bool>> done_; // by check (several threads only)
    unsigned finished_ = 0;
    std::exception_ptr error_;
};

} // namespace

std::string ContentProgressText(int64_t read, int64_t total)
{
    return "Comparing contents: " + GroupedNumber(read) + " of " + GroupedNumber(total) + " bytes";
}

bool CompareContents(std::vector<ComparisonRow>& rows, const std::vector<ContentCheck>& checks,
    const std::string& sourceRoot, const std::string& targetRoot, const CompareOptions& options,
    unsigned threads, const RunHooks& hooks)
{
    ContentReader reader(rows, checks, sourceRoot, targetRoot, options, threads, hooks);
    return reader.Run();
}

} // namespace parvane
