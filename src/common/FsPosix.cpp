#include "common/FsPosix.h"

#include "common/ErrorText.h"
#include "common/FsJournal.h"

#include "common/Shell.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <functional>
#include <linux/openat2.h>
#include <mutex>
#include <random>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

namespace parvane::fs {

Fd& Fd::operator=(Fd&& other) noexcept
{
    // Without this check, assigning an Fd to itself would close the descriptor it is meant to
    // keep.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.Release();
    }
    return *this;
}

Fd::~Fd()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int Fd::Close()
{
    // Ownership is given up before closing, so the destructor cannot close the same number again,
    // even after an error. An Fd that holds nothing reports 0.
    const int fd = Release();
    return fd < 0 || ::close(fd) == 0 ? 0 : errno;
}

std::string Reason(int err)
{
    return ErrorText(err);
}

void Fail(int err, std::string_view verb, std::string_view path, FsStep step, FsFault fault,
    std::string folder)
{
    std::string text = "cannot ";
    text.append(verb).append(" ").append(path).append(": ").append(Reason(err));
    throw FsError(err, text, fault, step, std::move(folder));
}

void Fail2(int err, std::string_view verb, std::string_view from, std::string_view to, FsStep step,
    FsFault fault, std::string folder)
{
    std::string text = "cannot ";
    text.append(verb).append(" ").append(from).append(" to ").append(to).append(": ");
    text.append(Reason(err));
    throw FsError(err, text, fault, step, std::move(folder));
}

FsStep WriteStep(int err)
{
    switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EIO:
    case EFBIG:
        return FsStep::Disk;
    default:
        return FsStep::File;
    }
}

std::string_view BaseName(std::string_view path)
{
    // Trailing slashes do not count: "/a/b//" gives "b". The root "/" gives an empty name.
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string ParentFolder(std::string_view path)
{
    // The result is never empty, which CreateTempBeside relies on when it looks at the last
    // character: "a/b/" gives "a", "a" gives "." and "/a" gives "/".
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    if (slash == 0)
        return "/";
    return std::string(path.substr(0, slash));
}

const char* KindText(mode_t mode)
{
    switch (mode & S_IFMT) {
    case S_IFIFO:
        return "a named pipe";
    case S_IFSOCK:
        return "a socket";
    case S_IFCHR:
    case S_IFBLK:
        return "a device";
    case S_IFDIR:
        return "a folder";
    case S_IFLNK:
        return "a symbolic link";
    default:
        return "not a regular file";
    }
}

namespace {

// The names of a relative path; "." and ".." are refused (they could leave the tree).
std::vector<std::string_view> Components(std::string_view relative, const std::string& shown)
{
    // Empty names are dropped, so "a//b/" gives "a" and "b". The views point into the text passed
    // in, which must outlive the result.
    std::vector<std::string_view> names;
    while (!relative.empty()) {
        const size_t slash = relative.find('/');
        const std::string_view name = relative.substr(0, slash);
        if (name == "." || name == "..")
            Fail(EINVAL, "walk to", shown, FsStep::Folder);
        if (!name.empty())
            names.push_back(name);
        if (slash == std::string_view::npos)
            break;
        relative.remove_prefix(slash + 1);
    }
    return names;
}

std::string Joined(const std::vector<std::string_view>& names, size_t count)
{
    std::string path;
    for (size_t i = 0; i < count; ++i) {
        if (i)
            path += '/';
        path.append(names[i]);
    }
    return path;
}

// Whether relative is already in the form Joined gives (names separated by one "/", none of
// them empty, "." or ".."): then it is used as it stands.
bool IsClean(std::string_view relative)
{
    size_t start = 0;
    while (start <= relative.size()) {
        const size_t slash = std::min(relative.find('/', start), relative.size());
        const std::string_view name = relative.substr(start, slash - start);
        if (name.empty() || name == "." || name == "..")
            return relative.empty();
        start = slash + 1;
    }
    return true;
}

// relative in the form Joined gives; "." and ".." refused (they could leave the tree).
std::string CleanRelative(std::string_view relative, const std::string& shown)
{
    if (IsClean(relative))
        return std::string(relative);
    const std::vector<std::string_view> names = Components(relative, shown);
    return Joined(names, names.size());
}

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// openat2 refuses every link on the way in one call; kernels before 5.6 (or a sandbox that
// forbids it) get the walk one component at a time. -2: walk by hand.
int OpenBeneath(int baseFd, const std::string& relative)
{
    static std::atomic<bool> unavailable {false};
    if (!unavailable) {
        struct open_how how { };
        how.flags = kFolderFlags;
        how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
        const long fd = ::syscall(SYS_openat2, baseFd, relative.c_str(), &how, sizeof how);
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM))
            return static_cast<int>(fd);
        unavailable = true;
    }
    return -2;
}

