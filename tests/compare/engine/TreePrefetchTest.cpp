// The folder prefetch under the walks, over a made-up tree: the walk's order, the bound on what
// workers list ahead, a failing folder, and a stop.

#include "common/TreePrefetch.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace parvane {
namespace {

struct Job {
    std::string path; // "", "0", "0/3", ...
    int depth = 0;
};
struct Listing { };
using Prefetch = TreePrefetch<Job, Listing>;

constexpr int kFanOut = 5;
constexpr int kDepth = 4;

void AddChildren(const Job& job, std::vector<Job>& children)
{
    if (job.depth == kDepth)
        return;
    for (int i = 0; i < kFanOut; ++i)
        children.push_back({job.path + "/" + std::to_string(i), job.depth + 1});
}

void ExpectedOrder(const Job& job, std::vector<std::string>& order)
{
    order.push_back(job.path);
    std::vector<Job> children;
    AddChildren(job, children);
    for (const Job& child : children)
        ExpectedOrder(child, order);
}

TEST(TreePrefetch, TheWalkGetsEveryFolderInItsOrderWithLittleListedAhead)
{
    std::vector<std::string> expected;
    ExpectedOrder({}, expected);
    constexpr size_t kMaxHeld = 8;
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        std::atomic<int> ahead {0}; // listed, or being listed, and not released
        std::atomic<int> mostAhead {0};
        Prefetch prefetch(
            threads,
            [&](const Job& job, Listing&, std::vector<Job>& children, unsigned) {
                const int now = ++ahead;
                int most = mostAhead.load();
                while (now > most && !mostAhead.compare_exchange_weak(most, now)) { }
                AddChildren(job, children);
                return size_t(0);
            },
            {}, kMaxHeld);
        std::vector<std::string> visited;
        const std::function<void(Prefetch::Node&)> visit = [&](Prefetch::Node& node) {
            prefetch.Wait(node);
            visited.push_back(node.job.path);
            for (const auto& child : node.children)
                visit(*child);
            --ahead;
            prefetch.Release(node);
        };
        visit(prefetch.Start({}));
        EXPECT_EQ(visited, expected);
        // Workers pause at kMaxHeld listings held; those in their hands then may come on top,
        // and so may what the walk lists itself meanwhile, one folder a level down the tree.
        EXPECT_LE(mostAhead.load(), static_cast<int>(kMaxHeld + threads + kDepth + 1));
    }
}

TEST(TreePrefetch, AFailedFolderThrowsWhereTheWalkReachesIt)
{
    Prefetch prefetch(4, [](const Job& job, Listing&, std::vector<Job>& children, unsigned) {
        if (job.path == "/1")
            throw std::runtime_error("cannot list /1");
        AddChildren(job, children);
        return size_t(0);
    });
    Prefetch::Node& root = prefetch.Wait(prefetch.Start({}));
    ASSERT_EQ(root.children.size(), size_t(kFanOut));
    EXPECT_EQ(prefetch.Wait(*root.children[0]).children.size(), size_t(kFanOut));
    EXPECT_THROW(prefetch.Wait(*root.children[1]), std::runtime_error);
    EXPECT_EQ(prefetch.Wait(*root.children[2]).job.path, "/2");
}

TEST(TreePrefetch, AfterAStopWorkersStartNothingButTheWalkGetsWhatItAsksFor)
{
    std::stop_source stop;
    std::atomic<int> listed {0};
    {
        Prefetch prefetch(
            4,
            [&](const Job& job, Listing&, std::vector<Job>& children, unsigned) {
                ++listed;
                AddChildren(job, children);
                stop.request_stop(); // while the first folder is being listed
                return size_t(0);
            },
            stop.get_token());
        Prefetch::Node& root = prefetch.Wait(prefetch.Start({}));
        EXPECT_EQ(prefetch.Wait(*root.children[3]).job.path, "/3");
    } // the workers are joined here
    EXPECT_EQ(listed.load(), 2);
}

} // namespace
} // namespace parvane
