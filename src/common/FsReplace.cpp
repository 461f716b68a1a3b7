#include "common/FsReplace.h"

#include "common/KillPoint.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace parvane::fs {

namespace {

// A non-zero ownerChangeError in seams is returned without calling fchown, so the
// refused-ownership paths can be reached on demand; seams may be null.
int ChangeOwner(int fd, uid_t owner, gid_t group, const RealLayerSeams* seams)
{
    if (seams && seams->ownerChangeError != 0)
        return seams->ownerChangeError;
    return ::fchown(fd, owner, group) == 0 ? 0 : errno;
}

// The names of the extended attributes of fd ("" separated), or an errno.
int AttributeNames(int fd, std::vector<char>& names)
{
    while (true) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP ? (names.clear(), 0) : errno;
        names.resize(static_cast<size_t>(size));
        // With size 0 a second call would only ask for the length again, so an empty list ends
        // here.
        if (size == 0)
            return 0;
        const ssize_t got = ::flistxattr(fd, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<size_t>(got));
            return 0;
        }
        // ERANGE means the list outgrew the buffer between the two calls, so the size is asked for
        // again.
        if (errno != ERANGE)
            return errno;
    }
}

int AttributeValue(int fd, const char* name, std::vector<char>& value)
{
    while (true) {
        const ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
        if (size < 0)
            return errno;
        value.resize(static_cast<size_t>(size));
        const ssize_t got = ::fgetxattr(fd, name, value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<size_t>(got));
            return 0;
        }
        if (errno != ERANGE)
            return errno;
    }
}

// Walks the NUL-terminated names in place: for "user.a" and "user.b" the visits start at offsets 0
// and 7, and the walk ends at 14. The pointers given to visit point into names, which must not
// change meanwhile.
template<typename Visit> void ForEachName(const std::vector<char>& names, Visit visit)
{
    for (size_t at = 0; at < names.size();) {
        const char* name = names.data() + at;
        const size_t length = std::char_traits<char>::length(name);
        if (length > 0)
            visit(name);
        at += length + 1;
    }
}

bool HasName(const std::vector<char>& names, const char* wanted)
{
    bool found = false;
    // The walk cannot stop early, so an earlier match has to survive the names after it.
    ForEachName(names, [&](const char* name) { found = found || std::strcmp(name, wanted) == 0; });
    return found;
}

// Makes to's extended attributes (the ACL among them: system.posix_acl_access) those of from,
// as far as the process may: 0 when all were copied and nothing else is left, else the first
// errno.
int CopyAttributes(int from, int to)
{
    std::vector<char> names;
    std::vector<char> theirs;
    if (const int err = AttributeNames(from, names))
        return err;
    if (const int err = AttributeNames(to, theirs))
        return err;
    // One refused attribute does not stop the rest; only the first errno is remembered, so a
    // non-zero result can still mean most of the work was done.
    int first = 0;
    std::vector<char> value;
    ForEachName(names, [&](const char* name) {
        int err = AttributeValue(from, name, value);
        if (!err && ::fsetxattr(to, name, value.data(), value.size(), 0) != 0)
            err = errno;
        if (err && !first)
            first = err;
    });
    // What the new file got on its own (a folder's default ACL) and the model does not have.
    ForEachName(theirs, [&](const char* name) {
        // ENODATA means the attribute is already gone, which is the wanted state and no error.
        if (!HasName(names, name) && ::fremovexattr(to, name) != 0 && errno != ENODATA && !first)
            first = errno;
    });
    return first;
}

} // namespace

// A set-ID bit would let the file run with the rights of an owner or group the model never had.
// Model mode 06755 becomes 0755 under another owner, and 04755 when only the group differs.
mode_t SafeMode(const struct stat& model, uid_t owner, gid_t group)
{
    mode_t mode = model.st_mode & 07777;
    if (owner != model.st_uid)
        mode &= ~mode_t {S_ISUID | S_ISGID};
    if (group != model.st_gid)
        mode &= ~mode_t {S_ISGID};
    return mode;
}

