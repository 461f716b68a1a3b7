#include "cli/CliReportFile.h"

#include "common/ErrorText.h"
#include "common/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace parvane::cli {

namespace {

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

std::string CheckReportFile(const std::string& path)
{
    if (path.empty())
        return "--report needs a file name";
    if (path.ends_with('/') || gFSO().FolderExists(path))
        return "--report needs a file name, not the folder '" + path + "'";
    const std::string folder = FolderOf(path);
    if (!gFSO().FolderExists(folder))
        return "--report: the folder '" + folder + "' does not exist";
    // The report takes its name by a rename in that folder: writing there is what it needs.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return "--report: cannot write in '" + folder + "': " + ErrorText(errno);
    return {};
}

} // namespace parvane::cli
