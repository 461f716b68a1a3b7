/*
 * Each checked operation first passes through Check, which records the call, takes out the
 * one-shot actions that match, picks an error from the rules and runs the actions. A non-zero
 * result becomes an exception, or "false" for the two existence tests, and the inner layer is then
 * not called; zero forwards the call. Rewrites opened here come back wrapped, so their commit
 * passes through Check a second time. Rules, actions and the call record share one mutex, while
 * appends held up by a lease wait in a list of their own until the wrapped commit is over.
 */
#include "FaultyFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace parvane::test {

namespace {

// Compares text only, so both paths must be spelt the same way. With below set, the character
// after the prefix has to be a separator: for "/a", path "/a/b" has '/' at index 2 and matches,
// while "/ab" has 'b' there and does not.
bool Covers(const std::string& rulePath, bool below, const std::string& path)
{
    if (path == rulePath)
        return true;
    if (!below || path.size() <= rulePath.size() || path.compare(0, rulePath.size(), rulePath) != 0)
        return false;
    // A rule path such as "/" already ends in the separator, so the next character belongs to a
    // name and must not be tested.
    return rulePath.ends_with('/') || path[rulePath.size()] == '/';
}

void MoveAside(const std::string& path)
{
    // rename replaces an existing file of the target name, so a second swap of the same file path
    // overwrites what the first one set aside.
    if (std::rename(path.c_str(), (path + ".swapped").c_str()) != 0)
        throw std::runtime_error("cannot move aside " + path);
}

// Appends whose file was held by a lease when they were made: another program's open waits
// until the lease is let go, so these are done once the rewrite that held it is over.
std::mutex waitingMutex;
std::vector<std::pair<std::string, std::string>> waitingAppends;

// There is no O_CREAT, so the file must already exist. Only with O_NONBLOCK in flags can the bytes
// be queued instead of written; with flags 0 the open waits for the lease to go.
void Append(const std::string& path, const std::string& bytes, int flags)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | flags);
    if (fd < 0 && errno == EWOULDBLOCK && (flags & O_NONBLOCK)) {
        // The open has broken the lease; the bytes follow when it is let go.
        std::lock_guard lock(waitingMutex);
        waitingAppends.emplace_back(path, bytes);
        return;
    }
    // A short write counts as failure, and a failed open skips the write altogether.
    const bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    if (fd >= 0)
        ::close(fd);
    if (!ok)
        throw std::runtime_error("cannot append to " + path);
}

// Takes this file's appends out of the shared list under the lock, then writes them in the order
// they were queued. The writing happens after the lock is let go because the open may block, and
// other threads must still be able to queue.
void AppendWaiting(const std::string& file)
{
    std::vector<std::pair<std::string, std::string>> due;
    {
        std::lock_guard lock(waitingMutex);
        const auto of = [&file](const auto& append) { return append.first == file; };
        std::copy_if(waitingAppends.begin(), waitingAppends.end(), std::back_inserter(due), of);
        std::erase_if(waitingAppends, of);
    }
    for (const auto& [path, bytes] : due)
        Append(path, bytes, 0);
}

// A rewrite whose commit goes through the layer's rules and actions first.
class FaultyRewrite final : public RewriteHandle {
public:
    // The handle keeps a reference to the layer, so the layer must outlive it. The path is the one
    // the rewrite was opened with, which is what Commit rules are matched against.
    FaultyRewrite(FaultyFileSystem& layer, std::unique_ptr<RewriteHandle> inner, std::string path)
        : layer_(layer)
        , inner_(std::move(inner))
        , path_(std::move(path))
    { }
    RewriteWay Way() const override { return inner_->Way(); }
    void Write(std::string_view bytes) override { inner_->Write(bytes); }
    void Commit() override
    {
        // Check runs any due action before the real commit, so a change staged here meets a
        // rewrite that is already open and filled.
        if (const int error = layer_.Check(FsOp::Commit, path_)) {
            // The inner commit will not run, so the rewrite is abandoned before the error is
            // reported.
            inner_->Abort();
            throw FsError(error,
                "cannot rewrite file " + path_ + ": " + std::generic_category().message(error),
                FsFault::System, FsStep::Disk);
        }
        // The destructor runs when the inner commit returns and also when it throws, so queued
        // appends follow in both cases. Doing this before the commit would make a blocking open
        // wait on a lease that this same rewrite may still hold.
        struct Then {
            const std::string& path;
            ~Then() { AppendWaiting(path); }
        } then {path_};
        inner_->Commit();
    }
    void Abort() noexcept override { inner_->Abort(); }
    std::optional<FileIdentity> Written() const override { return inner_->Written(); }

private:
    FaultyFileSystem& layer_;
    std::unique_ptr<RewriteHandle> inner_;
    std::string path_;
};

} // namespace

