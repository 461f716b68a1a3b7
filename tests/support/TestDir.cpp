/*
 * Builds a real file tree in a temporary folder that QTemporaryDir deletes along with the object.
 * Relative names become full paths by plain joining in operator(), which the other methods share.
 * Setup failures throw, so a test stops early, while reading a missing file gives an empty string.
 */
#include "TestDir.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace parvane::test {

namespace fs = std::filesystem;

TestDir::TestDir()
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

std::string TestDir::path() const
{
    return dir_.path().toStdString();
}

std::string TestDir::operator()(std::string_view relative) const
{
    return path() + "/" + std::string(relative);
}

std::string TestDir::MakeFile(std::string_view relative, std::string_view bytes, int64_t mtime)
{
    const std::string full = (*this)(relative);
    fs::create_directories(fs::path(full).parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late write error shows in the check below, and no later
    // write can replace the time set afterwards.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + full);
    // Zero is a real time, the epoch itself; only a negative value keeps the time of writing.
    if (mtime >= 0)
        SetModified(relative, mtime);
    return full;
}

std::string TestDir::MakeFolder(std::string_view relative)
{
    const std::string full = (*this)(relative);
    fs::create_directories(full);
    return full;
}

void TestDir::SetModified(std::string_view relative, int64_t mtime)
{
    const std::string full = (*this)(relative);
    struct timespec times[2];
    times[0].tv_sec = mtime;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    // For a symbolic link this changes the link's own time, not its target's.
    if (utimensat(AT_FDCWD, full.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::runtime_error("cannot set the time of " + full);
}

std::string TestDir::Read(std::string_view relative) const
{
    std::ifstream in((*this)(relative), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool TestDir::Exists(std::string_view relative) const
{
    std::error_code ec;
    // The link itself is examined, so a dangling link still exists; a failed lookup yields false.
    return fs::exists(fs::symlink_status((*this)(relative), ec));
}

} // namespace parvane::test
