#pragma once
// The file-system layer: every file, folder and drive access of the program goes through the
// one object returned by gFSO(). Tests put a fault-injecting layer in its place.
//
// Two kinds of paths:
// - a plain path (std::string) is the user's own: links anywhere in it are followed, as the
//   user chose them (a report file, the settings file, a folder typed in a box);
// - a TreePath is an entry below a chosen folder (the root). The root is opened as given, and
//   every component below it relative to its parent without following links (O_NOFOLLOW,
//   O_DIRECTORY), so a walk or a write never passes through a link inside the tree, not even
//   one swapped in during the run: that fails with FsFault::LinkRefused. The engines walk and
//   change their trees with these (the operations ending in "At").
//
// Files are only ever opened O_NONBLOCK and checked with fstat, so a named pipe, socket or
// device where a file was expected is refused (FsFault::NotRegular) instead of hanging the run.
//
// A file is never replaced by a rename when that would lose what it had: see OpenRewrite.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace parvane {

// What went wrong beyond the errno, for the cases an engine shows in a row of its own.
enum class FsFault {
    System, // a system call failed; number() says why
    NotRegular, // a file was expected and something else is there (a named pipe, a socket, a
                // device or a folder): EINVAL, or EISDIR for a folder
    LinkRefused, // a symbolic link stands where a TreePath operation must not pass one (ELOOP)
    DanglingLink, // a link that was to be followed points to nothing (ENOENT, or ELOOP for a
                  // loop of links)
    Changed, // the file changed (size, modification time, inode or device) since it was read;
             // nothing was written and the file is left as it now is (EAGAIN)
    InTheWay, // an entry of another kind has the name a copy is to take: a folder where a file
              // goes (EISDIR), or anything but a folder where a folder goes (ENOTDIR)
};

// Which step of an operation failed, so a message can name the true cause (FsCause).
enum class FsStep {
    Unknown,
    Folder, // the folder holding the entry: opening it, a temporary file in it, a rename in it
    File, // the entry itself: opening, reading, changing its properties
    Disk, // writing or flushing the data (a full disk, a quota, an I/O error)
    Backup, // keeping a copy of the original in the user's private folder before writing in place
    Read, // reading the entry: opening a file to read it (the source of a copy), opening or
          // listing a folder
};

// A failed file-system call: the system's error number (errno) and a description that names
// the path and the reason ("cannot open file /x/a.txt: Permission denied").
class FsError : public std::runtime_error {
public:
    FsError(int number, const std::string& description, FsFault fault = FsFault::System,
        FsStep step = FsStep::Unknown, std::string folder = {});
    int number() const { return number_; }
    std::string description() const { return what(); }
    FsFault fault() const { return fault_; }
    FsStep step() const { return step_; }
    // The folder of a Folder step (the one the user may have no right to change) or of a Backup
    // step (the private folder, whose disk may be full), the entry of a Read step (the one the
    // user may have no right to read), else empty.
    const std::string& folder() const { return folder_; }

private:
    int number_;
    FsFault fault_;
    FsStep step_;
    std::string folder_;
};

// The cause of a failure in the user's words, one sentence ("The disk is full.", "The file
// system is read-only.", "There is not enough memory.", "You have no right to change the folder
// /x.", "You have no right to read /x/a.txt.", "The file was changed by another program during
// the run."); the system's reason for anything else. Messages append it after their own text.
std::string FsCause(const FsError& error);

// Properties of one file or folder, read with a single stat.
struct EntryInfo {
    std::string name; // bare name
    bool isFolder = false; // a folder, or a link to one
    bool isLink = false; // a symbolic link; a link to a folder is never descended
    int64_t size = 0; // bytes
    int64_t modifiedNs = 0; // last modification, nanoseconds since the epoch
    int64_t accessedNs = 0; // last access
    int64_t changedNs = 0; // last status change
    int64_t createdNs = 0; // birth time where the file system keeps one (GetInfo only), else 0
    uint32_t mode = 0; // st_mode: type and permission bits
    uint64_t device = 0; // st_dev
    uint64_t inode = 0; // st_ino
    uint64_t links = 0; // st_nlink
    uint32_t owner = 0; // st_uid
    uint32_t group = 0; // st_gid
    int error = 0; // non-zero (an errno): the properties could not be read; only name
                   // and kind are known
};

