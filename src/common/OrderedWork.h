#pragma once
// Work spread over several threads with its results taken in the order one thread would give.
//
//     RunInOrder<Count>(files.size(), threads,
//         [&](size_t i, unsigned worker) { return CountIn(files[i], buffers[worker]); },
//         [&](size_t i, Count& count) { report(i, count); },   // on the calling thread, in order
//         stop);
//
// work runs on the worker threads (worker is 0 .. threads-1, so each can keep a buffer of its
// own); deliver runs on the calling thread, item after item in order. At most `window` items are
// in hand at once (being worked on, or done and waiting for an earlier one), so a slow item
// holds back memory and work, not just output. Once a stop is asked for, no item starts; those
// started are finished and delivered in order. An exception from work is thrown from RunInOrder
// at that item's turn, after the items before it were delivered. With one thread everything
// runs on the calling thread, item by item, exactly as a plain loop would.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace parvane {

// Returns the number of items delivered.
template<class Result>
size_t RunInOrder(size_t count, unsigned threads,
    const std::function<Result(size_t item, unsigned worker)>& work,
    const std::function<void(size_t item, Result& result)>& deliver, std::stop_token stop = {},
    size_t window = 0)
{
    if (threads <= 1 || count <= 1) {
        size_t done = 0;
        for (; done < count && !stop.stop_requested(); ++done) {
            Result result = work(done, 0);
            deliver(done, result);
        }
        return done;
    }
    threads = static_cast<unsigned>(std::min<size_t>(threads, count));
    if (window == 0)
        window = 4 * static_cast<size_t>(threads);

    struct Slot {
        std::optional<Result> result;
        std::exception_ptr error;
        std::atomic<bool> ready {false}; // set last, once result or error is in
    };
    std::vector<Slot> slots(window);
    std::mutex mutex;
    // A wake-up costs more than a small item: a finished item wakes the deliverer only when it
    // is the one the deliverer sleeps on, and the workers that wait for room are woken together
    // once half the window is free again.
    std::condition_variable nextReady; // the deliverer: its item is done, or nothing is left
    std::condition_variable roomFree; // the workers: the window has room, or the run ends
    bool delivererWaits = false;
    size_t workersWaiting = 0;
    size_t claimed = 0; // items started
    size_t delivered = 0;
    bool failed = false; // an item threw: start nothing more

    const auto noMore = [&] { return claimed >= count || failed || stop.stop_requested(); };
    const auto worker = [&](unsigned self) {
        for (;;) {
            size_t item = 0;
            {
                std::unique_lock lock(mutex);
                while (!noMore() && claimed - delivered >= window) {
                    ++workersWaiting;
                    roomFree.wait(lock);
                    --workersWaiting;
                }
                if (noMore()) {
                    if (delivererWaits) // it may be waiting for the end
                        nextReady.notify_one();
                    return;
                }
                item = claimed++;
            }
            Slot& slot = slots[item % window];
            try {
                slot.result.emplace(work(item, self));
            } catch (...) {
                slot.error = std::current_exception();
            }
            bool wake = false;
            {
                std::lock_guard lock(mutex);
                if (slot.error)
                    failed = true;
                slot.ready.store(true, std::memory_order_release);
                wake = delivererWaits && (item == delivered || failed);
            }
            if (wake)
                nextReady.notify_one();
        }
    };

    std::vector<std::jthread> pool;
    pool.reserve(threads);
    for (unsigned i = 0; i < threads; ++i)
        pool.emplace_back(worker, i);
    // Wake everyone when a stop comes, so no worker sleeps on a full window and the deliverer
    // sees that nothing more starts.
    std::stop_callback wakeOnStop(stop, [&] {
        std::lock_guard lock(mutex);
        roomFree.notify_all();
        nextReady.notify_all();
    });

    std::exception_ptr error;
    for (;;) {
        Slot& slot = slots[delivered % window];
        // The next item is mostly a moment away: yield a little before going to sleep on it.
        for (int spin = 0; spin < 64 && !slot.ready.load(std::memory_order_acquire); ++spin)
            std::this_thread::yield();
        if (!slot.ready.load(std::memory_order_acquire)) {
            std::unique_lock lock(mutex);
            while (!slot.ready.load(std::memory_order_acquire)
                && !(noMore() && delivered == claimed)) {
                delivererWaits = true;
                nextReady.wait(lock);
                delivererWaits = false;
            }
            if (!slot.ready.load(std::memory_order_acquire))
                break; // nothing started is left
        }
        // A ready slot is the deliverer's until it counts the item as delivered.
        std::optional<Result> result = std::move(slot.result);
        std::exception_ptr failure = std::move(slot.error);
        slot.result.reset();
        slot.error = nullptr;
        slot.ready.store(false, std::memory_order_relaxed);
        if (failure) {
            error = failure;
            break;
        }
        deliver(delivered, *result);
        bool wake = false;
        {
            std::lock_guard lock(mutex);
            ++delivered;
            wake = workersWaiting > 0 && claimed - delivered <= window / 2;
        }
        if (wake)
            roomFree.notify_all();
    }
    {
        std::lock_guard lock(mutex);
        failed = true; // the workers end after the items in hand
    }
    roomFree.notify_all();
    pool.clear();
    if (error)
        std::rethrow_exception(error);
    return delivered;
}

} // namespace parvane
