// Listing the files of a run: a depth-first walk whose folders may be listed ahead on several
// threads, handed over in the order one thread lists them.

#include "replace/ReplaceEngine.h"

#include "common/TextCase.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace parvane {

namespace {

// A named pipe, socket or device (or a link to one), as a listing of kinds gives it.
bool IsOther(const EntryInfo& entry)
{
    return entry.mode != 0 && !S_ISREG(entry.mode);
}

struct Filters {
    const std::vector<std::string>& extensions;
    const std::vector<std::string>& exclusions;
    bool includeSubfolders;
};

// One folder of the walk: listed (by whichever thread got to it first), then handed over.
struct FolderNode {
    FolderNode(TreePath where, std::string name)
        : path(std::move(where))
        , shown(std::move(name))
    { }
    enum class State { Waiting, Taken, Ready };

    TreePath path;
    std::string shown; // as the notifications name it
    State state = State::Waiting;
    std::vector<EntryInfo> files; // the listed files that pass the filters, in order
    std::string error; // the listing failed: why
    std::exception_ptr failure; // something other than the file system failed
    // The sub-folders to enter, in order. Shared with the helpers' queue, which may still hold
    // one after it was handed over.
    std::vector<std::shared_ptr<FolderNode>> children;
};

class FolderWalk {
public:
    FolderWalk(const Filters& filters, colFiles& list, ReplaceProgress& progress,
        std::stop_token stop, OpenFolders* folders)
        : filters_(filters)
        , list_(list)
        , progress_(progress)
        , stop_(std::move(stop))
        , folders_(folders)
    { }

    void Run(const std::string& folder, unsigned threads)
    {
        FolderNode root(TreePath {folder, {}}, folder);
        rootSize_ = folder.size();
        helped_ = threads > 1 && filters_.includeSubfolders;
        std::vector<std::jthread> helpers;
        for (unsigned i = 1; helped_ && i < threads; ++i)
            helpers.emplace_back([this, i] {
                std::optional<OpenFolders::Use> use;
                Using(use, i);
                Help();
            });
        struct Finish {
            FolderWalk& walk;
            ~Finish()
            {
                {
                    std::lock_guard lock(walk.mutex_);
                    walk.finished_ = true;
                }
                walk.changed_.notify_all();
            }
        } finish {*this};
        std::optional<OpenFolders::Use> use;
        Using(use, 0);
        Visit(root);
    }

private:
    // The listing of this worker keeps its folders open for the run, when it has them.
    void Using(std::optional<OpenFolders::Use>& use, unsigned worker) const
    {
        if (folders_)
            use.emplace(*folders_, worker);
    }

    // Hands the folder over, then each sub-folder with everything below it; false once a stop
    // was asked for.
    bool Visit(FolderNode& node)
    {
        if (stop_.stop_requested())
            return false;
        progress_.StatusChanged("Scanning - " + node.shown);
        Await(node);
        if (node.failure)
            std::rethrow_exception(node.failure);
        if (!node.error.empty()) {
            progress_.FolderSkipped(node.shown, node.error);
            return true;
        }
        for (const EntryInfo& file : node.files) {
            clsFile& record = list_.Add(JoinPath(node.shown, file.name), 0);
            const bool other = IsOther(file);
            // A dangling link is listed too: processing then says that it cannot be read.
            record.SetFound(rootSize_, file.isLink, file.error == 0 && !other ? file.inode : 0);
            if (other)
                record.MarkNotRegular();
            progress_.FileListed(record.FilePath());
        }
        if (helped_) {
            std::lock_guard lock(mutex_);
            const bool wasFull = aheadFiles_ >= kMostAhead;
            aheadFiles_ -= std::min(aheadFiles_, node.files.size());
            if (wasFull && aheadFiles_ < kMostAhead)
                changed_.notify_all(); // the helpers held back may go on
        }
        node.files = {};
        for (std::shared_ptr<FolderNode>& child : node.children) {
            if (!Visit(*child))
                return false;
            child.reset();
        }
        return true;
    }