// What a rewrite compares just before it replaces a file: if any of these changed since the
// file was read, someone else wrote to it.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};
FileIdentity IdentityOf(const EntryInfo& info);

// An entry below a chosen folder (see the top of this file).
struct TreePath {
    std::string root; // the chosen folder, as the user gave it
    std::string relative; // below it: names separated by "/", no "." or ".."; empty: the root
    std::string Full() const; // root joined with relative, for messages and rules
    TreePath Child(std::string_view name) const;
};

// The entries directly in a folder, each list in the fixed order of NameLess (names
// compared without regard to case, ties broken byte-wise). An Own listing has every entry that
// is not a folder among the files (see ListDetail::Own) and no others.
struct FolderListing {
    std::vector<EntryInfo> files; // regular files and links to files (and dangling links,
                                  // with error set)
    std::vector<EntryInfo> folders; // sub-folders and links to folders (isLink set)
    // Named pipes, sockets and devices, and links to them (isLink set): never to be opened.
    // mode tells the kind (KindText); a Kinds listing fills in only name, mode and isLink.
    std::vector<EntryInfo> others;
};

enum class ListDetail {
    Kinds, // names and kinds only: a stat only where the directory entry does not tell the kind
    Full, // one stat per entry: sizes and times filled in
    // Full for everything but folders, whose kind the directory entry tells: a comparison needs
    // the sizes and times of files, of a folder only that it is one (a link to a folder is
    // still followed to see it is one; pipes, sockets and devices are listed by their kind).
    Files,
    // One stat per entry that does not follow a link, with the birth time: every entry that is
    // not a folder is among the files with its own properties, a link (to a file, a folder or
    // nothing) as itself (isLink set), and pipes, sockets and devices too (never opened).
    Own,
};

// Whether a TreePath read may pass a link in its last component (never in the ones before).
enum class FinalLink {
    Refuse, // a link there fails with FsFault::LinkRefused
    Follow, // the file it names is read, wherever it lies (counting through a link)
};

// A file open for reading: opened once (O_NONBLOCK, then fstat: only a regular file is kept),
// read in pieces into the caller's buffer, closed when the handle goes.
class ReadHandle {
public:
    virtual ~ReadHandle() = default;
    // The file as opened (one fstat of the descriptor; name, size, times, identity).
    virtual const EntryInfo& Info() const = 0;
    FileIdentity Identity() const { return IdentityOf(Info()); }
    // Reads up to size bytes from the current position; 0 at the end. Throws FsError (Disk).
    virtual size_t Read(char* data, size_t size) = 0;
};

// Reads the rest of the file into `into`, replacing its content but keeping its capacity, so
// one buffer serves many files. Throws FsError.
void ReadRest(ReadHandle& file, std::string& into);

// How a rewrite will replace the file (decided when it is opened).
enum class RewriteWay {
    // A temporary file in the same folder, given the file's owner, group, mode, ACL and
    // extended attributes, flushed and renamed over it.
    Rename,
    // The file is written over in place (its inode, owner, group, ACL, attributes and hard
    // links stay): when a rename would lose any of them (another owner, several links, an
    // attribute we may not set, a folder we may not write). A copy of the original is kept in
    // the user's private folder meanwhile and put back on any failure.
    InPlace,
};

