// The real file-system layer over POSIX calls. Listing is the hot path of a comparison of a
// million files: one fstatat per entry relative to the open folder, no allocation per entry
// beyond its name.

#include "common/FileSystem.h"

#include "common/ServiceSlot.h"
#include "common/TextCase.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace parvane {

FsError::FsError(int number, const std::string& description)
    : std::runtime_error(description)
    , number_(number)
{ }

namespace {

std::string Reason(int err)
{
    return std::generic_category().message(err);
}

[[noreturn]] void Fail(int err, std::string_view verb, std::string_view path)
{
    std::string text = "cannot ";
    text.append(verb).append(" ").append(path).append(": ").append(Reason(err));
    throw FsError(err, text);
}

[[noreturn]] void Fail(int err, std::string_view verb, std::string_view from, std::string_view to)
{
    std::string text = "cannot ";
    text.append(verb).append(" ").append(from).append(" to ").append(to).append(": ");
    text.append(Reason(err));
    throw FsError(err, text);
}

// Closes a descriptor on every path out.
class Fd {
public:
    explicit Fd(int fd = -1)
        : fd_(fd)
    { }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now and reports the error a late write-back may raise (NFS, full disk).
    int Close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int fd_;
};

int64_t Nanoseconds(const struct timespec& t)
{
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void FillFromStat(EntryInfo& info, const struct stat& st)
{
    info.isFolder = S_ISDIR(st.st_mode);
    info.size = st.st_size;
    info.modifiedNs = Nanoseconds(st.st_mtim);
    info.accessedNs = Nanoseconds(st.st_atim);
    info.changedNs = Nanoseconds(st.st_ctim);
    info.mode = st.st_mode;
}

std::string_view BaseName(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string ParentFolder(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    if (slash == 0)
        return "/";
    return std::string(path.substr(0, slash));
}

bool IsDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

void SortByName(std::vector<EntryInfo>& entries)
{
    std::sort(entries.begin(), entries.end(),
        [](const EntryInfo& a, const EntryInfo& b) { return NameLess(a.name, b.name); });
}

// A fresh temporary file beside `target`, named ".{name}.parvane-XXXXXX" and created with
// O_EXCL, so nothing that exists is ever opened. Returns its descriptor and sets tempPath.
int CreateTempBeside(const std::string& target, mode_t mode, std::string& tempPath)
{
    static constexpr char kDigits[]
        = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random {std::random_device {}() ^ static_cast<uint64_t>(getpid())};
    std::string stem = ParentFolder(target);
    if (stem.back() != '/')
        stem += '/';
    // The temporary name must fit where the target's own name just fits, so a long name is
    // shortened in it (at a character boundary).
    constexpr size_t kAdded = 1 + 9 + 6; // ".", ".parvane-", the random part
    std::string_view base = BaseName(target);
    if (base.size() > NAME_MAX - kAdded) {
        size_t cut = NAME_MAX - kAdded;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80)
            --cut;
        base = base.substr(0, cut);
    }
    stem.append(".").append(base).append(".parvane-");
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = stem;
        uint64_t bits = random();
        for (int i = 0; i < 6; ++i, bits /= 62)
            tempPath += kDigits[bits % 62];
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

int WriteAll(int fd, std::string_view bytes)
{
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return 0;
}

// Copies what is left of `in` to `out`: in-kernel where the file systems allow it, else
// through a buffer.
int CopyBytes(int in, int out)
{
    bool kernel = true;
    while (kernel) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t {1} << 30, 0);
        if (n > 0)
            continue;
        if (n == 0)
            break; // end of file, or a file system that reports nothing: the buffer loop checks
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP
            && errno != EBADF && errno != EPERM)
            return errno;
        kernel = false;
    }
    while (true) {
        const ssize_t n = ::sendfile(out, in, nullptr, size_t {1} << 30);
        if (n > 0)
            continue;
        if (n == 0)
            return 0;
        if (errno == EINTR)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            return errno;
        break;
    }
    std::array<char, 128 * 1024> buffer;
    while (true) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n == 0)
            return 0;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (const int err = WriteAll(out, std::string_view(buffer.data(), static_cast<size_t>(n))))
            return err;
    }
}

