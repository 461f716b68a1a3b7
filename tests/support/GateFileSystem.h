#pragma once
// A file-system layer that holds one call until the test releases it, so a test can act (close a
// window, quit the frame, press Stop) while a walk or a repair is in the middle of its work. By
// default the first folder listing is held:
//
//     auto gate = std::make_unique<test::GateFileSystem>();
//     test::GateFileSystem* walk = gate.get();
//     test::ScopedFileSystem installed(std::move(gate));
//     ... start the walk; QTRY_VERIFY(walk->entered); act; walk->Release();
//
// GateFileSystem(Hold::Listing, "/src/zzz") holds the listing of the first folder whose path
// ends so; Hold::Copy holds a copy (file or folder) by its destination instead, Hold::Move a move
// by its destination.

#include "ScopedServices.h"
#include "common/ForwardingFileSystem.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>

namespace parvane::test {

class GateFileSystem : public ForwardingFileSystem {
public:
    enum class Hold { Listing, Copy, Move };
    explicit GateFileSystem(Hold what = Hold::Listing, std::string pathEnd = {})
        : what_(what)
        , pathEnd_(std::move(pathEnd))
    { }

    FolderListing ListFolder(const std::string& path, ListDetail detail) override
    {
        ++listings;
        Maybe(Hold::Listing, path);
        return inner().ListFolder(path, detail);
    }
    FolderListing ListFolderAt(const TreePath& folder, ListDetail detail) override
    {
        ++listings;
        Maybe(Hold::Listing, folder.Full());
        return inner().ListFolderAt(folder, detail);
    }
    void CopyFile(const std::string& from, const std::string& to, bool overwrite) override
    {
        Maybe(Hold::Copy, to);
        inner().CopyFile(from, to, overwrite);
    }
    void CopyFolder(const std::string& from, const std::string& to, bool overwrite) override
    {
        Maybe(Hold::Copy, to);
        inner().CopyFolder(from, to, overwrite);
    }
    void CopyFileAt(const TreePath& from, const TreePath& to, bool overwrite) override
    {
        Maybe(Hold::Copy, to.Full());
        inner().CopyFileAt(from, to, overwrite);
    }
    void CopyFolderAt(const TreePath& from, const TreePath& to, bool overwrite) override
    {
        Maybe(Hold::Copy, to.Full());
        inner().CopyFolderAt(from, to, overwrite);
    }
    bool CopyFileAsNewAt(const TreePath& from, const TreePath& to) override
    {
        Maybe(Hold::Copy, to.Full());
        return inner().CopyFileAsNewAt(from, to);
    }

    void MoveFile(const std::string& from, const std::string& to) override
    {
        Maybe(Hold::Move, to);
        inner().MoveFile(from, to);
    }
    void MoveFileAt(const TreePath& from, const TreePath& to) override
    {
        Maybe(Hold::Move, to.Full());
        inner().MoveFileAt(from, to);
    }

    void Release()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        released_.notify_all();
    }

    std::atomic<int> listings {0}; // every listing asked for, the held one included
    std::atomic<bool> entered {false}; // the call is being held

private:
    void Maybe(Hold what, const std::string& path)
    {
        if (what != what_ || !std::string_view(path).ends_with(pathEnd_))
            return;
        std::unique_lock lock(mutex_);
        if (held_)
            return;
        held_ = true;
        entered = true;
        released_.wait(lock, [this] { return open_; });
    }

    const Hold what_;
    const std::string pathEnd_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    bool open_ = false;
};

} // namespace parvane::test
