#pragma once
// The file-system layer: every file, folder and drive access of the program goes through the
// one object returned by gFSO(). Tests put a fault-injecting layer in its place.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace parvane {

// A failed file-system call: the system's error number (errno) and a description that names
// the path and the reason ("cannot open file /x/a.txt: Permission denied").
class FsError : public std::runtime_error {
public:
    FsError(int number, const std::string& description);
    int number() const { return number_; }
    std::string description() const { return what(); }

private:
    int number_;
};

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
    int error = 0; // non-zero (an errno): the properties could not be read; only name
                   // and kind are known
};

// The entries directly in a folder, each list in the fixed order of NameLess (names
// compared without regard to case, ties broken byte-wise). Entries that are neither files nor
// folders (sockets, pipes, devices) are not listed.
struct FolderListing {
    std::vector<EntryInfo> files; // regular files and links to files (and dangling links,
                                  // with error set)
    std::vector<EntryInfo> folders; // sub-folders and links to folders (isLink set)
};

enum class ListDetail {
    Kinds, // names and kinds only: a stat only where the directory entry does not tell the kind
    Full, // one stat per entry: sizes and times filled in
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

    // The whole file as bytes. Throws FsError.
    virtual std::string ReadFile(const std::string& path) = 0;

    // Creates or (with overwrite) replaces a file with the given bytes, through a temporary
    // file in the same folder renamed into place. Without overwrite an existing file is an
    // error (EEXIST). Throws FsError.
    virtual void WriteFile(const std::string& path, std::string_view bytes, bool overwrite) = 0;

    // Rewrites an existing file in full: a temporary file in the same folder, flushed to disk,
    // renamed over the original, keeping its permission bits (and owner where allowed). On any
    // failure the original is left whole. Throws FsError.
    virtual void RewriteFile(const std::string& path, std::string_view bytes) = 0;

    // Copies a file, keeping its modification time and permission bits, through a temporary
    // name in the destination folder. Without overwrite an existing destination is an error.
    // Throws FsError.
    virtual void CopyFile(const std::string& from, const std::string& to, bool overwrite) = 0;

    // Copies a folder and everything below it to `to` (created when missing; existing files
    // there are replaced when overwrite is set). Links to folders are copied as links.
    // A copy into the folder itself or below it is refused (EINVAL) before anything is made.
    // Throws FsError at the first failure.
    virtual void CopyFolder(const std::string& from, const std::string& to, bool overwrite) = 0;

    // Renames a file or folder; never replaces an existing entry (EEXIST). Throws FsError.
    virtual void MoveFile(const std::string& from, const std::string& to) = 0;

    // Creates one folder (its parent must exist). Throws FsError.
    virtual void CreateFolder(const std::string& path) = 0;
};

// The application's one file-system layer (the real one unless a test installed another).
FileSystem& gFSO();

// Installs a layer and returns the previous one (tests restore it afterwards).
std::unique_ptr<FileSystem> SetFileSystem(std::unique_ptr<FileSystem> fs);

std::unique_ptr<FileSystem> MakeRealFileSystem();

// folder + "/" + name, without doubling a trailing "/".
std::string JoinPath(std::string_view folder, std::string_view name);

} // namespace parvane