Kept ApplyMetadata(int fd, const Model& model, const RealLayerSeams* seams, int& chmodError)
{
    Kept kept;
    struct stat now;
    chmodError = 0;
    if (::fstat(fd, &now) != 0) {
        chmodError = errno;
        return kept;
    }
    if (now.st_uid != model.st.st_uid || now.st_gid != model.st.st_gid) {
        // A member of the group may still give it the group when the owner cannot be given.
        if (ChangeOwner(fd, model.st.st_uid, model.st.st_gid, seams) == 0) {
            now.st_uid = model.st.st_uid;
            now.st_gid = model.st.st_gid;
        } else if (now.st_gid != model.st.st_gid
            && ChangeOwner(fd, static_cast<uid_t>(-1), model.st.st_gid, seams) == 0) {
            now.st_gid = model.st.st_gid;
        }
    }
    kept.owner = now.st_uid == model.st.st_uid;
    kept.group = now.st_gid == model.st.st_gid;
    kept.ownerNow = now.st_uid;
    kept.groupNow = now.st_gid;
    kept.attributes = CopyAttributes(model.fd, fd) == 0;
    // Last: changing the owner or the ACL may clear set-ID bits that this restores.
    if (::fchmod(fd, SafeMode(model.st, now.st_uid, now.st_gid)) != 0)
        chmodError = errno;
    return kept;
}

Prepared Prepare(const Place& place, const Existing* existing, const Model& model,
    const RealLayerSeams* seams, std::string_view verb, bool unnamed)
{
    Prepared prepared;
    // Another name of the same file would keep the old content after a rename.
    if (existing && existing->st.st_nlink > 1) {
        prepared.way = RewriteWay::InPlace;
        return prepared;
    }
    if (unnamed && !existing) {
        prepared.temp = Fd(CreateUnnamedBeside(place, 0600));
        const int err = errno;
        if (!prepared.temp.ok() && err != EOPNOTSUPP && err != EISDIR && err != EINVAL)
            Fail(err, verb, place.shown,
                err == ENOSPC || err == EDQUOT ? FsStep::Disk : FsStep::Folder, FsFault::System,
                place.Folder());
    }
    if (!prepared.temp.ok())
        prepared.temp = Fd(CreateTempBeside(place, 0600, prepared.tempName));
    if (!prepared.temp.ok()) {
        const int err = errno;
        if (existing && (err == EACCES || err == EPERM)) {
            prepared.way = RewriteWay::InPlace; // a writable file in a folder we may not write
            return prepared;
        }
        const FsStep step = err == ENOSPC || err == EDQUOT ? FsStep::Disk : FsStep::Folder;
        Fail(err, verb, place.shown, step, FsFault::System, place.Folder());
    }
    int chmodError = 0;
    const Kept kept = ApplyMetadata(prepared.temp.get(), model, seams, chmodError);
    if (!existing) {
        if (chmodError) {
            if (!prepared.tempName.empty())
                ::unlinkat(place.dir, prepared.tempName.c_str(), 0);
            Fail(chmodError, verb, place.shown, FsStep::File);
        }
        return prepared;
    }
    // A rename must not hand the file to us: the temporary has the model's owner, or the
    // owner the file has now (the same for a rewrite).
    const bool ownerOk = kept.owner || kept.ownerNow == existing->st.st_uid;
    const bool groupOk = kept.group || kept.groupNow == existing->st.st_gid;
    if (!ownerOk || !groupOk || !kept.attributes || chmodError) {
        ::unlinkat(place.dir, prepared.tempName.c_str(), 0);
        prepared.temp = Fd();
        prepared.tempName.clear();
        prepared.way = RewriteWay::InPlace;
    }
    return prepared;
}