// The new content of a file, written piece by piece. Nothing reaches the file before Commit;
// without Commit (Abort, or the handle going away) the file stays exactly as it was.
class RewriteHandle {
public:
    virtual ~RewriteHandle() = default;
    virtual RewriteWay Way() const = 0;
    // The next piece of the new content. Runs of zeros that were holes in a sparse original
    // stay holes. Throws FsError (Disk).
    virtual void Write(std::string_view bytes) = 0;
    // Checks that the file is still the one read (FileIdentity), then replaces it the way
    // above. A file that changed fails with FsFault::Changed and is left as it now is. Any other
    // failure leaves the original whole. Throws FsError; once only.
    virtual void Commit() = 0;
    virtual void Abort() noexcept = 0;
    // The file the new content goes into until Commit (for a new file made through a temporary
    // file beside its name: that temporary file), so a walk of its folder can leave it out;
    // nothing when the layer does not tell.
    virtual std::optional<FileIdentity> Written() const { return std::nullopt; }
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual bool FileExists(const std::string& path) = 0; // a file, or a link to one
    virtual bool FolderExists(const std::string& path) = 0; // a folder, or a link to one

    // One stat of the path, following a final link. Throws FsError.
    virtual EntryInfo GetInfo(const std::string& path) = 0;

    // Lists a folder. An entry whose stat fails keeps its errno in EntryInfo::error.
    // Throws FsError when the folder itself cannot be opened or read.
    virtual FolderListing ListFolder(const std::string& path, ListDetail detail) = 0;

    // The whole file as bytes (a regular file only, see OpenRead). Throws FsError.
    virtual std::string ReadFile(const std::string& path) = 0;

    // Creates or (with overwrite) replaces a file with the given bytes, through a temporary
    // file in the same folder renamed into place. Without overwrite an existing file is an
    // error (EEXIST). Throws FsError.
    virtual void WriteFile(const std::string& path, std::string_view bytes, bool overwrite) = 0;

    // Rewrites an existing file in full, as OpenRewrite does (through a link, the file it names
    // is rewritten and the link stays). On any failure the original is left whole.
    // Throws FsError.
    virtual void RewriteFile(const std::string& path, std::string_view bytes) = 0;

    // Copies a file, keeping its modification time and permission bits, and its owner, group,
    // ACL and extended attributes where the process may set them; the set-user-ID and
    // set-group-ID bits only when the owner (and for set-group-ID the group) could be kept.
    // A copy that replaces a file is flushed to disk before it takes the real name (a crash
    // cannot leave the good file empty); one under a new name is not waited for. A link is
    // copied as a link (its own text). Over an existing file, a new file takes the name, so
    // other hard links of the old file keep their bytes; only a file with no other name whose
    // owner the copy could not be given keeps it, by being written in place as OpenRewrite
    // does. Without overwrite an existing destination is an error (EEXIST). Throws FsError.
    virtual void CopyFile(const std::string& from, const std::string& to, bool overwrite) = 0;

    // Copies a folder and everything below it to `to` (created when missing; existing files
    // there are replaced when overwrite is set). Links inside, and `from` itself when it is a
    // link, are copied as links; a link at `to` is refused (FsFault::LinkRefused), so nothing
    // lands behind it. A copy into the folder itself or below it is refused (EINVAL) before
    // anything is made. Throws FsError at the first failure.
    virtual void CopyFolder(const std::string& from, const std::string& to, bool overwrite) = 0;

    // Renames a file or folder; never replaces an existing entry (EEXIST). Throws FsError.
    virtual void MoveFile(const std::string& from, const std::string& to) = 0;

    // Creates one folder (its parent must exist). Throws FsError.
    virtual void CreateFolder(const std::string& path) = 0;

    // ---- reading and rewriting in pieces ----

    // Opens a regular file for reading: O_NONBLOCK (so a named pipe swapped in cannot hang
    // the run), then fstat of the descriptor; anything but a regular file fails with
    // FsFault::NotRegular. The plain-path form follows links. Throws FsError.
    virtual std::unique_ptr<ReadHandle> OpenRead(const std::string& path) = 0;
    virtual std::unique_ptr<ReadHandle> OpenReadAt(const TreePath& file, FinalLink link) = 0;
    // A file a listing has just given as a regular file of `size` bytes, opened to be read
    // through once: as OpenReadAt, without stating it again. Info() holds only name and size;
    // a file that changed since shows in what the reads give (fewer or more bytes, an error).
    // A layer that watches reads need not override it: here it is OpenReadAt.
    virtual std::unique_ptr<ReadHandle> OpenListedAt(
        const TreePath& file, FinalLink link, int64_t size)
    {
        (void)size;
        return OpenReadAt(file, link);
    }