// Renames without ever replacing: renameat2 where the file system supports it, else a hard
// link and unlink (files), else a check just before a plain rename (folders on such file
// systems). Returns 0 or an errno.
int RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode)) {
        if (::link(from.c_str(), to.c_str()) != 0)
            return errno;
        if (::unlink(from.c_str()) != 0) {
            const int err = errno;
            ::unlink(to.c_str());
            return err;
        }
        return 0;
    }
    if (::lstat(to.c_str(), &st) == 0)
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// A rename over a file needs only the folder's write permission. A file the user may not
// change (read-only, or someone else's) must stay as it is, as it would for a write in place.
int MayReplace(const std::string& path)
{
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 || errno == ENOENT)
        return 0;
    return errno;
}

// Moves a finished temporary file to its real name; removes it when that fails.
int PlaceTemp(const std::string& temp, const std::string& target, bool overwrite)
{
    const int err = overwrite ? (::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno)
                              : RenameNoReplace(temp, target);
    if (err)
        ::unlink(temp.c_str());
    return err;
}

std::string RealPath(const std::string& path)
{
    std::string resolved;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        resolved = real;
        std::free(real);
    }
    return resolved;
}

// Whether `to` is `folder` or lies below it, links resolved (`to` itself need not exist yet).
bool IsSameOrBelow(const std::string& to, const std::string& folder)
{
    const std::string real = RealPath(folder);
    std::string target = RealPath(to);
    if (target.empty()) {
        target = RealPath(ParentFolder(to));
        if (target.empty())
            return false;
        target = JoinPath(target, BaseName(to));
    }
    if (real.empty() || target.compare(0, real.size(), real) != 0)
        return false;
    return target.size() == real.size() || real == "/" || target[real.size()] == '/';
}

bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

class RealFileSystem final : public FileSystem {
public:
    bool FileExists(const std::string& path) override
    {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }

    bool FolderExists(const std::string& path) override
    {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    EntryInfo GetInfo(const std::string& path) override
    {
        EntryInfo info;
        info.name = BaseName(path);
        struct statx sx;
        const unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
        if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, mask, &sx) != 0)
            Fail(errno, "read the properties of", path);
        if (S_ISLNK(sx.stx_mode)) {
            info.isLink = true;
            if (::statx(AT_FDCWD, path.c_str(), 0, mask, &sx) != 0)
                Fail(errno, "read the properties of", path);
        }
        const auto ns = [](const struct statx_timestamp& t) {
            return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
        };
        info.isFolder = S_ISDIR(sx.stx_mode);
        info.size = static_cast<int64_t>(sx.stx_size);
        info.modifiedNs = ns(sx.stx_mtime);
        info.accessedNs = ns(sx.stx_atime);
        info.changedNs = ns(sx.stx_ctime);
        info.createdNs = (sx.stx_mask & STATX_BTIME) ? ns(sx.stx_btime) : 0;
        info.mode = sx.stx_mode;
        return info;
    }

    FolderListing ListFolder(const std::string& path, ListDetail detail) override
    {
        const int dirFd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd < 0)
            Fail(errno, "open folder", path);
        DIR* dir = ::fdopendir(dirFd);
        if (!dir) {
            const int err = errno;
            ::close(dirFd);
            Fail(err, "open folder", path);
        }
        struct DirCloser {
            DIR* dir;
            ~DirCloser() { ::closedir(dir); }
        } closer {dir};

        FolderListing listing;
        listing.files.reserve(64);
        listing.folders.reserve(16);
        const bool full = detail == ListDetail::Full;
        while (true) {
            errno = 0;
            const struct dirent* de = ::readdir(dir);
            if (!de) {
                if (errno != 0)
                    Fail(errno, "read folder", path);
                break;
            }
            if (IsDotOrDotDot(de->d_name))
                continue;
            const unsigned char type = de->d_type;
            if (type != DT_REG && type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN)
                continue; // sockets, pipes, devices
            if (!full && type != DT_LNK && type != DT_UNKNOWN) {
                if (type == DT_REG)
                    listing.files.emplace_back().name = de->d_name;
                else if (type == DT_DIR) {
                    EntryInfo& entry = listing.folders.emplace_back();
                    entry.name = de->d_name;
                    entry.isFolder = true;
                }
                continue;
            }
            AddStatted(listing, dirFd, de->d_name, type);
        }
        SortByName(listing.files);
        SortByName(listing.folders);
        return listing;
    }

    std::string ReadFile(const std::string& path) override
    {
        Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (fd.get() < 0)
            Fail(errno, "open file", path);
        struct stat st;
        if (::fstat(fd.get(), &st) != 0)
            Fail(errno, "read file", path);
        if (S_ISDIR(st.st_mode))
            Fail(EISDIR, "read file", path);
        std::string bytes;
        // One byte more than the size, so the read that finds the end needs no reallocation.
        bytes.resize(S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) + 1 : 64 * 1024);
        size_t used = 0;
        while (true) {
            if (used == bytes.size())
                bytes.resize(bytes.size() * 2);
            const ssize_t n = ::read(fd.get(), bytes.data() + used, bytes.size() - used);
            if (n == 0)
                break;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                Fail(errno, "read file", path);
            }
            used += static_cast<size_t>(n);
        }
        bytes.resize(used);
        return bytes;
    }

    void WriteFile(const std::string& path, std::string_view bytes, bool overwrite) override
    {
        if (!overwrite && Exists(path))
            Fail(EEXIST, "create file", path);
        if (const int denied = MayReplace(path))
            Fail(denied, "write file", path);
        std::string temp;
        Fd fd(CreateTempBeside(path, 0666, temp));
        if (fd.get() < 0)
            Fail(errno, "create file", path);
        int err = WriteAll(fd.get(), bytes);
        const int closeErr = fd.Close();
        if (!err)
            err = closeErr;
        if (err) {
            ::unlink(temp.c_str());
            Fail(err, "write file", path);
        }
        if (const int placeErr = PlaceTemp(temp, path, overwrite))
            Fail(placeErr, "write file", path);
    }

    void RewriteFile(const std::string& path, std::string_view bytes) override
    {
        // Through a link, the file it names is rewritten and the link stays.
        std::string target = path;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0)
            Fail(errno, "rewrite file", path);
        if (S_ISLNK(st.st_mode)) {
            char* resolved = ::realpath(path.c_str(), nullptr);
            if (!resolved)
                Fail(errno, "rewrite file", path);
            target = resolved;
            std::free(resolved);
            if (::stat(target.c_str(), &st) != 0)
                Fail(errno, "rewrite file", path);
        }
        if (S_ISDIR(st.st_mode))
            Fail(EISDIR, "rewrite file", path);
        if (const int denied = MayReplace(target))
            Fail(denied, "rewrite file", path);

        std::string temp;
        Fd fd(CreateTempBeside(target, 0600, temp));
        if (fd.get() < 0)
            Fail(errno, "rewrite file", path);
        int err = WriteAll(fd.get(), bytes);
        // Owner first: changing it may clear set-id bits that the mode then restores.
        if (!err && ::fchown(fd.get(), st.st_uid, st.st_gid) != 0 && errno != EPERM)
            err = errno;
        if (!err && ::fchmod(fd.get(), st.st_mode & 07777) != 0)
            err = errno;
        if (!err && ::fsync(fd.get()) != 0)
            err = errno;
        const int closeErr = fd.Close();
        if (!err)
            err = closeErr;
        if (err) {
            ::unlink(temp.c_str());
            Fail(err, "rewrite file", path);
        }
        if (const int placeErr = PlaceTemp(temp, target, true))
            Fail(placeErr, "rewrite file", path);
    }

    void CopyFile(const std::string& from, const std::string& to, bool overwrite) override
    {
        Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
        if (in.get() < 0)
            Fail(errno, "copy", from, to);
        struct stat st;
        if (::fstat(in.get(), &st) != 0)
            Fail(errno, "copy", from, to);
        if (S_ISDIR(st.st_mode))
            Fail(EISDIR, "copy", from, to);
        if (!overwrite && Exists(to))
            Fail(EEXIST, "copy", from, to);
        if (const int denied = MayReplace(to))
            Fail(denied, "copy", from, to);

        std::string temp;
        Fd out(CreateTempBeside(to, 0600, temp));
        if (out.get() < 0)
            Fail(errno, "copy", from, to);
        int err = CopyBytes(in.get(), out.get());
        if (!err && ::fchmod(out.get(), st.st_mode & 07777) != 0)
            err = errno;
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (!err && ::futimens(out.get(), times) != 0)
            err = errno;
        const int closeErr = out.Close();
        if (!err)
            err = closeErr;
        if (err) {
            ::unlink(temp.c_str());
            Fail(err, "copy", from, to);
        }
        if (const int placeErr = PlaceTemp(temp, to, overwrite))
            Fail(placeErr, "copy", from, to);
    }

    void CopyFolder(const std::string& from, const std::string& to, bool overwrite) override
    {
        struct stat st;
        if (::stat(from.c_str(), &st) != 0)
            Fail(errno, "copy", from, to);
        if (!S_ISDIR(st.st_mode))
            Fail(ENOTDIR, "copy", from, to);
        if (IsSameOrBelow(to, from)) // a copy into itself would never end
            Fail(EINVAL, "copy", from, to);

        // The parts go through the installed layer, so a layer set over this one sees each.
        FileSystem& fs = gFSO();
        if (!FolderExists(to)) {
            try {
                fs.CreateFolder(to);
            } catch (const FsError& e) {
                if (e.number() != EEXIST || !FolderExists(to))
                    throw;
            }
        }
        const FolderListing listing = fs.ListFolder(from, ListDetail::Kinds);
        for (const EntryInfo& file : listing.files) {
            const std::string source = JoinPath(from, file.name);
            const std::string target = JoinPath(to, file.name);
            if (file.error != 0 && file.isLink)
                CopyLink(source, target, overwrite);
            else
                fs.CopyFile(source, target, overwrite);
        }
        for (const EntryInfo& folder : listing.folders) {
            const std::string source = JoinPath(from, folder.name);
            const std::string target = JoinPath(to, folder.name);
            if (folder.isLink)
                CopyLink(source, target, overwrite);
            else
                fs.CopyFolder(source, target, overwrite);
        }
        // Last, so that creating the entries does not move the folder's time again.
        if (::chmod(to.c_str(), st.st_mode & 07777) != 0)
            Fail(errno, "copy", from, to);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::utimensat(AT_FDCWD, to.c_str(), times, 0) != 0)
            Fail(errno, "copy", from, to);
    }

    void MoveFile(const std::string& from, const std::string& to) override
    {
        if (const int err = RenameNoReplace(from, to))
            Fail(err, "move", from, to);
    }

    void CreateFolder(const std::string& path) override
    {
        if (::mkdir(path.c_str(), 0777) != 0)
            Fail(errno, "create folder", path);
    }