void WriteInPlace(const Existing& file, const std::function<void()>& verify,
    const std::function<int(int fd)>& write, int64_t newSize, const std::string& shown,
    std::string_view verb, const InPlaceRecord* record)
{
    std::string backupPath;
    Fd backup;
    if (record)
        backup = record->change.KeepCopyFor(record->place, file.st);
    const bool journaled = backup.ok();
    if (!journaled)
        backup = CreatePrivateFile("original", backupPath);
    // Without a journal the private copy goes at the end; the journal's copy is the original
    // the history keeps (or, should the change not happen, the journal drops it).
    const auto dropCopy = [&] {
        if (!journaled)
            ::unlink(backupPath.c_str());
    };
    const int64_t oldSize = file.st.st_size;
    int err = CopyContent(file.fd, backup.get(), oldSize, false);
    if (!err && ::ftruncate(backup.get(), oldSize) != 0)
        err = errno;
    if (!err && ::fsync(backup.get()) != 0)
        err = errno;
    if (err) {
        dropCopy();
        Fail(err, "keep a copy of", shown, FsStep::Backup, FsFault::System,
            journaled ? std::string() : ParentFolder(backupPath) + "/");
    }
    try {
        verify();
    } catch (...) {
        dropCopy();
        throw;
    }
    if (journaled)
        record->change.WritingInPlace(newSize, record->newHash);

    err = write(file.fd);
    KillPoint("in-place-written");
    if (!err && ::ftruncate(file.fd, newSize) != 0)
        err = errno;
    if (!err && ::fsync(file.fd) != 0)
        err = errno;
    if (!err) {
        dropCopy();
        return;
    }
    int restore = CopyContent(backup.get(), file.fd, oldSize, true);
    if (!restore && ::ftruncate(file.fd, oldSize) != 0)
        restore = errno;
    if (!restore && ::fsync(file.fd) != 0)
        restore = errno;
    if (!restore) {
        dropCopy();
        Fail(err, verb, shown, WriteStep(err));
    }
    if (journaled) {
        // The history's copy is now the only whole original: the next start puts it back.
        record->change.KeepUnfinished();
        throw FsError(err,
            "cannot " + std::string(verb) + " " + shown + ": " + Reason(err)
                + "; the original could not be put back yet (" + Reason(restore)
                + ") and is kept in the history, which puts it back on the next start",
            FsFault::System, WriteStep(err));
    }
    throw FsError(err,
        "cannot " + std::string(verb) + " " + shown + ": " + Reason(err)
            + "; the original could not be put back (" + Reason(restore) + ") and is kept in "
            + backupPath,
        FsFault::System, WriteStep(err));
}

struct stat NamedForReplace(const Place& place, std::string_view verb)
{
    struct stat named;
    if (::fstatat(place.dir, place.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        Fail(errno, verb, place.shown, FsStep::File);
    if (S_ISLNK(named.st_mode))
        Fail(ELOOP, verb, place.shown, FsStep::File, FsFault::LinkRefused);
    if (!S_ISREG(named.st_mode)) // a pipe or device is never opened for writing
        throw FsError(S_ISDIR(named.st_mode) ? EISDIR : EINVAL,
            "cannot " + std::string(verb) + " " + place.shown + ": it is " + KindText(named.st_mode)
                + ", not a regular file",
            FsFault::NotRegular, FsStep::File);
    return named;
}

Fd OpenForReplace(const Place& place, struct stat& st, std::string_view verb, Opened opened)
{
    const struct stat before = NamedForReplace(place, verb);
    const bool reading = opened == Opened::ForReading;
    Fd fd(::openat(place.dir, place.name.c_str(),
        (reading ? O_RDONLY : O_RDWR) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.ok()) {
        const int err = errno;
        Fail(err, verb, place.shown, FsStep::File, NoFollowFault(err, place.dir, place.name));
    }
    // Opened for reading, the right to write is asked for on its own.
    if (reading
        && ::faccessat(place.dir, place.name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
        Fail(errno, verb, place.shown, FsStep::File);
    if (::fstat(fd.get(), &st) != 0)
        Fail(errno, verb, place.shown, FsStep::File);
    if (!S_ISREG(st.st_mode) || st.st_ino != before.st_ino || st.st_dev != before.st_dev)
        throw FsError(EAGAIN,
            "cannot " + std::string(verb) + " " + place.shown
                + ": it was replaced while it was being opened",
            FsFault::Changed, FsStep::File);
    return fd;
}

} // namespace parvane::fs