std::function<void()> SwapForFifo(const std::string& path)
{
    return [path] {
        // The name must be free first, since mkfifo fails on an existing entry. The lambda holds
        // its own copy of the path because it runs long after this call has returned.
        MoveAside(path);
        if (::mkfifo(path.c_str(), 0666) != 0)
            throw std::runtime_error("cannot make a pipe at " + path);
    };
}

std::function<void()> SwapForLink(const std::string& path, const std::string& linkText)
{
    return [path, linkText] {
        MoveAside(path);
        // The text is stored as given, and a relative one resolves from the folder holding the
        // link: "../victim" placed at "t/docs" leads to "victim" beside "t".
        if (::symlink(linkText.c_str(), path.c_str()) != 0)
            throw std::runtime_error("cannot make a link at " + path);
    };
}

std::function<void()> AppendTo(const std::string& path, const std::string& bytes)
{
    // Not blocking: an open in this process would wait on a lease this process holds.
    return [path, bytes] { Append(path, bytes, O_NONBLOCK); };
}

FaultyFileSystem::FaultyFileSystem()
    : seams_(std::make_shared<RealLayerSeams>())
{
    // The result of Check is dropped, so at this point actions run and the call is recorded, but a
    // matching rule fails nothing. The callback captures this object and is set before the seams
    // are handed to the real layer.
    seams_->placing = [this](const std::string& path) { Check(FsOp::Place, path); };
    inner_ = MakeRealFileSystemWithSeams(seams_);
}

// seams_ stays null here, which is what the two seam-dependent setters test for.
FaultyFileSystem::FaultyFileSystem(std::unique_ptr<FileSystem> inner)
    : inner_(std::move(inner))
{ }

void FaultyFileSystem::Fail(FsOp op, const std::string& path, int error)
{
    std::lock_guard lock(mutex_);
    // Rules are kept in the order added and the earliest match wins, so a narrow rule added after
    // a broad one on the same path does not override it.
    rules_.push_back({op, path, false, error});
}

void FaultyFileSystem::FailBelow(FsOp op, const std::string& path, int error)
{
    std::lock_guard lock(mutex_);
    rules_.push_back({op, path, true, error});
}

void FaultyFileSystem::Before(
    FsOp op, const std::string& path, std::function<void()> action, bool below)
{
    std::lock_guard lock(mutex_);
    actions_.push_back({op, path, below, std::move(action)});
}

void FaultyFileSystem::RefuseOwnerChanges(int error)
{
    // Only the default constructor makes seams, so a layer built over a given inner one throws
    // here rather than ignoring the request.
    if (!seams_)
        throw std::logic_error("RefuseOwnerChanges needs the layer's own real layer");
    seams_->ownerChangeError = error;
}

void FaultyFileSystem::HoldReplacedOriginals(int milliseconds)
{
    if (!seams_)
        throw std::logic_error("HoldReplacedOriginals needs the layer's own real layer");
    seams_->heldAfterMs = milliseconds;
}

// Actions that have not yet run are dropped without running. The recorded calls and the hold time
// for replaced originals are left as they are.
void FaultyFileSystem::Clear()
{
    std::lock_guard lock(mutex_);
    rules_.clear();
    actions_.clear();
    if (seams_)
        seams_->ownerChangeError = 0;
}