    // The bytes this user may still write on the file system that holds path (statvfs: the
    // blocks available to an ordinary user). Throws FsError.
    virtual uint64_t FreeBytes(const std::string& path);

    // Starts rewriting the file read earlier as `expected` (ReadHandle::Identity()); a file that
    // no longer matches fails with FsFault::Changed right away. The plain-path form rewrites
    // the file a final link names; the TreePath form refuses a link (resolve one first with
    // LinkTargetInside). A file the user may not write is refused (EACCES, FsStep::File).
    // From here to the commit the file is held under a lease where the system gives one (the
    // user's own files, on local file systems): a file another program has open for writing
    // is refused (EBUSY, FsStep::File), and one that another program opens for writing
    // meanwhile is left as it is then (FsFault::Changed; that program waits until the rewrite
    // lets go). Rewrites of one file take turns at the commit (another run's, or a program
    // holding a flock on it: EBUSY, FsStep::File, when the turn does not come soon), and a file
    // another program renamed over the name in the last moment is left as it is then
    // (FsFault::Changed). Throws FsError.
    virtual std::unique_ptr<RewriteHandle> OpenRewrite(
        const std::string& path, const FileIdentity& expected)
        = 0;
    // `counted`, when not null, is the read that gave `expected`, still open on the file: the
    // rewrite then takes its descriptor over (the handle reads nothing more) while the name
    // still gives that file, instead of opening the file again.
    virtual std::unique_ptr<RewriteHandle> OpenRewriteAt(
        const TreePath& file, const FileIdentity& expected, ReadHandle* counted)
        = 0;
    // Throws what OpenRewriteAt would throw before anything is written (a link, not a regular
    // file, no right to write it, another program writing to it); changes nothing. For a
    // preview of a rewrite. `counted`, when not null, is open on the file (the count's read):
    // the check then asks its descriptor instead of opening the file again.
    virtual void CheckRewriteAt(const TreePath& file, const ReadHandle* counted) = 0;

    // ---- the same below a chosen folder, never through a link ----

    // Properties of the entry; a final link is followed for them (isLink set), never entered.
    virtual EntryInfo GetInfoAt(const TreePath& entry) = 0;
    // Lists the folder; a link at any component (the folder itself included) fails with
    // FsFault::LinkRefused.
    virtual FolderListing ListFolderAt(const TreePath& folder, ListDetail detail) = 0;
    virtual void WriteFileAt(const TreePath& file, std::string_view bytes, bool overwrite) = 0;
    // As CopyFile and CopyFolder; both ends are walked without links. A link at `from` is
    // copied as a link; a link at `to` is replaced by the copy of a file (never written
    // through), and refused for a folder.
    virtual void CopyFileAt(const TreePath& from, const TreePath& to, bool overwrite) = 0;
    virtual void CopyFolderAt(const TreePath& from, const TreePath& to, bool overwrite) = 0;
    virtual void MoveFileAt(const TreePath& from, const TreePath& to) = 0;
    virtual void CreateFolderAt(const TreePath& folder) = 0;

    // Copies the file `from` names to `to` as a new file with the properties CopyFile keeps. A
    // link at `from` is followed wherever it points (reading writes nothing there), so the copy
    // holds the file it names; one that points to nothing fails with FsFault::DanglingLink.
    // Whatever file or link stands at `to` is replaced by the new file taking its name, never
    // written through, so other names of that file keep their bytes (a folder there is refused,
    // EISDIR; a file the user may not write, EACCES). Returns true when something was replaced.
    // Throws FsError.
    virtual bool CopyFileAsNewAt(const TreePath& from, const TreePath& to) = 0;