private:
    // One entry whose kind or properties need a stat. A link is followed; a link whose
    // target is gone is listed as a file with the error.
    static void AddStatted(FolderListing& listing, int dirFd, const char* name, unsigned char type)
    {
        struct stat st;
        bool isLink = type == DT_LNK;
        int err = 0;
        if (type == DT_UNKNOWN) {
            if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                err = errno;
            else
                isLink = S_ISLNK(st.st_mode);
        }
        if (!err && (type != DT_UNKNOWN || isLink) && ::fstatat(dirFd, name, &st, 0) != 0)
            err = errno;
        if (err) {
            EntryInfo& entry = (type == DT_DIR ? listing.folders : listing.files).emplace_back();
            entry.name = name;
            entry.isFolder = type == DT_DIR;
            entry.isLink = isLink;
            entry.error = err;
            return;
        }
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
            return; // sockets, pipes, devices
        EntryInfo& entry = (S_ISDIR(st.st_mode) ? listing.folders : listing.files).emplace_back();
        entry.name = name;
        entry.isLink = isLink;
        FillFromStat(entry, st);
    }

    // Recreates a link as a link with the same target (never descended).
    static void CopyLink(const std::string& from, const std::string& to, bool overwrite)
    {
        std::string target(256, '\0');
        while (true) {
            const ssize_t n = ::readlink(from.c_str(), target.data(), target.size());
            if (n < 0)
                Fail(errno, "copy", from, to);
            if (static_cast<size_t>(n) < target.size()) {
                target.resize(static_cast<size_t>(n));
                break;
            }
            target.resize(target.size() * 2);
        }
        struct stat st;
        if (overwrite && ::lstat(to.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            ::unlink(to.c_str());
        if (::symlink(target.c_str(), to.c_str()) != 0)
            Fail(errno, "copy", from, to);
    }
};

ServiceSlot<FileSystem>& InstalledLayer()
{
    static ServiceSlot<FileSystem> slot(MakeRealFileSystem);
    return slot;
}

} // namespace

FileSystem& gFSO()
{
    return InstalledLayer().Get();
}

std::unique_ptr<FileSystem> SetFileSystem(std::unique_ptr<FileSystem> fs)
{
    return InstalledLayer().Set(std::move(fs));
}

std::unique_ptr<FileSystem> MakeRealFileSystem()
{
    return std::make_unique<RealFileSystem>();
}

std::string JoinPath(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (!path.empty() && path.back() != '/')
        path += '/';
    path.append(name);
    return path;
}

} // namespace parvane
