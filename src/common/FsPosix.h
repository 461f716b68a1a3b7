#pragma once
// Inside the real file-system layer: descriptors, failures with their step, where an entry lies
// (its parent folder's descriptor and its name), and the byte-moving loops. Not for engines.

#include "common/FileSystem.h"

#include <fcntl.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace parvane::fs {

// Closes a descriptor on every path out.
class Fd {
public:
    explicit Fd(int fd = -1)
        : fd_(fd)
    { }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept
        : fd_(other.Release())
    { }
    Fd& operator=(Fd&& other) noexcept;
    ~Fd();
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    int Release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now and reports the error a late write-back may raise (NFS, full disk).
    int Close();

private:
    int fd_;
};

std::string Reason(int err);

// "cannot {verb} {path}: {reason}", with the step (and the folder of a Folder step).
[[noreturn]] void Fail(int err, std::string_view verb, std::string_view path,
    FsStep step = FsStep::Unknown, FsFault fault = FsFault::System, std::string folder = {});
[[noreturn]] void Fail2(int err, std::string_view verb, std::string_view from, std::string_view to,
    FsStep step = FsStep::Unknown, FsFault fault = FsFault::System, std::string folder = {});

// The step an errno of a data write belongs to: the disk for a full disk, a quota, an I/O
// error or a file too large, else the file.
FsStep WriteStep(int err);

std::string_view BaseName(std::string_view path);
std::string ParentFolder(std::string_view path);

// "a named pipe", "a socket", "a device", "a folder", "a symbolic link" for st_mode.
const char* KindText(mode_t mode);

// Where an entry lies: the descriptor of its parent folder and its name there. A plain path
// uses AT_FDCWD and the whole path (links on the way followed: the user's choice); a TreePath
// opens its parent folder without passing a link.
struct Place {
    Fd owned;
    std::shared_ptr<const Fd> kept; // the folder, kept open for the next entry (OpenFolders)
    int dir = AT_FDCWD;
    std::string name; // in dir (the whole path with AT_FDCWD)
    std::string shown; // the full path, for messages
    std::string Folder() const { return ParentFolder(shown); }
};
Place PlaceOf(const std::string& path);
Place PlaceOf(const TreePath& path);

// Opens the folder `relative` below root without passing a link (the root is followed).
// Throws FsError: FsFault::LinkRefused when a link stands on the way.
Fd OpenFolderBelow(const std::string& root, std::string_view relative, const std::string& shown);

// The folder itself, opened below its root without passing a link: the kept one while an
// OpenFolders is in use on this thread (shared, never to be closed or read from), else a new
// one. Throws FsError.
std::shared_ptr<const Fd> FolderAt(const TreePath& folder);

// A descriptor of the folder's own, to list it: opened from a kept neighbour while an
// OpenFolders is in use on this thread (the ticket then says where it goes: hand both to
// KeepListedFolder once it is read to its end, so the entries inside are opened from it), else
// from the root. Throws FsError.
struct ListTicket {
    OpenFolders::Kept* kept = nullptr;
    unsigned worker = 0;
    std::string relative; // in the kept folders' form
    size_t hash = 0;
};
Fd OpenFolderToList(const TreePath& folder, const std::string& shown, ListTicket& ticket);
void KeepListedFolder(const TreePath& folder, ListTicket& ticket, Fd fd);

// A folder removed by this thread: neither it nor anything below it is kept open any more.
void ForgetFolder(const TreePath& folder);

// The errno of a refused no-follow open as the fault it means: a link at name in dir
// (ELOOP, or ENOTDIR for a link to a folder) is LinkRefused.
FsFault NoFollowFault(int err, int dir, const std::string& name);

// A fresh temporary file beside the entry, ".{name}.parvane-XXXXXX", created O_EXCL with the
// mode, so nothing that exists is ever opened. Returns the descriptor (or -1, errno set) and
// its name in place.dir.
int CreateTempBeside(const Place& place, mode_t mode, std::string& tempName);
// A new file without a name in the entry's folder (O_TMPFILE): nothing shows until
// LinkUnnamed gives it the entry's name, and nothing is left when the process dies first.
// Returns the descriptor, or -1 with errno set (EOPNOTSUPP and the like where the file system
// has no such files: make a named temporary instead).
int CreateUnnamedBeside(const Place& place, mode_t mode);
// Gives the unnamed file fd the entry's name; never replaces anything (EEXIST). 0 or an errno.
int LinkUnnamed(int fd, const Place& place);
// Gives the unnamed file fd a fresh temporary name beside the entry (as CreateTempBeside names
// them), to be renamed over the entry. 0 or an errno.
int LinkUnnamedAsTemp(int fd, const Place& place, std::string& tempName);
// A fresh file in the user's private folder, for a copy kept while a file is written in
// place. Throws FsError (FsStep::Backup).
Fd CreatePrivateFile(const char* purpose, std::string& path);
// A file without a name in the user's private folder (its path in folder, ending in "/"), for
// a content that is needed only while it is open: a kill leaves nothing behind. Where the file
// system has no unnamed files, a named one whose name goes at once. Throws FsError
// (FsStep::Backup).
Fd CreatePrivateSpool(std::string& folder);

// 0 or an errno.
int WriteAll(int fd, std::string_view bytes, int64_t offset);
// Copies size bytes of `in` from its start to `out` at its start: in-kernel where the file
// systems allow it. Holes of `in` are skipped (out fresh) or punched into `out` (when it holds
// old data), so a sparse file stays sparse. Does not change the size of out. 0 or an errno.
int CopyContent(int in, int out, int64_t size, bool outHasOldData);

// Renames without ever replacing: renameat2 where the file system supports it, else a hard
// link and unlink (files), else a check just before a plain rename. 0 or an errno.
int RenameNoReplace(int fromDir, const std::string& from, int toDir, const std::string& to);

int64_t Nanoseconds(const struct timespec& t);

// The real layer (RealFileSystem.cpp).
std::unique_ptr<FileSystem> MakeRealLayer(std::shared_ptr<const RealLayerSeams> seams);
void FillFromStat(EntryInfo& info, const struct stat& st);

} // namespace parvane::fs
