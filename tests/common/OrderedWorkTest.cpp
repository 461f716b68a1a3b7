// Work over several threads taken in order: the same deliveries as one thread, a bounded window,
// a stop that finishes what was started, an exception at its item's turn.

#include "common/OrderedWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace parvane {
namespace {

TEST(RunInOrderTest, EveryThreadCountDeliversWhatOneThreadDoes)
{
    for (unsigned threads : {1u, 2u, 3u, 8u, 64u}) {
        SCOPED_TRACE(threads);
        std::vector<size_t> order;
        std::vector<int> values;
        const size_t done = RunInOrder<int>(
            500, threads,
            [](size_t item, unsigned) {
                if (item % 7 == 0) // uneven items, so they finish out of order
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                return static_cast<int>(item * item % 1009);
            },
            [&](size_t item, int& value) {
                order.push_back(item);
                values.push_back(value);
            });
        EXPECT_EQ(done, 500u);
        ASSERT_EQ(order.size(), 500u);
        for (size_t i = 0; i < order.size(); ++i) {
            EXPECT_EQ(order[i], i);
            EXPECT_EQ(values[i], static_cast<int>(i * i % 1009));
        }
    }
}

TEST(RunInOrderTest, AtMostTheWindowIsInHandBehindASlowItem)
{
    // Item 0 is held until the others have had every chance to run ahead of it.
    std::atomic<size_t> started {0};
    size_t startedWhileHeld = 0;
    size_t delivered = 0;
    RunInOrder<int>(
        100, 4,
        [&](size_t item, unsigned) {
            ++started;
            if (item == 0) {
                const auto until
                    = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
                while (started < 9 && std::chrono::steady_clock::now() < until)
                    std::this_thread::yield();
                startedWhileHeld = started;
            }
            return 0;
        },
        [&](size_t, int&) { ++delivered; }, {}, 8);
    EXPECT_EQ(startedWhileHeld, 8u); // the window, and not one more
    EXPECT_EQ(delivered, 100u);
}

TEST(RunInOrderTest, AStopFinishesAndDeliversOnlyWhatWasStarted)
{
    std::stop_source stop;
    std::atomic<size_t> started {0};
    std::vector<size_t> order;
    const size_t done = RunInOrder<int>(
        10000, 4,
        [&](size_t, unsigned) {
            ++started;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            return 1;
        },
        [&](size_t item, int&) {
            order.push_back(item);
            if (item == 20)
                stop.request_stop();
        },
        stop.get_token());
    EXPECT_EQ(done, order.size());
    EXPECT_EQ(done, started.load()); // everything started was delivered
    EXPECT_LT(done, 10000u);
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], i);
}

TEST(RunInOrderTest, AnExceptionComesAtItsItemsTurn)
{
    std::vector<size_t> order;
    EXPECT_THROW(RunInOrder<int>(
                     100, 4,
                     [](size_t item, unsigned) {
                         if (item == 30)
                             throw std::runtime_error("item 30");
                         return 0;
                     },
                     [&](size_t item, int&) { order.push_back(item); }),
        std::runtime_error);
    ASSERT_EQ(order.size(), 30u);
    EXPECT_EQ(order.back(), 29u);
}

} // namespace
} // namespace parvane
