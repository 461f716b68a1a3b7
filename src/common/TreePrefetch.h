#pragma once
// Folders of a tree listed ahead of a walk by worker threads and handed to the walk in the order
// it visits them (depth first). The walk itself stays a plain one-thread walk over the listings,
// so its rows, progress texts and stop are the same whatever the number of threads.
//
//     TreePrefetch<Job, Listing> prefetch(threads, work);
//     auto& root = prefetch.Wait(prefetch.Start(rootJob));
//     ... for each folder below that the walk enters, in order: prefetch.Wait(*node.children[k])
//     prefetch.Release(node);   // once the walk is done with the node and everything below it
//
// work(job, listing, children, thread) lists one folder into listing, appends the jobs of the
// folders below it that the walk will enter (in the order it enters them) and returns how many
// entries the listing holds. thread numbers the thread it runs on: 0 the walk's own, 1 and up
// the workers. It runs on a worker, or on the walk's own thread when the walk needs a
// folder no worker has started: the walk never waits on a folder nobody works on, and with one
// thread (no workers) everything runs on the walk's thread in the walk's own order.
//
// Workers take the waiting folder that comes first in the walk's order, exactly, however many
// there are: the folders waiting are kept in one list in that order, a folder being listed keeps
// its place in it, and its sub-folders go there, first to last, once it is done. (A stack, the
// newest sub-folders on top, would send many workers into the sub-folders of whichever folder
// they finished last, far ahead of the walk; what they list there is held until the walk comes,
// the bound below is soon reached, and the walk lists everything before it by itself.) The list
// holds the folders waiting, never a list of positions a folder, which a tree thousands deep
// would make large.
// Once the listings done
// and not yet released hold maxHeld entries, they start none until the walk has released half
// of them, so a fast pool cannot fill memory ahead of a slow walk. Once a stop is asked for,
// workers start no folder (the walk may still list the ones it needs); the destructor lets each
// finish the folder in hand.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <iterator>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace parvane {