std::vector<FaultyFileSystem::Call> FaultyFileSystem::Calls() const
{
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, so a test can inspect it while a worker thread goes on
    // adding calls.
    return calls_;
}

int FaultyFileSystem::Match(FsOp op, const std::string& path) const
{
    // With Any/EACCES added before CopyFile/ENOSPC on one path, a copy gets EACCES. A matching
    // rule whose error is 0 ends the search too, and so shields the path from later rules.
    for (const Rule& rule : rules_)
        if ((rule.op == op || rule.op == FsOp::Any) && Covers(rule.path, rule.below, path))
            return rule.error;
    return 0;
}

// The second path serves copies and moves: a rule or action may name either end, but only the
// first path is recorded.
int FaultyFileSystem::Check(FsOp op, const std::string& path, const std::string* second)
{
    std::vector<std::function<void()>> due;
    int error = 0;
    {
        std::lock_guard lock(mutex_);
        calls_.push_back({op, path});
        for (auto it = actions_.begin(); it != actions_.end();) {
            const bool matches = (it->op == op || it->op == FsOp::Any)
                && (Covers(it->path, it->below, path)
                    || (second && Covers(it->path, it->below, *second)));
            if (matches) {
                // The action leaves the list before it runs, so it fires once even if it calls
                // back into this layer. One that matches both paths is still taken only once.
                due.push_back(std::move(it->run));
                it = actions_.erase(it);
            } else {
                ++it;
            }
        }
        // The error is settled before the actions run, so a rule added by an action affects later
        // calls, not this one. The first path's error takes precedence over the second's.
        error = Match(op, path);
        if (!error && second)
            error = Match(op, *second);
    }
    // The mutex is not recursive, so an action that adds a rule or uses this layer would deadlock
    // if it ran under the lock. Actions run even when the call is about to fail.
    for (const auto& action : due) // outside the lock: an action may take its time
        action();
    return error;
}

// Does not return, so callers reach the inner layer only when Check gave 0.
void FaultyFileSystem::Throw(int error, const char* verb, const std::string& path) const
{
    throw FsError(error,
        std::string("cannot ") + verb + " " + path + ": " + std::generic_category().message(error));
}

FolderListing FaultyFileSystem::MarkListed(
    FolderListing listing, const std::string& path, ListDetail detail)
{
    // This detail level leaves the entries untouched, so GetInfo rules do not apply to them.
    if (detail == ListDetail::Kinds)
        return listing;
    std::lock_guard lock(mutex_);
    // A Files listing states only what is not a folder.
    std::vector<std::vector<EntryInfo>*> statted {&listing.files};
    if (detail != ListDetail::Files)
        statted.push_back(&listing.folders);
    for (auto* list : statted) {
        for (EntryInfo& entry : *list) {
            // Match is used rather than Check, so entries add no recorded calls and trigger no
            // actions. Fail(FsOp::Any, "/a/b", EACCES) thus lets the listing of "/a" succeed with
            // only "b" marked.
            if (const int error = Match(FsOp::GetInfo, JoinPath(path, entry.name))) {
                // A fresh entry drops the properties already read, keeping just the name and kind
                // beside the error, as if they could not be obtained.
                EntryInfo failed;
                failed.name = std::move(entry.name);
                failed.isFolder = entry.isFolder;
                failed.isLink = entry.isLink;
                failed.error = error;
                entry = std::move(failed);
            }
        }
    }
    return listing;
}

std::unique_ptr<RewriteHandle> FaultyFileSystem::Wrap(
    std::unique_ptr<RewriteHandle> inner, std::string path)
{
    return std::make_unique<FaultyRewrite>(*this, std::move(inner), std::move(path));
}

bool FaultyFileSystem::FileExists(const std::string& path)
{
    // Whatever its errno, a matching rule reads as absence and nothing is thrown; the inner layer
    // is then not asked.
    return Check(FsOp::FileExists, path) == 0 && inner_->FileExists(path);
}

