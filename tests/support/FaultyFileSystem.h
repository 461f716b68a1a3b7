#pragma once
// A file-system layer for tests that makes chosen calls fail with a chosen errno, over the real
// layer. It works where permissions cannot (tests running as root, a full disk, a vanished
// file):
//
//     ScopedFaultyFileSystem fs;
//     fs->Fail(FsOp::CopyFile, dir("target/a.txt"), ENOSPC);
//     fs->FailBelow(FsOp::Any, dir("source/locked"), EACCES);
//
// Install it (as ScopedFaultyFileSystem does): a folder copy makes its parts through gFSO(), so
// only an installed layer sees the files and sub-folders of a CopyFolder.

#include "ScopedServices.h"
#include "common/FileSystem.h"

#include <mutex>
#include <string>
#include <vector>

namespace parvane::test {

enum class FsOp {
    Any,
    FileExists, // a match reads as "does not exist"
    FolderExists,
    GetInfo, // also the properties of an entry in a Full listing: the entry gets the error
    ListFolder,
    ReadFile,
    WriteFile,
    RewriteFile,
    CopyFile, // matched on the source and on the destination path
    CopyFolder,
    MoveFile, // matched on both paths
    CreateFolder,
};

class FaultyFileSystem : public FileSystem {
public:
    explicit FaultyFileSystem(std::unique_ptr<FileSystem> inner = MakeRealFileSystem());

    // Calls of op (or of every operation, with FsOp::Any) on exactly this path fail with error.
    void Fail(FsOp op, const std::string& path, int error);
    // The same for the path and everything below it ("/a" covers "/a/b", not "/ab").
    void FailBelow(FsOp op, const std::string& path, int error);
    void Clear();

    // Every call made through this layer, in order: the operation and its (first) path.
    struct Call {
        FsOp op;
        std::string path;
    };
    std::vector<Call> Calls() const;

    bool FileExists(const std::string& path) override;
    bool FolderExists(const std::string& path) override;
    EntryInfo GetInfo(const std::string& path) override;
    FolderListing ListFolder(const std::string& path, ListDetail detail) override;
    std::string ReadFile(const std::string& path) override;
    void WriteFile(const std::string& path, std::string_view bytes, bool overwrite) override;
    void RewriteFile(const std::string& path, std::string_view bytes) override;
    void CopyFile(const std::string& from, const std::string& to, bool overwrite) override;
    void CopyFolder(const std::string& from, const std::string& to, bool overwrite) override;
    void MoveFile(const std::string& from, const std::string& to) override;
    void CreateFolder(const std::string& path) override;

private:
    struct Rule {
        FsOp op;
        std::string path;
        bool below;
        int error;
    };
    // The errno of the first rule for op matching path, or 0. Records the call.
    int Check(FsOp op, const std::string& path, const std::string* second = nullptr);
    int Match(FsOp op, const std::string& path) const; // callers hold mutex_
    void Throw(int error, const char* verb, const std::string& path) const;

    std::unique_ptr<FileSystem> inner_;
    mutable std::mutex mutex_; // engines may run on a worker thread while a test adds rules
    std::vector<Rule> rules_;
    std::vector<Call> calls_;
};

// A FaultyFileSystem over the real layer, installed for the lifetime of this object.
class ScopedFaultyFileSystem : public ScopedFake<FaultyFileSystem, FileSystem> {
public:
    ScopedFaultyFileSystem()
        : ScopedFake(SetFileSystem)
    { }
};

} // namespace parvane::test