    // The longest name, in bytes, that the file system holding the folder allows (255 when it
    // cannot be told).
    virtual size_t MaxNameLength(const std::string& folder) = 0;

    // Where a link inside the tree leads, when that lies inside the same tree (links along the
    // way resolved): the target as a TreePath of the same root, to be read and rewritten with
    // the operations above (which refuse a link swapped in meanwhile). Nothing when the
    // target lies outside the root. Throws FsError when the link cannot be resolved (a
    // dangling link: ENOENT).
    virtual std::optional<TreePath> LinkTargetInside(const TreePath& link) = 0;

    // A new file written piece by piece (Write), as WriteFile makes it: into a temporary file in
    // the same folder that takes the real name on Commit, so until then an earlier file stays
    // as it was, and without Commit nothing is left. Without overwrite an existing file is an
    // error (EEXIST), at Commit at the latest. Way() is Rename. Throws FsError.
    virtual std::unique_ptr<RewriteHandle> OpenWrite(const std::string& path, bool overwrite) = 0;
};

// Folders the TreePath operations last walked to, kept open for the next entries in them: an
// engine going through a listing file by file then opens each folder once instead of walking
// to it from the root for every file. A folder is the one reached without passing a link when
// it was opened; a link swapped in on the way afterwards does not move it. One per run, shared
// by its workers (each its own number); a worker uses it for its calls on its thread, and the
// folders are closed when it goes:
//
//     OpenFolders folders(workers);                // lives as long as the run
//     ... OpenFolders::Use use(folders, worker);   // around the calls of worker (0, 1, ...)
class OpenFolders {
public:
    explicit OpenFolders(unsigned workers = 1);
    ~OpenFolders();
    OpenFolders(const OpenFolders&) = delete;
    OpenFolders& operator=(const OpenFolders&) = delete;

    // While one lives, the TreePath operations on this thread keep their folders in `folders`.
    // One thread at a time per worker number.
    class Use {
    public:
        explicit Use(OpenFolders& folders, unsigned worker = 0);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        OpenFolders* previous_;
        unsigned previousWorker_;
    };

    struct Kept; // inside the real layer
    // What the thread's calls keep their folders in, or null outside a Use; and its worker.
    static Kept* Current(unsigned& worker);

private:
    std::unique_ptr<Kept> kept_;
};

// The application's one file-system layer (the real one unless a test installed another).
FileSystem& gFSO();

// Installs a layer and returns the previous one (tests restore it afterwards).
std::unique_ptr<FileSystem> SetFileSystem(std::unique_ptr<FileSystem> fs);

std::unique_ptr<FileSystem> MakeRealFileSystem();

// What a test may make the real layer believe about the process (tests run as root).
struct RealLayerSeams {
    // Non-zero: giving a copy or a temporary file another owner or group fails with this
    // errno, as it does for an ordinary user.
    std::atomic<int> ownerChangeError {0};
    // Called by a rewrite at the moment it puts its new content in, after its last look at the
    // file (with the file's path): a test races another writer into that moment. Set before
    // the layer is used.
    std::function<void(const std::string& path)> placing;
    // Non-zero: how long, in milliseconds, the original a rewrite by rename replaced is held
    // for programs still on their way to it (a test's late opener on a loaded machine).
    std::atomic<int> heldAfterMs {0};
};
std::unique_ptr<FileSystem> MakeRealFileSystemWithSeams(
    std::shared_ptr<const RealLayerSeams> seams);

// folder + "/" + name, without doubling a trailing "/".
std::string JoinPath(std::string_view folder, std::string_view name);

// Whether name is one of the temporary names the layer gives a new file beside the one it
// becomes (".{name}.parvane-XXXXXX", a journaled run's tag "h{entry}-" before the random
// part): a file of a run going on, or left by one that was killed, never one of the user's.
bool IsTemporaryName(std::string_view name);

} // namespace parvane
