#include "cli/CliReport.h"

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

// The reason the process may not write there, or the empty text.
std::string AccessProblem(const std::string& path, int mode)
{
    if (::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0)
        return {};
    return std::generic_category().message(errno);
}

} // namespace

std::string ReportFileProblem(const std::string& path)
{
    if (path.empty())
        return "the report file name is empty";
    FileSystem& fs = gFSO();
    if (fs.FolderExists(path))
        return "cannot write the report to " + path + ": it is a folder";
    // The report is written beside its name and renamed into place: the folder must take it.
    const std::string folder = FolderOf(path);
    if (!fs.FolderExists(folder))
        return "cannot write the report to " + path + ": the folder " + folder + " does not exist";
    if (const std::string problem = AccessProblem(folder, W_OK | X_OK); !problem.empty())
        return "cannot write the report to " + path + ": " + problem;
    if (fs.FileExists(path))
        if (const std::string problem = AccessProblem(path, W_OK); !problem.empty())
            return "cannot write the report to " + path + ": " + problem;
    return {};
}

} // namespace parvane::cli
