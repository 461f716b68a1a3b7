// The parts of the file-system layer every layer shares: its errors, paths below a chosen
// folder, and the one installed layer. The real layer is in RealFileSystem.cpp.

#include "common/FileSystem.h"

#include "common/ErrorText.h"

#include "common/FsPosix.h"
#include "common/ServiceSlot.h"

#include <algorithm>
#include <cerrno>
#include <sys/statvfs.h>
#include <system_error>

namespace parvane {

// The result is for an ordinary user: f_bavail leaves out the blocks reserved for root. It counts
// in units of f_frsize, and is widened to 64 bits before the multiplication so a large disk cannot
// overflow it.
uint64_t FileSystem::FreeBytes(const std::string& path)
{
    struct statvfs fs { };
    // The local fs does not get in the way of fs::Fail: a name before "::" is looked up among
    // namespaces and types only.
    if (::statvfs(path.c_str(), &fs) != 0)
        fs::Fail(errno, "read the free space of", path, FsStep::Read, FsFault::System, path);
    return static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
}

FsError::FsError(
    int number, const std::string& description, FsFault fault, FsStep step, std::string folder)
    : std::runtime_error(description)
    , number_(number)
    , fault_(fault)
    , step_(step)
    , folder_(std::move(folder))
{ }

// Goes from the most telling fact to the least: the fault kind first, then a full private folder,
// then the errno together with the step, and last the system's own words. A new case must keep
// that order, or a general sentence would hide a precise one.
std::string FsCause(const FsError& error)
{
    switch (error.fault()) {
    case FsFault::Changed:
        return "The file was changed by another program during the run.";
    case FsFault::NotRegular:
        return "It is not a regular file.";
    case FsFault::LinkRefused:
        return "A symbolic link stands in its way, and links are not followed there.";
    case FsFault::DanglingLink:
        return "It is a symbolic link that points to nothing.";
    case FsFault::InTheWay:
        return error.number() == EISDIR ? "A folder of that name is in the way."
                                        : "A file of that name is in the way.";
    // Only a plain system failure goes on to the errno; the other faults have returned their
    // sentence above.
    case FsFault::System:
        break;
    }
    // The private folder may lie on another disk than the file: say which one is full.
    if (error.step() == FsStep::Backup && !error.folder().empty()) {
        if (error.number() == ENOSPC)
            return "The disk that holds your private folder " + error.folder() + " is full.";
        if (error.number() == EDQUOT)
            return "Your disk quota for your private folder " + error.folder() + " is exhausted.";
    }
    switch (error.number()) {
    case ENOSPC:
        return "The disk is full.";
    case EDQUOT:
        return "The disk quota is exhausted.";
    case EROFS:
        return "The file system is read-only.";
    case ENOMEM:
        return "There is not enough memory.";
    case EFBIG:
        return "The file would grow larger than the system allows.";
    case EIO:
        return "The disk reported an input/output error.";
    case ETXTBSY:
        return "The file is a program that is running.";
    case EBUSY:
    case EAGAIN: // opening without waiting, when another program holds a lease on the file
        if (error.step() == FsStep::File || error.step() == FsStep::Read)
            return "Another program has it open for writing.";
        // At any other step the errno does not prove another writer, so the system's words are
        // used.
        break;
    case EACCES:
    case EPERM:
        // The same errno means a different missing right at each step, so the step picks the
        // sentence. What is left, such as File, is about changing the file itself.
        if (error.step() == FsStep::Folder)
            return error.folder().empty()
                ? "You have no right to change the folder."
                : "You have no right to change the folder " + error.folder() + ".";
        if (error.step() == FsStep::Backup)
            return "A copy of the original could not be kept in your private folder.";
        if (error.step() == FsStep::Read)
            return error.folder().empty() ? "You have no right to read it."
                                          : "You have no right to read " + error.folder() + ".";
        return "You have no right to change the file.";
    default:
        break;
    }
    // Backup failures keep their context here: the user learns that the copy failed, with the
    // system's reason in brackets.
    std::string reason = ErrorText(error.number());
    if (error.step() == FsStep::Backup)
        return "A copy of the original could not be kept in your private folder (" + reason + ").";
    return reason + ".";
}

// Leaves out the status change time, so a change of mode or owner alone does not make a file count
// as changed.
FileIdentity IdentityOf(const EntryInfo& info)
{
    return FileIdentity {info.device, info.inode, info.size, info.modifiedNs};
}

// For the root itself relative is empty, and root is returned as given, with no "/" added.
std::string TreePath::Full() const
{
    return relative.empty() ? root : JoinPath(root, relative);
}

// The root is carried along unchanged and only relative grows: "b" below the root gives "b", then
// "c" below that gives "b/c".
TreePath TreePath::Child(std::string_view name) const
{
    return TreePath {root, relative.empty() ? std::string(name) : JoinPath(relative, name)};
}

void ReadRest(ReadHandle& file, std::string& into)
{
    // One byte more than the size, so the read that finds the end needs no reallocation.
    into.resize(static_cast<size_t>(std::max<int64_t>(file.Info().size, 0)) + 1);
    // The size is only a first guess, and reading goes on until Read gives 0. A 10-byte file gets
    // a buffer of 11: one read may fill 10, and the next asks for 1 byte and finds the end.
    size_t used = 0;
    while (true) {
        // The file is longer than it was when opened. The buffer must grow before the next call,
        // since a read into no space would return 0 and pass for the end of the file.
        if (used == into.size())
            into.resize(into.size() * 2);
        const size_t n = file.Read(into.data() + used, into.size() - used);
        if (n == 0)
            break;
        used += n;
    }
    // Cuts off the unused tail, also when the file turned out shorter than its size said.
    into.resize(used);
}

std::unique_ptr<FileSystem> MakeRealFileSystemWithSeams(std::shared_ptr<const RealLayerSeams> seams)
{
    return fs::MakeRealLayer(std::move(seams));
}

namespace {

// A static inside the function is made on first use, so code that runs during the start of the
// program, before main, can already ask for the layer.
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
    // Null means no seams: the layer runs without any test settings.
    return fs::MakeRealLayer(nullptr);
}

// "/a" and "b" give "/a/b", and "/" and "b" give "/b". An empty folder adds no "/", so the name
// stays relative instead of turning into a path from the root.
std::string JoinPath(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (!path.empty() && path.back() != '/')
        path += '/';
    path.append(name);
    return path;
}

} // namespace parvane
