#include "cli/CliReportFile.h"

#include "common/ErrorText.h"
#include "common/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace parvane::cli {

namespace {

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // Cutting at slash 0 would leave an empty name, so "/r.txt" gives "/", while "/a/r.txt" gives
    // "/a".
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

std::string CheckOutputFile(const std::string& option, const std::string& path)
{
    if (path.empty())
        return option + " needs a file name";
    if (path.ends_with('/') || gFSO().FolderExists(path))
        return option + " needs a file name, not the folder '" + path + "'";
    const std::string folder = FolderOf(path);
    if (!gFSO().FolderExists(folder))
        return option + ": the folder '" + folder + "' does not exist";

    // The file takes its name by a rename: whatever is there is replaced, so it must be a file
    // the user may change. A device or a link (/dev/null, /dev/stdout) would be lost.
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            return option + ": '" + path + "' is a symbolic link; name the file itself";
        if (!S_ISREG(st.st_mode))
            return option + ": '" + path + "' is not a regular file";
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
            return option + ": cannot change '" + path + "': " + ErrorText(errno);
    }
    // The rights on the folder say too little (root may write in /proc, where no file can be
    // made; a file system may be full or read-only): a small hidden file is made and written
    // there the way the file will be, and removed.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return option + ": cannot write in '" + folder + "': " + ErrorText(errno);
    const std::string probe
        = (folder == "/" ? "" : folder) + "/.parvane-report-check-" + std::to_string(::getpid());
    const int fd
        = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return option + ": cannot create a file in '" + folder + "': " + ErrorText(errno);
    int err = ::write(fd, "x", 1) == 1 ? 0 : errno;
    if (::close(fd) != 0 && !err)
        err = errno;
    ::unlink(probe.c_str());
    if (err)
        return option + ": cannot write a file in '" + folder + "': " + ErrorText(err);
    return {};
}

} // namespace parvane::cli
