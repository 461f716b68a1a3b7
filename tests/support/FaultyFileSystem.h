#pragma once
// A file-system layer for tests that makes chosen calls fail with a chosen errno, over the real
// layer. It works where permissions cannot (tests running as root, a full disk, a vanished
// file):
//
//     ScopedFaultyFileSystem fs;
//     fs->Fail(FsOp::CopyFile, dir("target/a.txt"), ENOSPC);
//     fs->FailBelow(FsOp::Any, dir("source/locked"), EACCES);
//
// It also stages the races a real run can meet, deterministically, just before a chosen call:
//
//     fs->Before(FsOp::ReadFile, dir("tree/a.txt"), SwapForFifo(dir("tree/a.txt")));
//     fs->Before(FsOp::CopyFile, dir("t/docs/notes.txt"), SwapForLink(dir("t/docs"), "../victim"));
//     fs->Before(FsOp::Commit, dir("tree/a.txt"), AppendTo(dir("tree/a.txt"), "more\n"));
//     fs->Before(FsOp::Place, dir("tree/a.txt"), [&] { /* another writer, in the last moment */ });
//     fs->RefuseOwnerChanges(); // copies as an ordinary user would make them
//
// Install it (as ScopedFaultyFileSystem does): a folder copy makes its parts through gFSO(), so
// only an installed layer sees the files and sub-folders of a CopyFolder.
//
// The TreePath operations match the same rules as their plain forms, on TreePath::Full():
// GetInfoAt is GetInfo, ListFolderAt is ListFolder, OpenRead and OpenReadAt are ReadFile,
// OpenRewrite and OpenRewriteAt are RewriteFile, OpenWrite is WriteFile, CopyFileAt is CopyFile,
// and so on; the commit of a rewrite or of a new file written in pieces is Commit.

#include "ScopedServices.h"
#include "common/FileSystem.h"

#include <cerrno>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace parvane::test {

enum class FsOp {
    Any,
    FileExists, // a match reads as "does not exist"
    FolderExists,
    GetInfo, // also the properties of an entry in a Full or Own listing: the entry gets the error
    ListFolder,
    ReadFile, // also opening a file for reading in pieces
    WriteFile,
    RewriteFile, // also starting a rewrite in pieces
    Commit, // the commit of a rewrite in pieces (the file's path)
    CopyFile, // matched on the source and on the destination path (CopyFileAsNewAt too)
    CopyFolder,
    MoveFile, // matched on both paths
    CreateFolder,
    LinkTarget, // LinkTargetInside
    // The moment a rewrite of the real layer puts its new content in, after its last look at
    // the file: by rename just before the exchange, in place between letting the read lease go
    // and opening the file for writing (Before only; the layer's own real layer).
    Place,
};

// Actions for Before: they change the real tree at once, past this layer.
// The file at path moves aside (to path + ".swapped") and a named pipe takes its name.
std::function<void()> SwapForFifo(const std::string& path);
// The entry at path moves aside (to path + ".swapped") and a link with this text takes its name.
std::function<void()> SwapForLink(const std::string& path, const std::string& linkText);
// Appends the bytes to the file, as another program writing to it would: when a rewrite holds
// the file under a lease, the open breaks it and the bytes follow once that rewrite is over.
std::function<void()> AppendTo(const std::string& path, const std::string& bytes);

class FaultyFileSystem : public FileSystem {
public:
    // Over a real layer of its own, whose owner changes RefuseOwnerChanges can refuse.
    FaultyFileSystem();
    explicit FaultyFileSystem(std::unique_ptr<FileSystem> inner);

    // Calls of op (or of every operation, with FsOp::Any) on exactly this path fail with error.
    void Fail(FsOp op, const std::string& path, int error);
    // The same for the path and everything below it ("/a" covers "/a/b", not "/ab").
    void FailBelow(FsOp op, const std::string& path, int error);
    // Runs the action once, just before the next call of op on the path (or below it); the
    // call then goes on.
    void Before(FsOp op, const std::string& path, std::function<void()> action, bool below = false);
    // From now on, giving a copy or a temporary file another owner or group fails with error,
    // as it does for an ordinary user (the tests run as root). Needs the default constructor.
    void RefuseOwnerChanges(int error = EPERM);
    // The original a rewrite by rename replaced is held this long for late openers.
    void HoldReplacedOriginals(int milliseconds);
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

    std::unique_ptr<ReadHandle> OpenRead(const std::string& path) override;
    std::unique_ptr<ReadHandle> OpenReadAt(const TreePath& file, FinalLink link) override;
    std::unique_ptr<RewriteHandle> OpenRewrite(
        const std::string& path, const FileIdentity& expected) override;
    std::unique_ptr<RewriteHandle> OpenRewriteAt(
        const TreePath& file, const FileIdentity& expected, ReadHandle* counted) override;
    void CheckRewriteAt(const TreePath& file, const ReadHandle* counted) override; // as RewriteFile
    EntryInfo GetInfoAt(const TreePath& entry) override;
    FolderListing ListFolderAt(const TreePath& folder, ListDetail detail) override;
    void WriteFileAt(const TreePath& file, std::string_view bytes, bool overwrite) override;
    void CopyFileAt(const TreePath& from, const TreePath& to, bool overwrite) override;
    void CopyFolderAt(const TreePath& from, const TreePath& to, bool overwrite) override;
    void MoveFileAt(const TreePath& from, const TreePath& to) override;
    void CreateFolderAt(const TreePath& folder) override;
    std::optional<TreePath> LinkTargetInside(const TreePath& link) override;
    bool CopyFileAsNewAt(const TreePath& from, const TreePath& to) override;
    size_t MaxNameLength(const std::string& folder) override;
    std::unique_ptr<RewriteHandle> OpenWrite(const std::string& path, bool overwrite) override;

    // Runs the actions due before op on path and returns the errno of the first matching rule
    // (or 0). Records the call. For the rewrite handles of this layer.
    int Check(FsOp op, const std::string& path, const std::string* second = nullptr);

private:
    struct Rule {
        FsOp op;
        std::string path;
        bool below;
        int error;
    };
    struct Action {
        FsOp op;
        std::string path;
        bool below;
        std::function<void()> run;
    };
    int Match(FsOp op, const std::string& path) const; // callers hold mutex_
    void Throw(int error, const char* verb, const std::string& path) const;
    FolderListing MarkListed(FolderListing listing, const std::string& path, ListDetail detail);
    std::unique_ptr<RewriteHandle> Wrap(std::unique_ptr<RewriteHandle> inner, std::string path);

    std::shared_ptr<RealLayerSeams> seams_;
    std::unique_ptr<FileSystem> inner_;
    mutable std::mutex mutex_; // engines may run on a worker thread while a test adds rules
    std::vector<Rule> rules_;
    std::vector<Action> actions_;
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