// The folder names[from...] (at least one) below the open folder base, never through a link. A
// path longer than the system takes in one call (a tree thousands of folders deep) is opened in
// pieces.
Fd OpenNamesBelow(
    int base, const std::vector<std::string_view>& names, size_t from, const std::string& shown)
{
    constexpr size_t kPiece = PATH_MAX / 2;
    Fd current;
    while (from < names.size()) {
        std::string piece;
        size_t to = from;
        while (to < names.size() && (to == from || piece.size() + 1 + names[to].size() < kPiece)) {
            if (to > from)
                piece += '/';
            piece.append(names[to]);
            ++to;
        }
        // One name needs no resolution rules: O_NOFOLLOW alone refuses a link there.
        const int fd = to == from + 1 ? -2 : OpenBeneath(base, piece);
        if (fd == -1) {
            const int err = errno;
            Fail(err, "open folder", shown, FsStep::Read,
                err == ELOOP || err == EXDEV ? FsFault::LinkRefused : FsFault::System, shown);
        }
        if (fd >= 0) {
            current = Fd(fd);
            base = fd;
            from = to;
            continue;
        }
        for (; from < to; ++from) {
            const std::string component(names[from]);
            Fd next(::openat(base, component.c_str(), kFolderFlags | O_NOFOLLOW));
            if (!next.ok()) {
                const int err = errno;
                const FsFault fault = NoFollowFault(err, base, component);
                Fail(fault == FsFault::LinkRefused ? ELOOP : err, "open folder", shown,
                    FsStep::Read, fault, shown);
            }
            current = std::move(next);
            base = current.get();
        }
    }
    return current;
}

} // namespace

FsFault NoFollowFault(int err, int dir, const std::string& name)
{
    if (err == ELOOP)
        return FsFault::LinkRefused;
    // Opening a link with both O_DIRECTORY and O_NOFOLLOW can give ENOTDIR, the same error as a
    // plain file in that place, so the entry itself is examined to tell the two apart.
    struct stat st;
    if (err == ENOTDIR && ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISLNK(st.st_mode))
        return FsFault::LinkRefused;
    return FsFault::System;
}

Fd OpenFolderBelow(const std::string& root, std::string_view relative, const std::string& shown)
{
    Fd rootFd(::open(root.c_str(), kFolderFlags));
    if (!rootFd.ok())
        Fail(errno, "open folder", shown, FsStep::Read, FsFault::System, shown);
    const std::vector<std::string_view> names = Components(relative, shown);
    if (names.empty())
        return rootFd;
    return OpenNamesBelow(rootFd.get(), names, 0, shown);
}

Place PlaceOf(const std::string& path)
{
    Place place;
    place.name = path;
    place.shown = path;
    return place;
}

} // namespace parvane::fs

namespace parvane {

// The folders most recently walked to, the newest last; few, since the workers of a run go
// through a listing folder by folder. Each worker first looks at the folder it used last,
// without a lock; the shared list is looked up (and added to) once a folder and worker. A folder
// not kept is opened from a kept folder next to it: one component down from its parent, or ".."
// up from a child (checked to be the folder that holds that child under its name), so a walk
// down a deep tree and back up opens each folder once from its neighbour instead of walking to
// it from the root again.
struct OpenFolders::Kept {
    struct Folder {
        std::string root;
        std::string relative; // names joined by "/", no empty one
        size_t hash = 0;
        size_t parentHash = 0; // of the folder above (none for the root)
        std::shared_ptr<const fs::Fd> fd;
        bool Is(
            const std::string& otherRoot, std::string_view otherRelative, size_t otherHash) const
        {
            return fd && hash == otherHash && relative == otherRelative && root == otherRoot;
        }
    };
    static constexpr size_t kMost = 64;

    explicit Kept(unsigned workers)
        : lastOf(std::max(workers, 1u))
    { }

