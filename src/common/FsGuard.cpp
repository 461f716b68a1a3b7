#include "common/FsGuard.h"

#include <cerrno>
#include <csignal>

namespace parvane::fs {

Lease TakeReadLease(int fd)
{
    // A break is noticed by asking; its signal goes to one that is ignored unless handled.
    ::fcntl(fd, F_SETSIG, SIGURG);
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0)
        return Lease::Held;
    return errno == EAGAIN ? Lease::Busy : Lease::None;
}

Lease TakeWriteLease(int fd)
{
    ::fcntl(fd, F_SETSIG, SIGURG);
    return ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0 ? Lease::Held : Lease::None;
}

bool LeaseBroken(int fd, int type)
{
    return ::fcntl(fd, F_GETLEASE) != type;
}

namespace {

bool IsExpected(int dir, const std::string& name, const struct stat& expected)
{
    struct stat st;
    return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
        && st.st_ino == expected.st_ino && st.st_dev == expected.st_dev;
}

} // namespace

Exchanged ExchangeChecked(int fromDir, const std::string& from, int toDir, const std::string& to,
    const struct stat& expected, const std::function<bool()>& unchanged, int& err)
{
    err = 0;
    const auto stillSame = [&](int dir, const std::string& name) {
        return IsExpected(dir, name, expected) && (!unchanged || unchanged());
    };
    if (::renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_EXCHANGE) != 0) {
        err = errno;
        if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP)
            return Exchanged::Failed;
        // No exchange here: the narrow window of the two steps stays.
        if (!stillSame(toDir, to)) {
            err = 0;
            return Exchanged::Changed;
        }
        if (::renameat(fromDir, from.c_str(), toDir, to.c_str()) != 0) {
            err = errno;
            return Exchanged::Failed;
        }
        err = 0;
        return Exchanged::Done;
    }
    if (stillSame(fromDir, from))
        return Exchanged::Done;
    if (::renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_EXCHANGE) != 0) {
        err = errno;
        return Exchanged::Stuck;
    }
    return Exchanged::Changed;
}

} // namespace parvane::fs