    // Waits until the node is listed; lists it here when no helper has taken it yet.
    void Await(FolderNode& node)
    {
        std::unique_lock lock(mutex_);
        if (node.state == FolderNode::State::Waiting) {
            node.state = FolderNode::State::Taken;
            lock.unlock();
            List(node);
            lock.lock();
            Publish(node);
            return;
        }
        changed_.wait(lock, [&] { return node.state == FolderNode::State::Ready; });
    }

    // A helper thread: lists the folders waiting, the most recently found first (the walk's
    // order, roughly), until the walk is over or stopped.
    void Help()
    {
        std::unique_lock lock(mutex_);
        while (true) {
            // Listing far ahead of the hand-over would only hold memory.
            changed_.wait(
                lock, [&] { return finished_ || (!ahead_.empty() && aheadFiles_ < kMostAhead); });
            if (finished_ || stop_.stop_requested())
                return;
            const std::shared_ptr<FolderNode> node = std::move(ahead_.back());
            ahead_.pop_back();
            if (node->state != FolderNode::State::Waiting)
                continue;
            node->state = FolderNode::State::Taken;
            lock.unlock();
            List(*node);
            lock.lock();
            Publish(*node);
        }
    }

    // Called with the mutex held: the node is listed; its sub-folders may be listed ahead.
    void Publish(FolderNode& node)
    {
        node.state = FolderNode::State::Ready;
        aheadFiles_ += node.files.size();
        if (helped_) {
            for (auto child = node.children.rbegin(); child != node.children.rend(); ++child)
                ahead_.push_back(*child);
        }
        changed_.notify_all();
    }

    void List(FolderNode& node) const
    {
        try {
            FolderListing listing = gFSO().ListFolderAt(node.path, ListDetail::Kinds);
            const auto passes = [this](const EntryInfo& file) {
                return IsExtensionIncluded(file.name, filters_.extensions)
                    && !IsNameExcluded(file.name, filters_.exclusions);
            };
            for (EntryInfo& file : listing.files)
                if (passes(file))
                    node.files.push_back(std::move(file));
            // Pipes, sockets and devices get rows of their own, in the listing's order.
            const size_t regular = node.files.size();
            for (EntryInfo& other : listing.others)
                if (passes(other))
                    node.files.push_back(std::move(other));
            std::inplace_merge(node.files.begin(),
                node.files.begin() + static_cast<ptrdiff_t>(regular), node.files.end(),
                [](const EntryInfo& a, const EntryInfo& b) { return NameLess(a.name, b.name); });
            if (!filters_.includeSubfolders)
                return;
            for (const EntryInfo& sub : listing.folders) {
                if (sub.isLink || IsNameExcluded(sub.name, filters_.exclusions))
                    continue; // a link to a folder is never entered
                node.children.push_back(std::make_shared<FolderNode>(
                    node.path.Child(sub.name), JoinPath(node.shown, sub.name)));
            }
        } catch (const FsError& error) {
            node.files.clear();
            node.children.clear();
            node.error = error.description();
        } catch (...) {
            node.failure = std::current_exception();
        }
    }

    const Filters& filters_;
    colFiles& list_;
    ReplaceProgress& progress_;
    std::stop_token stop_;
    OpenFolders* folders_; // null: each listing opens its folder from the root
    size_t rootSize_ = 0;
    bool helped_ = false; // helper threads list folders ahead

    std::mutex mutex_;
    std::condition_variable changed_;
    // Found and not yet taken by a helper; the last is taken first.
    std::vector<std::shared_ptr<FolderNode>> ahead_;
    bool finished_ = false;
    static constexpr size_t kMostAhead = 50000; // files listed and not yet handed over
    size_t aheadFiles_ = 0;
};

} // namespace

void ScanFolder(const std::string& folder, const std::vector<std::string>& extensions,
    const std::vector<std::string>& exclusions, bool includeSubfolders, colFiles& list,
    ReplaceProgress& progress, std::stop_token stop, unsigned threads, OpenFolders* folders)
{
    const Filters filters {extensions, exclusions, includeSubfolders};
    FolderWalk walk(filters, list, progress, stop, folders);
    walk.Run(folder, threads);
}

} // namespace parvane