template<class Job, class Listing> class TreePrefetch {
public:
    class Node {
    public:
        Job job;
        Listing listing; // once Wait returned it
        std::vector<std::unique_ptr<Node>> children; // the folders the walk enters below

        Node() = default;
        Node(const Node&) = delete;
        Node& operator=(const Node&) = delete;
        // The nodes below go one after another, not one inside the other's destructor: a tree
        // thousands of folders deep must not run out of stack.
        ~Node()
        {
            std::vector<std::unique_ptr<Node>> pending;
            const auto takeChildren = [&](Node& node) {
                for (std::unique_ptr<Node>& child : node.children)
                    if (child)
                        pending.push_back(std::move(child));
            };
            takeChildren(*this);
            while (!pending.empty()) {
                std::unique_ptr<Node> node = std::move(pending.back());
                pending.pop_back();
                takeChildren(*node);
            }
        }

    private:
        friend class TreePrefetch;
        enum class State : uint8_t { Waiting, Working, Done };
        State state = State::Waiting;
        typename std::list<Node*>::iterator place; // in waiting_ while it waits or is listed
        size_t held = 0;
        std::exception_ptr error;
    };

    using Work = std::function<size_t(
        const Job& job, Listing& listing, std::vector<Job>& children, unsigned thread)>;

    static constexpr size_t kDefaultMaxHeld = size_t(1) << 14;

    // The walk's own thread is one of the threads; the others are workers. With one, every
    // folder is listed when the walk asks for it.
    TreePrefetch(
        unsigned threads, Work work, std::stop_token stop = {}, size_t maxHeld = kDefaultMaxHeld)
        : work_(std::move(work))
        , maxHeld_(maxHeld)
        , withWorkers_(threads > 1)
        , stop_(std::move(stop))
        , wakeOnStop_(stop_, [this] {
            std::lock_guard lock(mutex_);
            workAvailable_.notify_all();
        })
    {
        if (threads > 1) {
            workers_.reserve(threads - 1);
            for (unsigned i = 1; i < threads; ++i)
                workers_.emplace_back([this, i] { WorkerLoop(i); });
        }
    }

    ~TreePrefetch()
    {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        workAvailable_.notify_all();
        workers_.clear(); // joins: each worker ends after the folder in hand
    }

    TreePrefetch(const TreePrefetch&) = delete;
    TreePrefetch& operator=(const TreePrefetch&) = delete;

    Node& Start(Job job)
    {
        auto root = std::make_unique<Node>();
        root->job = std::move(job);
        Node& node = *root;
        {
            std::lock_guard lock(mutex_);
            root_ = std::move(root);
            if (withWorkers_)
                node.place = waiting_.insert(waiting_.end(), &node);
            ++ready_;
        }
        workAvailable_.notify_one();
        return node;
    }

    // The node with its listing and children; lists it here when no worker has started it.
    // Throws what work threw for it.
    Node& Wait(Node& node)
    {
        std::unique_lock lock(mutex_);
        if (node.state == Node::State::Waiting)
            Run(node, lock, 0);
        awaited_ = &node;
        nodeDone_.wait(lock, [&] { return node.state == Node::State::Done; });
        awaited_ = nullptr;
        if (node.error)
            std::rethrow_exception(node.error);
        return node;
    }

    // The walk is done with the node and everything below it: its listing and its children go.
    void Release(Node& node)
    {
        Listing listing;
        std::vector<std::unique_ptr<Node>> children;
        bool resume = false;
        {
            std::lock_guard lock(mutex_);
            held_ -= node.held;
            resume = paused_ && held_ < maxHeld_ / 2;
            if (resume)
                paused_ = false;
            node.held = 0;
            std::swap(listing, node.listing);
            // A child the walk did not visit may still be in a worker's hands: kept to the end.
            for (std::unique_ptr<Node>& child : node.children) {
                if (child->state == Node::State::Done && child->held == 0)
                    children.push_back(std::move(child));
                else
                    kept_.push_back(std::move(child));
            }
            node.children.clear();
        }
        if (resume)
            workAvailable_.notify_all();
    }

private:
    // Lists the node with the lock released meanwhile; its children then wait for a worker.
    void Run(Node& node, std::unique_lock<std::mutex>& lock, unsigned thread)
    {
        node.state = Node::State::Working;
        --ready_;
        lock.unlock();
        std::vector<Job> jobs;
        std::vector<std::unique_ptr<Node>> children;
        size_t held = 0;
        std::exception_ptr error;
        try {
            held = work_(node.job, node.listing, jobs, thread);
            children.reserve(jobs.size());
            for (size_t i = 0; i < jobs.size(); ++i) {
                auto child = std::make_unique<Node>();
                child->job = std::move(jobs[i]);
                children.push_back(std::move(child));
            }
        } catch (...) {
            error = std::current_exception();
            children.clear();
        }
        lock.lock();
        node.held = held + 1;
        held_ += node.held;
        node.error = error;
        node.children = std::move(children);
        // Where the folder was in the walk's order, its sub-folders now are (with no workers the
        // walk takes each itself, in its order).
        if (withWorkers_) {
            for (const std::unique_ptr<Node>& child : node.children)
                child->place = waiting_.insert(node.place, child.get());
            waiting_.erase(node.place);
        }
        ready_ += node.children.size();
        node.state = Node::State::Done;
        // Wake only whom there is something for: a worker per new folder, the walk when it
        // waits for this one; with the lock let go, so that whom it wakes does not wait for it
        // at once (with many workers they would queue for it, one folder at a time).
        const size_t wakeWorkers = std::min(node.children.size(), idle_);
        const bool wakeWalk = awaited_ == &node;
        if (wakeWorkers == 0 && !wakeWalk)
            return;
        lock.unlock();
        for (size_t i = 0; i < wakeWorkers; ++i)
            workAvailable_.notify_one();
        if (wakeWalk)
            nodeDone_.notify_one();
        lock.lock();
    }

    void WorkerLoop(unsigned thread)
    {
        std::unique_lock lock(mutex_);
        while (true) {
            ++idle_;
            workAvailable_.wait(lock,
                [&] { return closing_ || stop_.stop_requested() || (ready_ > 0 && !paused_); });
            --idle_;
            if (closing_ || stop_.stop_requested())
                return;
            if (held_ >= maxHeld_) {
                paused_ = true; // until the walk has taken half of what is held
                continue;
            }
            // The first waiting in the walk's order; only folders in hand come before it.
            Node* node = *std::find_if(waiting_.begin(), waiting_.end(),
                [](const Node* n) { return n->state == Node::State::Waiting; });
            Run(*node, lock, thread);
        }
    }

    Work work_;
    const size_t maxHeld_;
    const bool withWorkers_; // else the walk lists every folder itself, when it comes to it
    std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::stop_token stop_;
    std::stop_callback<std::function<void()>> wakeOnStop_;
    std::condition_variable nodeDone_;
    // The folders no one has started, and in their places those being listed, in the walk's
    // order.
    std::list<Node*> waiting_; // only with workers
    size_t ready_ = 0; // of them, those no one has started
    size_t held_ = 0; // entries of the listings done and not released
    size_t idle_ = 0; // workers waiting for a folder
    bool paused_ = false; // too much is held: the workers wait for the walk
    const Node* awaited_ = nullptr; // the node the walk waits for
    bool closing_ = false;
    std::unique_ptr<Node> root_;
    std::vector<std::unique_ptr<Node>> kept_;
    std::vector<std::jthread> workers_; // last: joined before the nodes go
};

} // namespace parvane
