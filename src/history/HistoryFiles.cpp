/*
 * Finds files a recorded run changed, checks that they are still as the run left them, writes kept
 * content back, and clears temporary files an interrupted run left behind. AbsolutePath turns
 * given paths into full ones, and PlaceOfRecorded later finds the root such a path lies below.
 * FindAsLeft compares a file with its step's identity and hash and can leave it open under a lease
 * in a FoundFile, whose Unchanged and StillAt then repeat the check without hashing again.
 * Failures are returned as a text or an errno value, where an empty text or 0 means success.
 */
#include "history/HistoryFiles.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace parvane::history {

// Reverses the newline join BeginRun makes of the roots. An empty string gives no roots; an empty
// line gives an empty root, which RemoveLeftovers and PlaceOfRecorded skip.
std::vector<std::string> SplitRoots(const std::string& roots)
{
    std::vector<std::string> split;
    size_t start = 0;
    while (start <= roots.size() && !roots.empty()) {
        const size_t end = roots.find('\n', start);
        split.push_back(roots.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return split;
}

// The entry id in a temporary file's name, or 0 for other names. In ".a.txt.parvane-h12-Ab3xYz"
// the ten-character marker is followed by "12-Ab3xYz": digits, a dash and exactly six letters or
// digits, so the id is 12. The last marker counts, since the part before it may contain one too.
int64_t TempOwner(std::string_view name)
{
    if (name.size() < 2 || name[0] != '.')
        return 0;
    const size_t at = name.rfind(".parvane-h");
    if (at == std::string_view::npos || at == 0)
        return 0;
    std::string_view rest = name.substr(at + 10);
    int64_t id = 0;
    size_t digits = 0;
    // Eighteen digits fit in int64_t; a longer number leaves a digit where the dash must be and is
    // refused below.
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9' && digits < 18)
        id = id * 10 + (rest[digits++] - '0');
    if (digits == 0 || rest.size() != digits + 1 + 6 || rest[digits] != '-')
        return 0;
    for (const char c : rest.substr(digits + 1))
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return 0;
    return id;
}

std::string LeftoversRemovedText(size_t count, const std::string& folder)
{
    return "Removed " + std::to_string(count) + " temporary " + (count == 1 ? "file" : "files")
        + " left in " + folder + " by an interrupted run.";
}

// The entry must not be 0, because TempOwner gives 0 for every name that is not a temporary one.
// Returns one sentence for each folder in which something was removed.
std::vector<std::string> RemoveLeftovers(int64_t entry, const std::vector<StepRecord>& steps,
    const std::vector<std::string>& roots, const std::vector<std::string>& alsoIn)
{
    std::vector<std::string> told;
    std::unordered_set<std::string> looked;
    const auto lookIn = [&](const std::string& child) {
        const std::string folder = fs::ParentFolder(child);
        if (!looked.insert(folder).second)
            return;
        try {
            const fs::Place place = PlaceOfRecorded(child, roots);
            // Opening "." gives the listing a descriptor of its own, which closedir closes,
            // leaving the one in place.dir alone.
            const int fd = place.dir == AT_FDCWD
                ? ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                : ::openat(place.dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            DIR* listing = fd < 0 ? nullptr : ::fdopendir(fd);
            if (!listing) {
                if (fd >= 0)
                    ::close(fd);
                return;
            }
            // Names are collected first, since removing files while readdir goes on may disturb
            // the listing.
            std::vector<std::string> ours;
            while (const dirent* de = ::readdir(listing))
                if (TempOwner(de->d_name) == entry)
                    ours.emplace_back(de->d_name);
            size_t removed = 0;
            for (const std::string& name : ours)
                removed += ::unlinkat(::dirfd(listing), name.c_str(), 0) == 0 ? 1 : 0;
            ::closedir(listing);
            if (removed > 0)
                told.push_back(LeftoversRemovedText(removed, folder));
        } catch (const FsError&) {
            // A folder that cannot be reached holds nothing that can be removed.
        }
    };
    for (const std::string& root : roots)
        if (!root.empty())
            lookIn(JoinPath(root, "-")); // any name: its folder is listed
    // A temporary file lies beside the path of its step; a folder the run created is also searched
    // inside.
    for (const StepRecord& step : steps) {
        lookIn(step.path);
        if (step.kind == StepKind::FolderCreated)
            lookIn(JoinPath(step.path, "-"));
    }
    for (const std::string& folder : alsoIn)
        if (folder.starts_with('/'))
            lookIn(JoinPath(folder, "-"));
    return told;
}

// Empty when the folder cannot be told. Linux can return a text without a leading slash for a
// folder outside the current root, which is refused too.
std::string WorkingFolder()
{
    std::string folder;
    if (char* cwd = ::getcwd(nullptr, 0)) {
        folder = cwd;
        std::free(cwd);
    }
    return folder.starts_with('/') ? folder : std::string();
}

// With cwd "/home/u", "./a//b/" becomes "/home/u/a/b/". A ".." is kept, because removing it from
// the text could name another folder when a link precedes it. Without a cwd the path is returned
// unchanged.
std::string AbsolutePath(const std::string& path, const std::string& cwd)
{
    if (path.starts_with('/') || cwd.empty())
        return path;
    std::string absolute = cwd;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string_view part(path.data() + start, end - start);
        if (!part.empty() && part != ".") {
            if (!absolute.ends_with('/'))
                absolute += '/';
            absolute += part;
        }
        start = end + 1;
    }
    if (path.ends_with('/') && !absolute.ends_with('/'))
        absolute += '/';
    return absolute;
}

fs::Place PlaceOfRecorded(const std::string& path, const std::vector<std::string>& roots)
{
    for (const std::string& root : roots) {
        std::string_view rest = path;
        if (root.empty() || !rest.starts_with(root))
            continue;
        rest.remove_prefix(root.size());
        // The root must end at a slash: "/data" matches "/data/x" but not "/database/x".
        if (!root.ends_with('/')) {
            if (!rest.starts_with('/'))
                continue;
            rest.remove_prefix(1);
        }
        if (rest.empty())
            continue;
        return fs::PlaceOf(TreePath {root, std::string(rest)});
    }
    return fs::PlaceOf(path);
}

ContentDigest HashEntry(int dir, const std::string& name, const struct stat& st, int& err)
{
    err = 0;
    if (S_ISLNK(st.st_mode)) {
        // One byte more than the recorded size, so that a target that has grown since the stat
        // does not pass for the old one.
        std::string text(static_cast<size_t>(st.st_size) + 1, '\0');
        const ssize_t n = ::readlinkat(dir, name.c_str(), text.data(), text.size());
        if (n < 0) {
            err = errno;
            return {};
        }
        text.resize(static_cast<size_t>(n));
        return HashBytes(text);
    }
    // O_NONBLOCK keeps the open from waiting if a pipe has taken the file's place, and O_NOFOLLOW
    // refuses a link put there.
    fs::Fd fd(
        ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.ok()) {
        err = errno;
        return {};
    }
    return HashFile(fd.get(), st.st_size, err);
}

bool FoundFile::Unchanged() const
{
    if (!fd.ok())
        return true; // a link cannot change but by a new one, of another inode
    // A broken lease means another program has asked for conflicting access, even if size and time
    // still agree.
    if (lease == fs::Lease::Held && fs::LeaseBroken(fd.get(), leaseType))
        return false;
    struct stat now;
    return ::fstat(fd.get(), &now) == 0 && now.st_size == st.st_size
        && now.st_mtim.tv_sec == st.st_mtim.tv_sec && now.st_mtim.tv_nsec == st.st_mtim.tv_nsec;
}

// Compares inode and device as well, so a different file renamed onto the name is noticed although
// the open one is untouched.
bool FoundFile::StillAt(const fs::Place& place) const
{
    struct stat named;
    return ::fstatat(place.dir, place.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0
        && named.st_ino == st.st_ino && named.st_dev == st.st_dev && Unchanged();
}

// Returns an empty text when the file is as the step left it, otherwise the reason. The identity
// is compared first, which spares reading a file that plainly differs.
std::string FindAsLeft(const fs::Place& place, const StepRecord& step, Hold hold, FoundFile& found)
{
    struct stat& st = found.st;
    if (::fstatat(place.dir, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? "it is gone" : "it cannot be read: " + fs::Reason(errno);
    EntryInfo info;
    fs::FillFromStat(info, st);
    if (!(IdentityOf(info) == step.left))
        return kChangedAfterRun;
    int err = 0;
    ContentDigest hash;
    if (S_ISLNK(st.st_mode) || hold == Hold::None) {
        hash = HashEntry(place.dir, place.name, st, err);
    } else {
        const int access = hold == Hold::Write ? O_RDWR : O_RDONLY;
        found.fd = fs::Fd(::openat(place.dir, place.name.c_str(),
            access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!found.fd.ok()) {
            // With O_NONBLOCK, a conflicting lease held elsewhere makes the open fail at once
            // instead of waiting.
            if (errno == EWOULDBLOCK)
                return "it is open in another program";
            return (hold == Hold::Write ? "it could not be put back: " : "it cannot be read: ")
                + fs::Reason(errno);
        }
        found.leaseType = hold == Hold::Write ? F_WRLCK : F_RDLCK;
        found.lease = hold == Hold::Write ? fs::TakeWriteLease(found.fd.get())
                                          : fs::TakeReadLease(found.fd.get());
        // Only Busy refuses the file; without a held lease, Unchanged relies on size and time.
        if (found.lease == fs::Lease::Busy)
            return "it is open for writing in another program";
        // The name may have been given to another file between the stat and the open.
        struct stat opened;
        if (::fstat(found.fd.get(), &opened) != 0 || opened.st_ino != st.st_ino
            || opened.st_dev != st.st_dev)
            return kChangedAfterRun;
        st = opened;
        hash = HashFile(found.fd.get(), st.st_size, err);
    }
    if (err)
        return "it cannot be read: " + fs::Reason(err);
    // The second check catches a write made while the content was being hashed.
    if (hash != step.hash || !found.Unchanged())
        return kChangedAfterRun;
    return {};
}

// Holds no descriptor or lease, so the answer describes only the moment of the check.
std::string ChangedSince(const fs::Place& place, const StepRecord& step, struct stat& now)
{
    FoundFile found;
    std::string changed = FindAsLeft(place, step, Hold::None, found);
    now = found.st;
    return changed;
}

// Writes into the existing inode, so its other names see the content too. An error may leave the
// file partly written.
int WriteBackInPlace(int keptFd, int fd, const StepRecord& step)
{
    struct stat kept;
    if (::fstat(keptFd, &kept) != 0)
        return errno;
    int err = fs::CopyContent(keptFd, fd, kept.st_size, true);
    // Cuts what the newer content had beyond the kept length: 10 bytes written over 25 would
    // otherwise leave the last 15.
    if (!err && ::ftruncate(fd, kept.st_size) != 0)
        err = errno;
    if (!err && ::fsync(fd) != 0)
        err = errno;
    if (err)
        return err;
    ::fchmod(fd, step.mode & 07777);
    // Set after the content, since writing changes the modification time. 1500000000250000000 ns
    // becomes 1500000000 s and 250000000 ns.
    struct timespec times[2];
    times[0].tv_sec = step.accessedNs / 1000000000;
    times[0].tv_nsec = step.accessedNs % 1000000000;
    times[1].tv_sec = step.modifiedNs / 1000000000;
    times[1].tv_nsec = step.modifiedNs % 1000000000;
    ::futimens(fd, times);
    return 0;
}

} // namespace parvane::history
