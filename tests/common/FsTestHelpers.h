#pragma once
// What the file-system layer's tests look at afterwards, and a way to act as an ordinary user
// (the tests run as root, who may change any file).

#include "common/FileSystem.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iterator>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace parvane::test {

inline struct stat LStat(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        throw std::runtime_error("cannot stat " + path);
    return st;
}

inline mode_t Mode(const std::string& path)
{
    return LStat(path).st_mode & 07777;
}

// The names in a folder, leftovers of temporary files included.
inline std::vector<std::string> RawNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string ParentOf(const std::string& path)
{
    return std::filesystem::path(path).parent_path().string();
}

// The value of an extended attribute, or "<none>".
inline std::string Attribute(const std::string& path, const char* name)
{
    std::string value(4096, '\0');
    const ssize_t n = ::lgetxattr(path.c_str(), name, value.data(), value.size());
    if (n < 0)
        return "<none>";
    value.resize(static_cast<size_t>(n));
    return value;
}

// Files may not grow past `bytes` while this lives: writes beyond fail with EFBIG, even as
// root, the way a full disk fails them midway.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        struct rlimit limit = previous_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    struct rlimit previous_;
    void (*previousHandler_)(int);
};

// The identity an ordinary user of the tests runs as: nobody, also in kGroup.
constexpr uid_t kUser = 65534;
constexpr gid_t kUserGroup = 65534;
constexpr gid_t kGroup = 4321; // a group the user is a member of
constexpr uid_t kOtherUser = 1234; // someone else, who owns files the user may write

// Runs `attempt` in a child process as the ordinary user (with TMPDIR pointed at
// `tempFolder`, where its private folder goes) and returns the errno it failed with, 0, or
// 255 when it could not become that user. Not as root: runs it here as ourselves.
inline int AsUser(const std::function<void()>& attempt, const std::string& tempFolder = {})
{
    const auto run = [&] {
        try {
            attempt();
            return 0;
        } catch (const FsError& e) {
            return e.number() & 0xFF ? e.number() & 0xFF : 254;
        }
    };
    if (::geteuid() != 0)
        return run();
    const pid_t child = ::fork();
    if (child == 0) {
        const gid_t groups[] = {kGroup};
        int result = 255;
        if (!tempFolder.empty())
            ::setenv("TMPDIR", tempFolder.c_str(), 1);
        if (::setgroups(1, groups) == 0 && ::setgid(kUserGroup) == 0 && ::setuid(kUser) == 0)
            result = run();
        ::_exit(result);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// A folder under /tmp that everyone may write (sticky, as /tmp is), removed at the end.
class SharedFolder {
public:
    SharedFolder()
    {
        char pattern[] = "/tmp/parvane-shared-XXXXXX";
        if (!::mkdtemp(pattern))
            throw std::runtime_error("cannot make a shared folder");
        path_ = pattern;
        ::chmod(path_.c_str(), 01777);
    }
    ~SharedFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string operator()(const std::string& relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
};

} // namespace parvane::test
