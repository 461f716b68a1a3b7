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
        bool ready = false;
    };
    std::vector<Slot> slots(window);
    std::mutex mutex;
    std::condition_variable changed;
    size_t claimed = 0; // items started
    size_t delivered = 0;
    bool failed = false; // an item threw: start nothing more

    const auto worker = [&](unsigned self) {
        for (;;) {
            size_t item = 0;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] {
                    return claimed >= count || failed || stop.stop_requested()
                        || claimed - delivered < window;
                });
                if (claimed >= count || failed || stop.stop_requested())
                    return;
                item = claimed++;
            }
            Slot done;
            try {
                done.result.emplace(work(item, self));
            } catch (...) {
                done.error = std::current_exception();
            }
            {
                std::lock_guard lock(mutex);
                if (done.error)
                    failed = true;
                Slot& slot = slots[item % window];
                slot = std::move(done);
                slot.ready = true;
            }
            changed.notify_all();
        }
    };

    std::vector<std::jthread> pool;
    pool.reserve(threads);
    for (unsigned i = 0; i < threads; ++i)
        pool.emplace_back(worker, i);
    // Wake the workers when a stop comes, so none sleeps on a full window.
    std::stop_callback wakeOnStop(stop, [&] {
        std::lock_guard lock(mutex);
        changed.notify_all();
    });

    std::exception_ptr error;
    for (;;) {
        Slot slot;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] {
                const bool noMore = claimed >= count || failed || stop.stop_requested();
                return slots[delivered % window].ready || (noMore && delivered == claimed);
            });
            if (!slots[delivered % window].ready)
                break; // nothing started is left
            slot = std::move(slots[delivered % window]);
            slots[delivered % window] = Slot {};
        }
        if (slot.error) {
            error = slot.error;
            break;
        }
        deliver(delivered, *slot.result);
        {
            std::lock_guard lock(mutex);
            ++delivered;
        }
        changed.notify_all();
    }
    {
        std::lock_guard lock(mutex);
        failed = true; // the workers end after the items in hand
    }
    changed.notify_all();
    pool.clear();
    if (error)
        std::rethrow_exception(error);
    return delivered;
}

} // namespace parvane