    static size_t HashOf(const std::string& root, std::string_view relative)
    {
        const size_t h = std::hash<std::string_view> {}(relative);
        return h ^ (std::hash<std::string> {}(root) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    }

    // The relative path of the folder above; npos for the root itself.
    static size_t ParentEnd(std::string_view relative)
    {
        if (relative.empty())
            return std::string_view::npos;
        const size_t slash = relative.rfind('/');
        return slash == std::string_view::npos ? 0 : slash;
    }

    // The newest kept folder first; the hashes alone are looked through (most folders asked for
    // are not kept).
    const Folder* Find(const std::string& root, std::string_view relative, size_t hash) const
    {
        for (size_t i = hashes.size(); i-- > 0;) {
            if (hashes[i] == hash && folders[i].Is(root, relative, hash))
                return &folders[i];
        }
        return nullptr;
    }

    // The folder that holds the child under that name, when ".." of the child is it.
    static fs::Fd AboveChild(const fs::Fd& child, const std::string& name)
    {
        fs::Fd above(::openat(child.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!above.ok())
            return fs::Fd();
        struct stat named;
        struct stat own;
        if (::fstatat(above.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0
            || ::fstat(child.get(), &own) != 0 || named.st_dev != own.st_dev
            || named.st_ino != own.st_ino)
            return fs::Fd();
        return above;
    }

    // A kept folder next to the one wanted: its parent, or a child of it.
    struct Near {
        std::shared_ptr<const fs::Fd> fd;
        bool parent = false;
        size_t from = 0; // of a parent: where the names below it start in relative
        std::string childName; // of a child: its name in the folder wanted
    };

    // Called with the lock held.
    Near FindNear(
        const std::string& root, const std::string& relative, size_t hash, size_t parentHash) const
    {
        const size_t end = ParentEnd(relative);
        if (end != std::string::npos) {
            const std::string_view above = std::string_view(relative).substr(0, end);
            if (const Folder* found = Find(root, above, parentHash))
                return {found->fd, true, end == 0 ? 0 : end + 1, {}};
        }
        for (size_t i = parentHashes.size(); i-- > 0;) {
            const Folder& child = folders[i];
            if (parentHashes[i] == hash && child.fd && child.root == root
                && ParentEnd(child.relative) == relative.size()
                && child.relative.starts_with(relative))
                return {child.fd, false, 0, std::string(fs::BaseName(child.relative))};
        }
        return {};
    }

    // Opens the folder from its neighbour, or from the root; without the lock, so the workers
    // of a walk open their folders side by side.
    static fs::Fd OpenNear(const Near& near, const std::string& root, const std::string& relative,
        const std::string& shown)
    {
        if (near.fd && near.parent)
            return fs::OpenNamesBelow(near.fd->get(),
                fs::Components(std::string_view(relative).substr(near.from), shown), 0, shown);
        if (near.fd)
            if (fs::Fd above = AboveChild(*near.fd, near.childName); above.ok())
                return above;
        return fs::OpenFolderBelow(root, relative, shown);
    }

    static size_t ParentHashOf(const std::string& root, const std::string& relative)
    {
        const size_t end = ParentEnd(relative);
        return end == std::string::npos ? 0
                                        : HashOf(root, std::string_view(relative).substr(0, end));
    }

    // Called with the lock held.
    const Folder& Add(unsigned worker, const std::string& root, std::string relative, size_t hash,
        std::shared_ptr<const fs::Fd> fd)
    {
        const size_t parentHash = ParentHashOf(root, relative);
        if (folders.size() == kMost) {
            folders.erase(folders.begin());
            hashes.erase(hashes.begin());
            parentHashes.erase(parentHashes.begin());
        }
        folders.push_back({root, std::move(relative), hash, parentHash, std::move(fd)});
        hashes.push_back(hash);
        parentHashes.push_back(parentHash);
        lastOf.at(worker).Put(folders.back());
        return folders.back();
    }

    std::shared_ptr<const fs::Fd> Get(
        unsigned worker, const std::string& root, std::string relative, const std::string& shown)
    {
        Recent& recent = lastOf.at(worker); // one thread at a time a worker
        if (const std::shared_ptr<const fs::Fd>* fd = recent.Find(root, relative))
            return *fd;
        const size_t hash = HashOf(root, relative);
        Near near;
        {
            std::lock_guard lock(mutex);
            if (const Folder* found = Find(root, relative, hash)) {
                recent.Put(*found);
                return found->fd;
            }
            near = FindNear(root, relative, hash, ParentHashOf(root, relative));
        }
        auto fd = std::make_shared<const fs::Fd>(OpenNear(near, root, relative, shown));
        std::lock_guard lock(mutex);
        if (const Folder* found = Find(root, relative, hash)) { // another worker was quicker
            recent.Put(*found);
            return found->fd;
        }
        return Add(worker, root, std::move(relative), hash, std::move(fd)).fd;
    }

    // A descriptor of the folder's own (to be read), opened from a kept neighbour.
    fs::Fd OpenOwn(
        const std::string& root, const std::string& relative, size_t hash, const std::string& shown)
    {
        std::shared_ptr<const fs::Fd> itself;
        Near near;
        {
            std::lock_guard lock(mutex);
            if (const Folder* found = Find(root, relative, hash))
                itself = found->fd;
            else
                near = FindNear(root, relative, hash, ParentHashOf(root, relative));
        }
        if (itself) {
            fs::Fd own(::openat(itself->get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!own.ok())
                fs::Fail(errno, "open folder", shown, FsStep::Read, FsFault::System, shown);
            return own;
        }
        return OpenNear(near, root, relative, shown);
    }

    // Keeps a descriptor that has been read to its end (only *at calls use it from now on).
    void Adopt(
        unsigned worker, const std::string& root, std::string relative, size_t hash, fs::Fd fd)
    {
        std::lock_guard lock(mutex);
        if (!Find(root, relative, hash))
            Add(worker, root, std::move(relative), hash,
                std::make_shared<const fs::Fd>(std::move(fd)));
    }

    // Drops the folder and those below it (and this worker's last one, when it is among them).
    void Forget(unsigned worker, const std::string& root, const std::string& relative)
    {
        const auto below = [&](const Folder& folder) {
            return folder.root == root
                && (relative.empty()
                    || (folder.relative.starts_with(relative)
                        && (folder.relative.size() == relative.size()
                            || folder.relative[relative.size()] == '/')));
        };
        for (Folder& last : lastOf.at(worker).folders)
            if (below(last))
                last = {};
        std::lock_guard lock(mutex);
        std::erase_if(folders, below);
        hashes.clear();
        parentHashes.clear();
        for (const Folder& folder : folders) {
            hashes.push_back(folder.hash);
            parentHashes.push_back(folder.parentHash);
        }
    }

    // The two folders a worker used last, the newer first: a comparison of contents goes from a
    // source folder to the same target folder and back, file by file.
    struct Recent {
        std::array<Folder, 2> folders;
        const std::shared_ptr<const fs::Fd>* Find(
            const std::string& root, std::string_view relative)
        {
            const auto is = [&](const Folder& folder) {
                return folder.fd && folder.relative == relative && folder.root == root;
            };
            if (is(folders[0]))
                return &folders[0].fd;
            if (!is(folders[1]))
                return nullptr;
            std::swap(folders[0], folders[1]);
            return &folders[0].fd;
        }
        void Put(const Folder& folder)
        {
            folders[1] = std::move(folders[0]);
            folders[0] = folder;
        }
    };
    std::vector<Recent> lastOf; // by worker
    std::mutex mutex;
    std::deque<Folder> folders;
    // Of each kept folder, in the same order: its hash and its parent's.
    std::vector<size_t> hashes;
    std::vector<size_t> parentHashes;
};

namespace {

struct InUse {
    OpenFolders* folders = nullptr;
    unsigned worker = 0;
};
// Each thread has its own value, so a Use affects only the thread that created it.
thread_local InUse tInUse;

} // namespace

OpenFolders::OpenFolders(unsigned workers)
    : kept_(std::make_unique<Kept>(workers))
{ }

// Defined here because the unique_ptr can delete Kept only where that type is complete.
OpenFolders::~OpenFolders() = default;

OpenFolders::Use::Use(OpenFolders& folders, unsigned worker)
    : previous_(tInUse.folders)
    , previousWorker_(tInUse.worker)
{
    // The earlier values are kept and put back by the destructor, so uses can be nested. They must
    // end in reverse order, on the thread that began them, and before the OpenFolders they point
    // to.
    tInUse = {&folders, worker};
}

OpenFolders::Use::~Use()
{
    tInUse = {previous_, previousWorker_};
}

OpenFolders::Kept* OpenFolders::Current(unsigned& worker)
{
    worker = tInUse.worker;
    return tInUse.folders ? tInUse.folders->kept_.get() : nullptr;
}

} // namespace parvane

namespace parvane::fs {

Place PlaceOf(const TreePath& path)
{
    Place place;
    place.shown = path.Full();
    std::string folder = CleanRelative(path.relative, place.shown);
    if (folder.empty()) { // the root itself, as the user gave it
        place.name = path.root;
        return place;
    }
    const size_t slash = folder.rfind('/');
    place.name = folder.substr(slash == std::string::npos ? 0 : slash + 1);
    folder.resize(slash == std::string::npos ? 0 : slash);
    // A folder that cannot be opened is named itself, never by the entry inside it.
    const std::string folderShown = folder.empty() ? path.root : JoinPath(path.root, folder);
    unsigned worker = 0;
    OpenFolders::Kept* kept = OpenFolders::Current(worker);
    if (!kept) {
        place.owned = OpenFolderBelow(path.root, folder, folderShown);
        place.dir = place.owned.get();
        return place;
    }
    place.kept = kept->Get(worker, path.root, std::move(folder), folderShown);
    place.dir = place.kept->get();
    return place;
}

Fd OpenFolderToList(const TreePath& folder, const std::string& shown, ListTicket& ticket)
{
    // With several workers, a folder near its root opens from the root in one call, without the
    // kept folders' lock, which the workers of a walk would otherwise queue for; only deep down
    // is each folder kept for the next one. One worker alone opens each from its neighbour.
    constexpr size_t kShallow = 512;
    ticket.kept = OpenFolders::Current(ticket.worker);
    if (ticket.kept && ticket.kept->lastOf.size() > 1 && folder.relative.size() < kShallow)
        ticket.kept = nullptr;
    if (!ticket.kept)
        return OpenFolderBelow(folder.root, folder.relative, shown);
    ticket.relative = CleanRelative(folder.relative, shown);
    ticket.hash = OpenFolders::Kept::HashOf(folder.root, ticket.relative);
    return ticket.kept->OpenOwn(folder.root, ticket.relative, ticket.hash, shown);
}

void KeepListedFolder(const TreePath& folder, ListTicket& ticket, Fd fd)
{
    if (ticket.kept)
        ticket.kept->Adopt(
            ticket.worker, folder.root, std::move(ticket.relative), ticket.hash, std::move(fd));
}

std::shared_ptr<const Fd> FolderAt(const TreePath& folder)
{
    const std::string shown = folder.Full();
    unsigned worker = 0;
    OpenFolders::Kept* kept = OpenFolders::Current(worker);
    if (!kept)
        return std::make_shared<const Fd>(OpenFolderBelow(folder.root, folder.relative, shown));
    return kept->Get(worker, folder.root, CleanRelative(folder.relative, shown), shown);
}

void ForgetFolder(const TreePath& folder)
{
    unsigned worker = 0;
    if (OpenFolders::Kept* kept = OpenFolders::Current(worker)) {
        const std::string shown = folder.Full();
        const std::vector<std::string_view> names = Components(folder.relative, shown);
        kept->Forget(worker, folder.root, Joined(names, names.size()));
    }
}

namespace {

// Tries fresh names ".{name}.parvane-{tag}XXXXXX" beside the entry until make (given one, it
// returns 0 or an errno) does not answer EEXIST. 0 or the errno of the last try.
int MakeTempBeside(
    const Place& place, std::string& tempName, const std::function<int(const char*)>& make)
{
    static constexpr char kDigits[]
        = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random {std::random_device {}() ^ static_cast<uint64_t>(getpid())};
    std::string stem;
    if (place.dir == AT_FDCWD) {
        stem = ParentFolder(place.name);
        if (stem.back() != '/')
            stem += '/';
    }
    // The temporary name must fit where the target's own name just fits, so a long name is
    // shortened in it (at a character boundary).
    // A journaled run marks its temporaries with its tag, so a later run can prove a leftover
    // its own; it first hears of the folder (and of such leftovers there).
    WriteJournal* journal = CurrentJournal();
    const std::string_view tag = journal ? journal->TempTag() : std::string_view();
    if (journal)
        EnteringFolder(place);
    const size_t added = 1 + 9 + tag.size() + 6; // ".", ".parvane-", the tag, the random part
    std::string_view base = BaseName(place.name);
    if (base.size() > NAME_MAX - added) {
        size_t cut = NAME_MAX - added;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80)
            --cut;
        base = base.substr(0, cut);
    }
    stem.append(".").append(base).append(".parvane-").append(tag);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = stem;
        uint64_t bits = random();
        for (int i = 0; i < 6; ++i, bits /= 62)
            tempName += kDigits[bits % 62];
        const int err = make(tempName.c_str());
        if (err != EEXIST)
            return err;
    }
    return EEXIST;
}

} // namespace

int CreateTempBeside(const Place& place, mode_t mode, std::string& tempName)
{
    int fd = -1;
    const int err = MakeTempBeside(place, tempName, [&](const char* name) {
        fd = ::openat(place.dir, name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        return fd >= 0 ? 0 : errno;
    });
    errno = err;
    return err == 0 ? fd : -1;
}

int LinkUnnamedAsTemp(int fd, const Place& place, std::string& tempName)
{
    return MakeTempBeside(place, tempName, [&](const char* name) {
        Place temp;
        temp.dir = place.dir;
        temp.name = name;
        return LinkUnnamed(fd, temp);
    });
}

int CreateUnnamedBeside(const Place& place, mode_t mode)
{
    if (CurrentJournal())
        EnteringFolder(place);
    if (place.dir == AT_FDCWD)
        return ::open(ParentFolder(place.name).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    return ::openat(place.dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
}

int LinkUnnamed(int fd, const Place& place)
{
    // Naming a descriptor needs a capability; through /proc it needs none.
    if (::linkat(fd, "", place.dir, place.name.c_str(), AT_EMPTY_PATH) == 0)
        return 0;
    if (errno != ENOENT && errno != EPERM)
        return errno;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), place.dir, place.name.c_str(), AT_SYMLINK_FOLLOW) == 0
        ? 0
        : errno;
}

Fd CreatePrivateFile(const char* purpose, std::string& path)
{
    std::string folder;
    try {
        folder = GetTempFolder();
    } catch (const FsError& e) {
        throw FsError(e.number(), e.description(), FsFault::System, FsStep::Backup);
    }
    path = folder + purpose + "-XXXXXX";
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0)
        Fail(errno, "create file", path, FsStep::Backup, FsFault::System, folder);
    return Fd(fd);
}

Fd CreatePrivateSpool(std::string& folder)
{
    std::string path;
    Fd named = [&] {
        try {
            folder = GetTempFolder();
        } catch (const FsError& e) {
            throw FsError(e.number(), e.description(), FsFault::System, FsStep::Backup);
        }
        Fd unnamed(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        if (unnamed.ok() || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
            return unnamed;
        return CreatePrivateFile("rewrite", path);
    }();
    if (!named.ok())
        Fail(errno, "create a file in", folder, FsStep::Backup, FsFault::System, folder);
    if (!path.empty())
        ::unlink(path.c_str());
    return named;
}

int WriteAll(int fd, std::string_view bytes, int64_t offset)
{
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        // pwrite may take fewer bytes than asked, so the loop goes on from where it stopped. The
        // descriptor's own position is neither used nor moved. After an error, part of the bytes
        // may already be written.
        const ssize_t n = ::pwrite(fd, p, left, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        p += n;
        left -= static_cast<size_t>(n);
        offset += n;
    }
    return 0;
}

namespace {

// Copies [offset, offset + length) of in to the same place in out.
int CopyRange(int in, int out, int64_t offset, int64_t length)
{
    loff_t from = offset;
    loff_t to = offset;
    bool kernel = true;
    while (kernel && length > 0) {
        // The kernel advances from and to by what it copied, so the loop below can take over at
        // the exact point where this one stops.
        const ssize_t n = ::copy_file_range(in, &from, out, &to,
            static_cast<size_t>(std::min<int64_t>(length, int64_t {1} << 30)), 0);
        if (n > 0) {
            length -= n;
            continue;
        }
        if (n == 0)
            break; // the source ended early, or a file system that reports nothing
        if (errno == EINTR)
            continue;
        // These errors mean that the kernel cannot copy between these two files, not that the data
        // is bad, so the copy goes on with ordinary reads and writes. Other errors end it.
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP
            && errno != EBADF && errno != EPERM)
            return errno;
        kernel = false;
    }
    std::array<char, 128 * 1024> buffer;
    while (length > 0) {
        const ssize_t n = ::pread(
            in, buffer.data(), static_cast<size_t>(std::min<int64_t>(length, buffer.size())), from);
        if (n == 0)
            return 0; // shorter than it said: what is there is copied
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (const int err
            = WriteAll(out, std::string_view(buffer.data(), static_cast<size_t>(n)), from))
            return err;
        from += n;
        length -= n;
    }
    return 0;
}

int ZeroRange(int out, int64_t offset, int64_t length)
{
    // A punched range reads as zeros and KEEP_SIZE leaves the file length alone. If punching fails
    // for whatever reason, zeros are written instead.
    if (::fallocate(out, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, offset, length) == 0)
        return 0;
    static const std::array<char, 64 * 1024> zeros {};
    while (length > 0) {
        const int64_t n = std::min<int64_t>(length, zeros.size());
        if (const int err
            = WriteAll(out, std::string_view(zeros.data(), static_cast<size_t>(n)), offset))
            return err;
        offset += n;
        length -= n;
    }
    return 0;
}

} // namespace

int CopyContent(int in, int out, int64_t size, bool outHasOldData)
{
    int64_t position = 0;
    while (position < size) {
        // Each round handles one hole and the data after it. With a hole up to 65536 and data up
        // to a size of 100000, the first 65536 bytes are skipped or zeroed and the other 34464
        // copied.
        off_t data = ::lseek(in, position, SEEK_DATA);
        if (data < 0) {
            if (errno != ENXIO)
                data = position; // no hole map here: all data
            else
                data = size; // only a hole is left
        }
        data = std::min<off_t>(data, size);
        // In a fresh file a skipped range already reads as zeros, but old content would show
        // through where the source has a hole.
        if (data > position && outHasOldData)
            if (const int err = ZeroRange(out, position, data - position))
                return err;
        if (data >= size)
            break;
        // The end of a file counts as a hole, so the last stretch of data ends there. If the
        // search fails, the rest is copied as one stretch.
        off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0 || hole > size)
            hole = size;
        if (const int err = CopyRange(in, out, data, hole - data))
            return err;
        position = hole;
    }
    return 0;
}

int RenameNoReplace(int fromDir, const std::string& from, int toDir, const std::string& to)
{
    if (::renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // Only errors that can mean the flag is not supported lead to the fallbacks; EEXIST, for one,
    // is returned at once.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    struct stat st;
    if (::fstatat(fromDir, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode)) {
        // linkat fails with EEXIST when the target name is taken, so it never replaces anything.
        if (::linkat(fromDir, from.c_str(), toDir, to.c_str(), 0) != 0)
            return errno;
        if (::unlinkat(fromDir, from.c_str(), 0) != 0) {
            // The error is saved before the new name is taken back, since that call may change
            // errno.
            const int err = errno;
            ::unlinkat(toDir, to.c_str(), 0);
            return err;
        }
        return 0;
    }
    if (::fstatat(toDir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(fromDir, from.c_str(), toDir, to.c_str()) == 0 ? 0 : errno;
}

int64_t Nanoseconds(const struct timespec& t)
{
    // The cast comes first so that the product is computed in 64 bits: 2 s and 5 ns give
    // 2000000005.
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void FillFromStat(EntryInfo& info, const struct stat& st)
{
    info.isFolder = S_ISDIR(st.st_mode);
    info.size = st.st_size;
    info.modifiedNs = Nanoseconds(st.st_mtim);
    info.accessedNs = Nanoseconds(st.st_atim);
    info.changedNs = Nanoseconds(st.st_ctim);
    // The mode keeps its file type bits along with the permissions. Whether a link or its target
    // is described depends on which stat call filled st.
    info.mode = st.st_mode;
    info.device = st.st_dev;
    info.inode = st.st_ino;
    info.links = st.st_nlink;
    info.owner = st.st_uid;
    info.group = st.st_gid;
}

} // namespace parvane::fs

namespace parvane {

bool IsTemporaryName(std::string_view name)
{
    constexpr std::string_view kMark = ".parvane-";
    const size_t at = name.rfind(kMark);
    if (name.size() < 2 || name[0] != '.' || at == std::string_view::npos || at == 0)
        return false;
    std::string_view rest = name.substr(at + kMark.size());
    if (rest.size() > 7 && rest[0] == 'h') {
        const size_t dash = rest.find('-');
        if (dash != std::string_view::npos && dash > 1
            && std::all_of(rest.begin() + 1, rest.begin() + static_cast<ptrdiff_t>(dash),
                [](char c) { return c >= '0' && c <= '9'; }))
            rest.remove_prefix(dash + 1);
    }
    return rest.size() == 6 && std::all_of(rest.begin(), rest.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0;
    });
}

} // namespace parvane