bool FaultyFileSystem::FolderExists(const std::string& path)
{
    return Check(FsOp::FolderExists, path) == 0 && inner_->FolderExists(path);
}

EntryInfo FaultyFileSystem::GetInfo(const std::string& path)
{
    if (const int error = Check(FsOp::GetInfo, path))
        Throw(error, "read the properties of", path);
    return inner_->GetInfo(path);
}

EntryInfo FaultyFileSystem::GetInfoAt(const TreePath& entry)
{
    if (const int error = Check(FsOp::GetInfo, entry.Full()))
        Throw(error, "read the properties of", entry.Full());
    return inner_->GetInfoAt(entry);
}

FolderListing FaultyFileSystem::ListFolder(const std::string& path, ListDetail detail)
{
    if (const int error = Check(FsOp::ListFolder, path))
        Throw(error, "open folder", path);
    return MarkListed(inner_->ListFolder(path, detail), path, detail);
}

FolderListing FaultyFileSystem::ListFolderAt(const TreePath& folder, ListDetail detail)
{
    const std::string path = folder.Full();
    if (const int error = Check(FsOp::ListFolder, path))
        Throw(error, "open folder", path);
    return MarkListed(inner_->ListFolderAt(folder, detail), path, detail);
}

std::string FaultyFileSystem::ReadFile(const std::string& path)
{
    if (const int error = Check(FsOp::ReadFile, path))
        Throw(error, "read file", path);
    return inner_->ReadFile(path);
}

std::unique_ptr<ReadHandle> FaultyFileSystem::OpenRead(const std::string& path)
{
    if (const int error = Check(FsOp::ReadFile, path))
        Throw(error, "open file", path);
    // The inner handle is returned unwrapped, so rules act on the opening and not on later reads
    // through it.
    return inner_->OpenRead(path);
}

std::unique_ptr<ReadHandle> FaultyFileSystem::OpenReadAt(const TreePath& file, FinalLink link)
{
    if (const int error = Check(FsOp::ReadFile, file.Full()))
        Throw(error, "open file", file.Full());
    return inner_->OpenReadAt(file, link);
}

void FaultyFileSystem::WriteFile(const std::string& path, std::string_view bytes, bool overwrite)
{
    if (const int error = Check(FsOp::WriteFile, path))
        Throw(error, "write file", path);
    inner_->WriteFile(path, bytes, overwrite);
}

void FaultyFileSystem::WriteFileAt(const TreePath& file, std::string_view bytes, bool overwrite)
{
    if (const int error = Check(FsOp::WriteFile, file.Full()))
        Throw(error, "write file", file.Full());
    inner_->WriteFileAt(file, bytes, overwrite);
}

void FaultyFileSystem::RewriteFile(const std::string& path, std::string_view bytes)
{
    if (const int error = Check(FsOp::RewriteFile, path))
        Throw(error, "rewrite file", path);
    inner_->RewriteFile(path, bytes);
}

std::unique_ptr<RewriteHandle> FaultyFileSystem::OpenRewrite(
    const std::string& path, const FileIdentity& expected)
{
    if (const int error = Check(FsOp::RewriteFile, path))
        Throw(error, "rewrite file", path);
    // Opening and committing are separate points: a Commit rule lets the opening and the writes
    // through and fails only at the end.
    return Wrap(inner_->OpenRewrite(path, expected), path);
}

std::unique_ptr<RewriteHandle> FaultyFileSystem::OpenRewriteAt(
    const TreePath& file, const FileIdentity& expected, ReadHandle* counted)
{
    if (const int error = Check(FsOp::RewriteFile, file.Full()))
        Throw(error, "rewrite file", file.Full());
    return Wrap(inner_->OpenRewriteAt(file, expected, counted), file.Full());
}

