// Reading sizes with a time limit. statvfs on a dead network mount does not come back (nor can
// the thread be cancelled), so every read runs on a thread of its own that the caller may give
// up on; what the thread writes afterwards goes into shared state that outlives the call.

#include "drives/DriveSources.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

namespace parvane {

namespace {

using ReadKey = std::pair<const SpaceReader*, std::string>;

// Reads that have not come back, across calls, so a hanging mount never gets a second thread.
struct OutstandingReads {
    std::mutex mutex;
    std::set<ReadKey> keys;
};

OutstandingReads& Outstanding()
{
    // Never destroyed: a thread still blocked in a read at exit may come back and use it.
    static OutstandingReads* reads = new OutstandingReads;
    return *reads;
}

struct Batch {
    std::mutex mutex;
    std::condition_variable_any answered;
    std::vector<std::optional<SpaceReading>> results;
    size_t waiting = 0;
};

} // namespace

std::vector<std::optional<SpaceReading>> ReadSpaceWithLimit(std::shared_ptr<SpaceReader> reader,
    const std::vector<std::string>& mountPoints, std::chrono::milliseconds limit,
    std::stop_token stop)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto batch = std::make_shared<Batch>();
    batch->results.resize(mountPoints.size());
    for (size_t i = 0; i < mountPoints.size(); ++i) {
        ReadKey key {reader.get(), mountPoints[i]};
        {
            std::lock_guard lock(Outstanding().mutex);
            if (!Outstanding().keys.insert(key).second)
                continue; // still hanging from an earlier call
        }
        {
            std::lock_guard lock(batch->mutex);
            ++batch->waiting;
        }
        try {
            std::thread([batch, reader, key, i] {
                const SpaceReading reading = reader->Read(key.second);
                {
                    std::lock_guard lock(Outstanding().mutex);
                    Outstanding().keys.erase(key);
                }
                std::lock_guard lock(batch->mutex);
                batch->results[i] = reading;
                --batch->waiting;
                batch->answered.notify_all();
            }).detach();
        } catch (const std::system_error&) {
            // No thread to be had: this path is not read, the others go on.
            {
                std::lock_guard lock(Outstanding().mutex);
                Outstanding().keys.erase(key);
            }
            std::lock_guard lock(batch->mutex);
            --batch->waiting;
            batch->results[i] = SpaceReading {EAGAIN};
        }
    }
    std::unique_lock lock(batch->mutex);
    batch->answered.wait_until(lock, stop, deadline, [&batch] { return batch->waiting == 0; });
    return batch->results;
}

} // namespace parvane
