#pragma once
// A file-system layer that holds the first folder listing until the test releases it, so a test
// can act (close a window, quit the frame) while a walk is in the middle of its work:
//
//     auto gate = std::make_unique<test::GateFileSystem>();
//     test::GateFileSystem* walk = gate.get();
//     test::ScopedFileSystem installed(std::move(gate));
//     ... start the walk; QTRY_VERIFY(walk->entered); act; walk->Release();

#include "ScopedServices.h"
#include "common/ForwardingFileSystem.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace parvane::test {

class GateFileSystem : public ForwardingFileSystem {
public:
    FolderListing ListFolder(const std::string& path, ListDetail detail) override
    {
        Hold();
        return inner().ListFolder(path, detail);
    }
    FolderListing ListFolderAt(const TreePath& folder, ListDetail detail) override
    {
        Hold();
        return inner().ListFolderAt(folder, detail);
    }

    void Release()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        released_.notify_all();
    }

    std::atomic<int> listings {0}; // every listing asked for, the held one included
    std::atomic<bool> entered {false}; // the first listing is being held

private:
    void Hold()
    {
        if (listings.fetch_add(1) == 0) {
            entered = true;
            std::unique_lock lock(mutex_);
            released_.wait(lock, [this] { return open_; });
        }
    }

    std::mutex mutex_;
    std::condition_variable released_;
    bool open_ = false;
};

} // namespace parvane::test