void FaultyFileSystem::CheckRewriteAt(const TreePath& file, const ReadHandle* counted)
{
    // Shares its operation with the opening of a rewrite, so a one-shot action set for RewriteFile
    // is used up by whichever of the two comes first.
    if (const int error = Check(FsOp::RewriteFile, file.Full()))
        Throw(error, "rewrite file", file.Full());
    inner_->CheckRewriteAt(file, counted);
}

std::unique_ptr<RewriteHandle> FaultyFileSystem::OpenWrite(const std::string& path, bool overwrite)
{
    if (const int error = Check(FsOp::WriteFile, path))
        Throw(error, "write file", path);
    return Wrap(inner_->OpenWrite(path, overwrite), path);
}

void FaultyFileSystem::CopyFile(const std::string& from, const std::string& to, bool overwrite)
{
    if (const int error = Check(FsOp::CopyFile, from, &to))
        Throw(error, "copy", from + " to " + to);
    inner_->CopyFile(from, to, overwrite);
}

void FaultyFileSystem::CopyFileAt(const TreePath& from, const TreePath& to, bool overwrite)
{
    // Held in a local so that its address can be passed to Check and its text reused in the
    // message.
    const std::string target = to.Full();
    if (const int error = Check(FsOp::CopyFile, from.Full(), &target))
        Throw(error, "copy", from.Full() + " to " + target);
    inner_->CopyFileAt(from, to, overwrite);
}

void FaultyFileSystem::CopyFolder(const std::string& from, const std::string& to, bool overwrite)
{
    if (const int error = Check(FsOp::CopyFolder, from, &to))
        Throw(error, "copy", from + " to " + to);
    inner_->CopyFolder(from, to, overwrite);
}

void FaultyFileSystem::CopyFolderAt(const TreePath& from, const TreePath& to, bool overwrite)
{
    const std::string target = to.Full();
    if (const int error = Check(FsOp::CopyFolder, from.Full(), &target))
        Throw(error, "copy", from.Full() + " to " + target);
    inner_->CopyFolderAt(from, to, overwrite);
}

void FaultyFileSystem::MoveFile(const std::string& from, const std::string& to)
{
    if (const int error = Check(FsOp::MoveFile, from, &to))
        Throw(error, "move", from + " to " + to);
    inner_->MoveFile(from, to);
}

void FaultyFileSystem::MoveFileAt(const TreePath& from, const TreePath& to)
{
    const std::string target = to.Full();
    if (const int error = Check(FsOp::MoveFile, from.Full(), &target))
        Throw(error, "move", from.Full() + " to " + target);
    inner_->MoveFileAt(from, to);
}

void FaultyFileSystem::CreateFolder(const std::string& path)
{
    if (const int error = Check(FsOp::CreateFolder, path))
        Throw(error, "create folder", path);
    inner_->CreateFolder(path);
}

void FaultyFileSystem::CreateFolderAt(const TreePath& folder)
{
    if (const int error = Check(FsOp::CreateFolder, folder.Full()))
        Throw(error, "create folder", folder.Full());
    inner_->CreateFolderAt(folder);
}

bool FaultyFileSystem::CopyFileAsNewAt(const TreePath& from, const TreePath& to)
{
    const std::string target = to.Full();
    if (const int error = Check(FsOp::CopyFile, from.Full(), &target))
        Throw(error, "copy", from.Full() + " to " + target);
    return inner_->CopyFileAsNewAt(from, to);
}

size_t FaultyFileSystem::MaxNameLength(const std::string& folder)
{
    // Goes straight to the inner layer: no rule can fail it, no action runs and it is not
    // recorded.
    return inner_->MaxNameLength(folder);
}

std::optional<TreePath> FaultyFileSystem::LinkTargetInside(const TreePath& link)
{
    // A rule on the link's own path makes this throw, which callers can tell apart from an empty
    // result of the inner layer.
    if (const int error = Check(FsOp::LinkTarget, link.Full()))
        Throw(error, "follow the link", link.Full());
    return inner_->LinkTargetInside(link);
}

} // namespace parvane::test
