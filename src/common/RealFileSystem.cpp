// The real file-system layer over POSIX calls. Listing is the hot path of a comparison of a
// million files: one fstatat per entry relative to the open folder, no allocation per entry
// beyond its name. Every operation finds its entry as a Place (parent folder and name), so the
// plain-path and the TreePath forms share one implementation.

#include "common/FileSystem.h"
#include "common/FsGuard.h"
#include "common/FsJournal.h"
#include "common/FsPosix.h"
#include "common/FsReplace.h"
#include "common/KillPoint.h"
#include "common/TextCase.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace parvane::fs {

namespace {

// Tests the characters in order and stops at the first mismatch, so it does not read past the
// terminator of a one-character name. ".a" and "..a" give false, and so does an empty name.
bool IsDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The first eight bytes of an ASCII name with A-Z lowered, as one big-endian number (zeros after
// a shorter name, which holds no zero byte): its place among other ASCII names, where they differ
// in those bytes.
uint64_t LoweredHead(std::string_view name)
{
    uint64_t word = 0;
    std::memcpy(&word, name.data(), std::min<size_t>(name.size(), 8));
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    constexpr uint64_t kEach = 0x0101010101010101ULL;
    const uint64_t low7 = word & ~kHigh;
    // Each byte's high bit: at or above 'A', and above 'Z' (of its low seven bits).
    const uint64_t fromA = low7 + kEach * (0x80 - 'A');
    const uint64_t pastZ = low7 + kEach * (0x80 - 'Z' - 1);
    const uint64_t upper = fromA & ~pastZ & ~word & kHigh;
    return __builtin_bswap64(word | (upper >> 2));
}

bool IsAscii(std::string_view name)
{
    uint64_t high = 0;
    size_t i = 0;
    for (; i + 8 <= name.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, name.data() + i, 8);
        high |= word;
    }
    for (; i < name.size(); ++i)
        high |= static_cast<unsigned char>(name[i]);
    return (high & 0x8080808080808080ULL) == 0;
}

// Two ASCII names by their lower-case forms from byte `from` on (those before are equal when
// lowered), then byte-wise: NameLess's order for them.
bool AsciiNameLess(std::string_view a, std::string_view b, size_t from)
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = from; i < common; ++i) {
        const auto lower = [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return static_cast<unsigned char>(
                byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
        };
        if (lower(a[i]) != lower(b[i]))
            return lower(a[i]) < lower(b[i]);
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

// One entry of a folder as getdents64 gave it, its name kept in the listing's buffer.
struct RawEntry {
    uint64_t head; // LoweredHead, for an ASCII name
    uint32_t at; // where the name starts in the buffer (it ends with a zero byte)
    uint32_t size;
    uint64_t inode;
    unsigned char type;
    bool ascii;
};

// Puts a folder's entries in NameLess order before any of them is made: an entry is large, a
// name's place is a few bytes. Two ASCII names are told apart by eight bytes as one number where
// those differ: the lowered bytes after the beginning all the folder's names share (file0001,
// file0002, ... differ only after it).
void SortByName(std::vector<RawEntry>& entries, const std::string& names)
{
    if (entries.size() < 2)
        return;
    const auto name = [&](const RawEntry& entry) {
        return std::string_view(names.data() + entry.at, entry.size);
    };
    // The bytes every name begins with, eight at a time (the buffer has eight bytes to spare
    // after its last name).
    size_t shared = entries[0].size;
    const char* first = names.data() + entries[0].at;
    for (size_t k = 1; k < entries.size() && shared > 0; ++k) {
        const char* other = names.data() + entries[k].at;
        shared = std::min<size_t>(shared, entries[k].size);
        for (size_t i = 0; i < shared; i += 8) {
            uint64_t a;
            uint64_t b;
            std::memcpy(&a, first + i, 8);
            std::memcpy(&b, other + i, 8);
            if (const uint64_t differ = a ^ b) {
                shared = std::min<size_t>(shared, i + __builtin_ctzll(differ) / 8);
                break;
            }
        }
    }
    for (RawEntry& entry : entries) {
        entry.ascii = IsAscii(name(entry));
        entry.head = entry.ascii ? LoweredHead(name(entry).substr(shared)) : 0;
    }
    std::sort(entries.begin(), entries.end(), [&](const RawEntry& a, const RawEntry& b) {
        if (!a.ascii || !b.ascii)
            return NameLess(name(a), name(b));
        if (a.head != b.head)
            return a.head < b.head;
        return AsciiNameLess(name(a), name(b), shared + 8);
    });
}

// Never returns, so callers use the stat below the call without an else. A folder gives EISDIR and
// any other kind EINVAL. Copy passes "a to b" as shown, which makes the message name both ends.
[[noreturn]] void NotRegular(const std::string& verb, const std::string& shown, mode_t mode)
{
    throw FsError(S_ISDIR(mode) ? EISDIR : EINVAL,
        "cannot " + verb + " " + shown + ": it is " + KindText(mode) + ", not a regular file",
        FsFault::NotRegular, FsStep::File);
}

// The properties of one statx (the kind flags are the caller's).
void FillFromStatx(EntryInfo& info, const struct statx& sx)
{
    const auto ns = [](const struct statx_timestamp& t) {
        return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
    };
    info.size = static_cast<int64_t>(sx.stx_size);
    info.modifiedNs = ns(sx.stx_mtime);
    info.accessedNs = ns(sx.stx_atime);
    info.changedNs = ns(sx.stx_ctime);
    info.createdNs = (sx.stx_mask & STATX_BTIME) ? ns(sx.stx_btime) : 0;
    info.mode = sx.stx_mode;
    info.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    info.inode = sx.stx_ino;
    info.links = sx.stx_nlink;
    info.owner = sx.stx_uid;
    info.group = sx.stx_gid;
}

// One stat of an entry; a final link is followed for the properties and marked.
EntryInfo StatEntry(int dir, const std::string& name, const std::string& shown)
{
    EntryInfo info;
    info.name = BaseName(shown);
    struct statx sx;
    const unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
    if (::statx(dir, name.c_str(), AT_SYMLINK_NOFOLLOW, mask, &sx) != 0)
        Fail(errno, "read the properties of", shown, FsStep::File);
    if (S_ISLNK(sx.stx_mode)) {
        info.isLink = true;
        if (::statx(dir, name.c_str(), 0, mask, &sx) != 0)
            Fail(errno, "read the properties of", shown, FsStep::File);
    }
    info.isFolder = S_ISDIR(sx.stx_mode);
    FillFromStatx(info, sx);
    return info;
}

// One entry whose kind or properties need a stat. A link is followed; a link whose target is
// gone is listed as a file with the error.
void AddStatted(FolderListing& listing, int dirFd, const char* name, unsigned char type)
{
    struct stat st;
    bool isLink = type == DT_LNK;
    int err = 0;
    if (type == DT_UNKNOWN) {
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            err = errno;
        else
            isLink = S_ISLNK(st.st_mode);
    }
    if (!err && (type != DT_UNKNOWN || isLink) && ::fstatat(dirFd, name, &st, 0) != 0)
        err = errno;
    if (err) {
        EntryInfo& entry = (type == DT_DIR ? listing.folders : listing.files).emplace_back();
        entry.name = name;
        entry.isFolder = type == DT_DIR;
        entry.isLink = isLink;
        entry.error = err;
        return;
    }
    std::vector<EntryInfo>& list = S_ISDIR(st.st_mode) ? listing.folders
        : S_ISREG(st.st_mode)                          ? listing.files
                                                       : listing.others;
    EntryInfo& entry = list.emplace_back();
    entry.name = name;
    entry.isLink = isLink;
    FillFromStat(entry, st);
}

// One entry of an Own listing: a single stat that does not follow a link, with the birth time.
void AddOwn(FolderListing& listing, int dirFd, const char* name, unsigned char type)
{
    struct statx sx;
    if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        EntryInfo& entry = (type == DT_DIR ? listing.folders : listing.files).emplace_back();
        entry.name = name;
        entry.isFolder = type == DT_DIR;
        entry.isLink = type == DT_LNK;
        entry.error = errno;
        return;
    }
    const bool folder = S_ISDIR(sx.stx_mode);
    EntryInfo& entry = (folder ? listing.folders : listing.files).emplace_back();
    entry.name = name;
    entry.isFolder = folder;
    entry.isLink = S_ISLNK(sx.stx_mode);
    FillFromStatx(entry, sx);
}

// One entry as getdents64 gives it.
struct LinuxDirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// Lists the open folder from its start, straight from getdents64 (no stream around it, so no
// other call a folder). The names are read whole and sorted first; each entry is then made (and
// statted) once, in name order, into its list.
FolderListing ListOpenFolder(int dirFd, const std::string& shown, ListDetail detail)
{
    // The scratch space stays with the thread for its next folder.
    thread_local std::vector<RawEntry> raw;
    thread_local std::string names;
    raw.clear();
    names.clear();
    alignas(LinuxDirent64) char buffer[32 * 1024];
    while (true) {
        const long got = ::syscall(SYS_getdents64, dirFd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno, "read folder", shown, FsStep::Read, FsFault::System, shown);
        }
        if (got == 0)
            break;
        for (long at = 0; at < got;) {
            const auto* de = reinterpret_cast<const LinuxDirent64*>(buffer + at);
            at += de->d_reclen;
            if (IsDotOrDotDot(de->d_name))
                continue;
            const size_t size = std::strlen(de->d_name);
            raw.push_back({0, static_cast<uint32_t>(names.size()), static_cast<uint32_t>(size),
                de->d_ino, de->d_type, false});
            names.append(de->d_name, size + 1); // with its zero byte, for the *at calls
        }
    }
    names.append(8, '\0'); // room for the sort to read eight bytes at a time
    SortByName(raw, names);

    FolderListing listing;
    listing.files.reserve(raw.size()); // most of a folder's entries are files
    const bool folders = detail == ListDetail::Full; // folders statted too
    for (const RawEntry& de : raw) {
        const char* name = names.data() + de.at;
        const unsigned char type = de.type;
        if (detail == ListDetail::Own) {
            AddOwn(listing, dirFd, name, type);
            continue;
        }
        const bool other = type != DT_REG && type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN;
        const bool full = folders || (detail == ListDetail::Files && type != DT_DIR && !other);
        if (!full && other) { // sockets, pipes, devices: their kind is all a listing needs
            EntryInfo& entry = listing.others.emplace_back();
            entry.name.assign(name, de.size);
            entry.mode = DTTOIF(type);
            entry.inode = de.inode;
            continue;
        }
        if (!full && type != DT_LNK && type != DT_UNKNOWN) {
            if (type == DT_REG) {
                EntryInfo& entry = listing.files.emplace_back();
                entry.name.assign(name, de.size);
                entry.inode = de.inode;
            } else {
                EntryInfo& entry = listing.folders.emplace_back();
                entry.name.assign(name, de.size);
                entry.isFolder = true;
                entry.inode = de.inode;
            }
            continue;
        }
        AddStatted(listing, dirFd, name, type);
    }
    return listing;
}

class RealReadHandle final : public ReadHandle {
public:
    RealReadHandle(Fd fd, EntryInfo info, std::string shown)
        : fd_(std::move(fd))
        , info_(std::move(info))
        , shown_(std::move(shown))
    { }
    const EntryInfo& Info() const override { return info_; }
    int Descriptor() const { return fd_.get(); }
    Fd TakeDescriptor() { return std::move(fd_); } // nothing is read through the handle after
    size_t Read(char* data, size_t size) override
    {
        while (true) {
            const ssize_t n = ::read(fd_.get(), data, size);
            if (n >= 0)
                return static_cast<size_t>(n);
            if (errno == EINTR)
                continue;
            Fail(errno, "read file", shown_, errno == EIO ? FsStep::Disk : FsStep::File);
        }
    }

private:
    Fd fd_;
    EntryInfo info_;
    std::string shown_;
};

Fd OpenToRead(const Place& place, bool followFinal)
{
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followFinal ? 0 : O_NOFOLLOW);
    Fd fd(::openat(place.dir, place.name.c_str(), flags));
    if (!fd.ok()) {
        const int err = errno;
        const FsFault fault
            = followFinal ? FsFault::System : NoFollowFault(err, place.dir, place.name);
        Fail(err, "open file", place.shown, FsStep::Read, fault, place.shown);
    }
    return fd;
}

std::unique_ptr<ReadHandle> OpenReadOn(const Place& place, bool followFinal)
{
    Fd fd = OpenToRead(place, followFinal);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        Fail(errno, "read file", place.shown, FsStep::Read, FsFault::System, place.shown);
    if (!S_ISREG(st.st_mode))
        NotRegular("read", place.shown, st.st_mode);
    EntryInfo info;
    info.name = BaseName(place.shown);
    FillFromStat(info, st);
    return std::make_unique<RealReadHandle>(std::move(fd), std::move(info), place.shown);
}

// Runs of zeros this long, at this alignment, become holes in a copy of a sparse file.
constexpr size_t kHoleBlock = 4096;

// Compares the block with itself moved by one byte: if the first byte is 0 and each byte equals
// the next, all are 0. For size 4 that is bytes 0..2 against 1..3. A size of 1 rests on the first
// byte alone, and an empty block gives false.
bool AllZero(const char* data, size_t size)
{
    return size > 0 && data[0] == 0 && std::memcmp(data, data + 1, size - 1) == 0;
}

// How long a program that looked the file up just before it was replaced may take to reach
// its lease (the rest of an open call, or a moment without the processor).
constexpr std::chrono::microseconds kLateOpeners {1000};
// How long such a program may take to write what it came for.
constexpr int kLateWritersMs = 2000;
// How long a rewrite waits for another's turn at the same file (its last moment is short).
constexpr int kTurnWaitMs = 50;

// Rewrites of one file take turns, those of other runs and programs included: from a rewrite's
// last look at the file until its new content is in (or, in place, its writer is open), an
// exclusive flock on the open file. A rewrite by rename never opens the file for writing, so
// it breaks no one's lease: without turns, another run's rename could fall between this one's
// look and its exchange, and one run's changes would be lost although it said "replaced".
// Another program's flock is respected too. Where the file system has no flocks, the checks
// alone. False when the turn did not come.
bool TakeTurn(int fd)
{
    for (int waited = 0;; ++waited) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK)
            return true;
        if (waited >= kTurnWaitMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Lets the programs that opened a file that lost its name late (waiting on its lease) write to
// it, waits (a while) until they are done, and appends what they added beyond carried to the
// file now under the name. Returns how far its bytes are carried; the lease is taken again
// where it can be had, for those still on their way.
off_t CarryLateAppends(int file, int dir, const char* name, off_t carried)
{
    ::fcntl(file, F_SETLEASE, F_UNLCK);
    for (int waited = 0; waited < kLateWritersMs && TakeReadLease(file) == Lease::Busy; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    struct stat now;
    if (::fstat(file, &now) != 0 || now.st_size <= carried)
        return carried;
    const Fd named(::openat(dir, name, O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    std::array<char, 64 * 1024> buffer;
    while (named.ok() && carried < now.st_size) {
        const ssize_t n = ::pread(file, buffer.data(),
            static_cast<size_t>(std::min<off_t>(now.st_size - carried, buffer.size())), carried);
        if (n <= 0 || ::write(named.get(), buffer.data(), static_cast<size_t>(n)) != n)
            break;
        carried += n;
    }
    return carried;
}

// Files that a rewrite by rename took from a name (the replaced original; or the new content,
// when the original was put back), held under their read leases a while after the rewrite's
// own moment. A program that looked the file up by the name just before, but reached its open
// only later (a busy machine), waits on the lease; its bytes are then carried to the file
// under the name. One thread for the process, started with the first.
class ReplacedOriginals {
public:
    static ReplacedOriginals& Get()
    {
        static ReplacedOriginals held;
        return held;
    }

    // file: open for reading, under its lease, no longer named; dir and name: the name it had;
    // size: how far its bytes are in the file under the name.
    void Hold(Fd file, Fd dir, std::string name, off_t size, const RealLayerSeams* seams)
    {
        const std::chrono::milliseconds heldAfter = seams && seams->heldAfterMs > 0
            ? std::chrono::milliseconds(seams->heldAfterMs.load())
            : kHeldAfter;
        {
            std::lock_guard lock(mutex_);
            if (!thread_.joinable())
                thread_ = std::thread([this] { Serve(); });
            held_.push_back({std::chrono::steady_clock::now() + heldAfter, heldAfter,
                std::move(file), std::move(dir), std::move(name), size});
        }
        changed_.notify_one();
    }

    // Each is still held its while.
    ~ReplacedOriginals()
    {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        changed_.notify_one();
        if (thread_.joinable())
            thread_.join();
    }

private:
    ReplacedOriginals() = default;

    // Long enough for any but a stalled opener; short enough that one waits little.
    static constexpr std::chrono::milliseconds kHeldAfter {50};
    static constexpr size_t kMostHeld = 256; // two descriptors each

    struct Held {
        std::chrono::steady_clock::time_point until;
        std::chrono::milliseconds heldAfter;
        Fd file;
        Fd dir;
        std::string name;
        off_t size;
        int rounds = 0;
    };

    void Serve()
    {
        std::unique_lock lock(mutex_);
        while (!held_.empty() || !closing_) {
            if (held_.empty()) {
                changed_.wait(lock, [&] { return closing_ || !held_.empty(); });
                continue;
            }
            if (held_.size() <= kMostHeld
                && changed_.wait_until(lock, held_.front().until) == std::cv_status::no_timeout)
                continue;
            Held held = std::move(held_.front());
            held_.pop_front();
            lock.unlock();
            const bool again = Release(held);
            lock.lock();
            if (again) // after those who came, more may be on their way
                held_.push_back(std::move(held));
        }
    }

    // Carries what late openers wrote; true when it is to be held again, else it is closed
    // (the lease goes with the descriptor).
    static bool Release(Held& held)
    {
        if (LeaseBroken(held.file.get(), F_RDLCK)) {
            held.size
                = CarryLateAppends(held.file.get(), held.dir.get(), held.name.c_str(), held.size);
            if (++held.rounds < kMostRounds && !LeaseBroken(held.file.get(), F_RDLCK)) {
                held.until = std::chrono::steady_clock::now() + held.heldAfter;
                return true;
            }
        }
        held.file = Fd();
        held.dir = Fd();
        return false;
    }

    static constexpr int kMostRounds = 4;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Held> held_;
    bool closing_ = false;
    std::thread thread_;
};

[[noreturn]] void ChangedDuringRun(const std::string& shown)
{
    throw FsError(EAGAIN, "cannot rewrite file " + shown + ": it was changed during the run",
        FsFault::Changed, FsStep::File);
}

// A count's descriptor stands for the file to rewrite while the name still gives its file (a
// regular one, not a link) and the user may write it; else this throws what opening it would.
void CheckCountedName(const Place& place, const RealReadHandle& counted, const char* verb)
{
    const struct stat named = NamedForReplace(place, verb);
    if (named.st_ino != counted.Info().inode || named.st_dev != counted.Info().device)
        ChangedDuringRun(place.shown);
    if (::faccessat(place.dir, place.name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
        Fail(errno, verb, place.shown, FsStep::File);
}

class RealRewrite final : public RewriteHandle {
public:
    // `reader` is open for reading only, with a read lease when `lease` is Held.
    RealRewrite(Place place, Fd reader, Lease lease, const struct stat& st,
        const FileIdentity& expected, const RealLayerSeams* seams)
        : place_(std::move(place))
        , original_(std::move(reader))
        , lease_(lease)
        , st_(st)
        , expected_(expected)
        , sparse_(st.st_blocks * 512 < st.st_size)
        , seams_(seams)
    {
        if (change_.journal())
            hasher_.emplace();
        Existing existing {original_.get(), st_};
        Prepared prepared
            = Prepare(place_, &existing, Model {original_.get(), st_}, seams, "rewrite file");
        way_ = prepared.way;
        if (way_ == RewriteWay::Rename) {
            out_ = std::move(prepared.temp);
            outName_ = std::move(prepared.tempName);
        } else {
            out_ = CreatePrivateSpool(spoolFolder_);
        }
    }
    ~RealRewrite() override { Abort(); }

    RewriteWay Way() const override { return way_; }

    void Write(std::string_view bytes) override
    {
        if (done_)
            throw std::logic_error("write after the end of a rewrite");
        // A later piece of a long content: another program that asked to write meanwhile
        // waits no longer than it must.
        if (written_ > 0 && lease_ == Lease::Held && LeaseBroken(original_.get(), F_RDLCK)) {
            Abort(); // lets the other program go on at once
            ChangedDuringRun(place_.shown);
        }
        if (hasher_)
            hasher_->Add(bytes);
        while (!bytes.empty()) {
            // Up to the next block boundary of the output, or a whole block.
            const size_t inBlock = kHoleBlock - static_cast<size_t>(written_ % kHoleBlock);
            size_t piece = std::min(bytes.size(), inBlock);
            if (!(sparse_ && piece == kHoleBlock && AllZero(bytes.data(), piece))) {
                // Write everything up to the next zero block in one call.
                piece = bytes.size();
                if (sparse_) {
                    size_t at = std::min(bytes.size(), inBlock);
                    while (
                        at + kHoleBlock <= bytes.size() && !AllZero(bytes.data() + at, kHoleBlock))
                        at += kHoleBlock;
                    piece = at + kHoleBlock <= bytes.size() ? at : bytes.size();
                }
                if (const int err = WriteAll(out_.get(), bytes.substr(0, piece), written_))
                    FailWrite(err);
            }
            written_ += static_cast<int64_t>(piece);
            bytes.remove_prefix(piece);
        }
    }

    void Commit() override
    {
        if (done_)
            throw std::logic_error("commit after the end of a rewrite");
        KillPoint("rewrite-commit");
        int err = ::ftruncate(out_.get(), written_) == 0 ? 0 : errno;
        if (!err && way_ == RewriteWay::Rename) {
            // A write by an ordinary user clears set-ID bits; the owner gets them back.
            if (st_.st_mode & (S_ISUID | S_ISGID))
                ::fchmod(out_.get(), SafeMode(st_, st_.st_uid, st_.st_gid));
            if (::fsync(out_.get()) != 0)
                err = errno;
        }
        if (err) {
            Abort();
            Fail(err, "rewrite file", place_.shown, WriteStep(err));
        }
        try {
            if (way_ == RewriteWay::Rename) {
                AwaitTurn(original_.get());
                CheckUnchanged(original_.get(), F_RDLCK);
                struct stat made;
                if (change_.journal() && ::fstat(out_.get(), &made) == 0)
                    change_.BeforeRename(place_, &st_, made, hasher_->Digest());
                PlaceTemp();
                change_.Done();
                original_ = Fd(); // and with it the lease and the turn
            } else {
                ReplaceInPlace();
            }
        } catch (...) {
            Abort();
            throw;
        }
        done_ = true;
    }

    void Abort() noexcept override
    {
        if (done_)
            return;
        done_ = true;
        change_.Cancel();
        out_ = Fd(); // in place, with it the spool
        if (way_ == RewriteWay::Rename)
            ::unlinkat(place_.dir, outName_.c_str(), 0);
        original_ = Fd(); // and with it the lease
    }

private:
    // Waits for this file's turn (see TakeTurn); refuses the rewrite when it does not come.
    void AwaitTurn(int fd) const
    {
        if (!TakeTurn(fd))
            Fail(EBUSY, "rewrite file", place_.shown, FsStep::File);
    }

    // The last moment before the new content goes in (a seam for tests).
    void Placing() const
    {
        if (seams_ && seams_->placing)
            seams_->placing(place_.shown);
    }

    // Writing the new content failed. Written in place, it goes first to a file in the private
    // folder, whose disk may be another than the file's: a full one is named.
    [[noreturn]] void FailWrite(int err)
    {
        Abort();
        if (way_ == RewriteWay::InPlace && WriteStep(err) == FsStep::Disk)
            Fail(err, "rewrite file", place_.shown, FsStep::Backup, FsFault::System, spoolFolder_);
        Fail(err, "rewrite file", place_.shown, WriteStep(err));
    }

    // The file must still be the one read, under the same name, and nobody may have asked to
    // write to it meanwhile.
    void CheckUnchanged(int fd, int leaseType)
    {
        struct stat named;
        if (lease_ == Lease::Held && LeaseBroken(fd, leaseType))
            ChangedDuringRun(place_.shown);
        if (lease_ == Lease::Held && leaseType == F_RDLCK) {
            // Held since the file was compared with what was read: nobody wrote to it, that
            // would have broken the lease. Its name may have been given to another file, though.
            if (::fstatat(place_.dir, place_.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0
                || named.st_ino != st_.st_ino || named.st_dev != st_.st_dev)
                ChangedDuringRun(place_.shown);
            return;
        }
        struct stat now;
        const bool same = ::fstat(fd, &now) == 0
            && ::fstatat(place_.dir, place_.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && named.st_ino == now.st_ino && named.st_dev == now.st_dev;
        FileIdentity identity;
        if (same) {
            EntryInfo info;
            FillFromStat(info, now);
            identity = IdentityOf(info);
        }
        if (!same || !(identity == expected_))
            ChangedDuringRun(place_.shown);
    }

    // The commit point of the rename way: before it the file is the original, after it the new
    // content. The two are exchanged, and the name's old file must then be the one read: a
    // program that renamed its own new content over the name meanwhile (as sed -i does) gets
    // it back, and the rewrite leaves the file as it now is. Under a lease both are held under
    // leases for a moment: a program that found the original by its name just before the
    // exchange reaches the original's lease then, and the original is put back for it; one
    // that opens the new content meanwhile waits on the new one's lease, and keeps it.
    void PlaceTemp()
    {
        if (const int err = out_.Close())
            Fail(err, "rewrite file", place_.shown, WriteStep(err));
        const int dir = place_.dir;
        const char* temp = outName_.c_str();
        const char* name = place_.name.c_str();
        Fd fresh;
        if (lease_ == Lease::Held) {
            fresh = Fd(::openat(dir, temp, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            if (fresh.ok() && TakeReadLease(fresh.get()) != Lease::Held)
                fresh = Fd();
        }
        Placing();
        if (::renameat2(dir, temp, dir, name, RENAME_EXCHANGE) != 0) {
            if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
                Fail(errno, "rewrite file", place_.shown, FsStep::Folder, FsFault::System,
                    place_.Folder());
            // No exchange on this file system: a plain rename, after the checks.
            if (::renameat(dir, temp, dir, name) != 0)
                Fail(errno, "rewrite file", place_.shown, FsStep::Folder, FsFault::System,
                    place_.Folder());
            return;
        }
        struct stat displaced;
        if (::fstatat(dir, temp, &displaced, AT_SYMLINK_NOFOLLOW) != 0
            || displaced.st_ino != st_.st_ino || displaced.st_dev != st_.st_dev) {
            ExchangeBack(); // someone else's file took the name in the last moment
            HoldDisplaced(std::move(fresh), written_);
            ChangedDuringRun(place_.shown); // Abort removes the new content
        }
        if (fresh.ok()) {
            std::this_thread::sleep_for(kLateOpeners);
            if (LeaseBroken(original_.get(), F_RDLCK)) {
                if (!LeaseBroken(fresh.get(), F_RDLCK)) {
                    ExchangeBack();
                    HoldDisplaced(std::move(fresh), written_); // found in its moment
                    ChangedDuringRun(place_.shown);
                }
                // Both are wanted: the new content stays, and what the others append to the
                // original follows it.
                fresh = Fd();
                const off_t carried = CarryLateAppends(original_.get(), dir, name, st_.st_size);
                ::unlinkat(dir, temp, 0);
                HoldDisplaced(std::move(original_), carried);
                return;
            }
        }
        ::unlinkat(dir, temp, 0); // the original, now under the temporary name
        if (lease_ == Lease::Held)
            HoldDisplaced(std::move(original_), st_.st_size);
    }

    // Hands a file that lost the name (under its lease) to those held for late openers; the
    // turn is over.
    void HoldDisplaced(Fd file, off_t carried) const
    {
        if (!file.ok())
            return;
        ::flock(file.get(), LOCK_UN);
        Fd folder(::fcntl(place_.dir, F_DUPFD_CLOEXEC, 0));
        if (folder.ok())
            ReplacedOriginals::Get().Hold(
                std::move(file), std::move(folder), place_.name, carried, seams_);
    }

    // Puts the file the exchange took from the name back under it.
    void ExchangeBack()
    {
        if (::renameat2(
                place_.dir, outName_.c_str(), place_.dir, place_.name.c_str(), RENAME_EXCHANGE)
            != 0)
            throw FsError(errno,
                "cannot rewrite file " + place_.shown
                    + ": it was changed as it was replaced; what it held is kept as "
                    + JoinPath(place_.Folder(), BaseName(outName_)),
                FsFault::System, FsStep::Folder, place_.Folder());
        // So that the new content, now under the temporary name again, is what Abort removes.
    }

    // In place, the file is opened for writing only now, once the new content is whole in the
    // spool: the read lease goes, and a write lease (no other program may even read a file
    // half written) is taken where no one else has the file open.
    void ReplaceInPlace()
    {
        AwaitTurn(original_.get());
        const bool leased = lease_ == Lease::Held;
        if (leased) {
            if (LeaseBroken(original_.get(), F_RDLCK))
                ChangedDuringRun(place_.shown);
            // Our own opening for writing would break it; what happens meanwhile, the identity
            // shows.
            ::fcntl(original_.get(), F_SETLEASE, F_UNLCK);
        }
        Placing();
        struct stat st;
        Fd writer = OpenForReplace(place_, st, "rewrite file");
        if (st.st_ino != st_.st_ino || st.st_dev != st_.st_dev)
            ChangedDuringRun(place_.shown);
        // Closed, so that the write lease can be had; the turn goes on with the writer. Another
        // rewrite that takes it in between finds its lease broken by this opening, or (without
        // a lease) keeps the turn and this one gives up.
        original_ = Fd();
        if (!TakeTurn(writer.get()))
            Fail(EBUSY, "rewrite file", place_.shown, FsStep::File);
        lease_ = leased ? TakeWriteLease(writer.get()) : Lease::None;
        const int fd = writer.get();
        const int spool = out_.get();
        const int64_t size = written_;
        const ContentDigest hash = hasher_ ? hasher_->Digest() : ContentDigest {};
        const InPlaceRecord record {change_, place_, hash};
        WriteInPlace(
            Existing {fd, st_}, [this, fd] { CheckUnchanged(fd, F_WRLCK); },
            [spool, size](int to) { return CopyContent(spool, to, size, true); }, size,
            place_.shown, "rewrite file", change_.journal() ? &record : nullptr);
        // Writing cleared the set-ID bits unless we are the owner, who may put them back.
        ::fchmod(fd, st_.st_mode & 07777);
        change_.Done(fd, &hash);
        out_ = Fd();
    }

    Place place_;
    Fd original_; // open for reading (with the read lease) until the commit
    Lease lease_;
    struct stat st_;
    FileIdentity expected_;
    bool sparse_;
    const RealLayerSeams* seams_;
    RewriteWay way_ = RewriteWay::Rename;
    Fd out_;
    std::string outName_; // the temporary beside the file (by rename)
    std::string spoolFolder_; // in place: the private folder that holds the unnamed spool
    int64_t written_ = 0;
    bool done_ = false;
    JournaledChange change_; // the journal of the thread that opened the rewrite
    std::optional<ContentHasher> hasher_; // of the new bytes, for the journal
};

// Returns an empty string on failure and leaves errno as realpath set it, which OpenRewrite and
// LinkTargetInside report. Given a null buffer, realpath allocates the result, so it must be freed
// here.
std::string RealPath(const std::string& path)
{
    std::string resolved;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        resolved = real;
        std::free(real);
    }
    return resolved;
}

// Compares whole names: "/a/bc" begins with "/a/b", but its next character is 'c', not '/', so it
// is not below. The folder itself counts as below. "/" is a case of its own because it already
// ends in the slash looked for. Both paths must be resolved first.
bool IsBelow(const std::string& path, const std::string& folder)
{
    if (path.compare(0, folder.size(), folder) != 0)
        return false;
    return path.size() == folder.size() || folder == "/" || path[folder.size()] == '/';
}

// Whether `to` is `folder` or lies below it, links resolved (`to` itself need not exist yet).
bool IsSameOrBelow(const std::string& to, const std::string& folder)
{
    const std::string real = RealPath(folder);
    std::string target = RealPath(to);
    // realpath fails for a path that does not exist yet, so the parent is resolved and the new
    // name put after it.
    if (target.empty()) {
        target = RealPath(ParentFolder(to));
        if (target.empty())
            return false;
        target = JoinPath(target, BaseName(to));
    }
    // An empty real must be ruled out first: every path starts with the empty string, and an
    // absolute one has a '/' right there, so IsBelow would say yes.
    return !real.empty() && IsBelow(target, real);
}

// Gives the text of the link as it stands, not resolved. to is needed only for the error message.
std::string ReadLinkText(const Place& place, const std::string& to)
{
    std::string text(256, '\0');
    while (true) {
        const ssize_t n = ::readlinkat(place.dir, place.name.c_str(), text.data(), text.size());
        if (n < 0)
            Fail2(errno, "copy", place.shown, to, FsStep::File);
        // readlinkat cuts a long text without saying so, so only a result shorter than the buffer
        // is known to be whole. A text of exactly 256 bytes fills the first buffer and is read
        // again with 512.
        if (static_cast<size_t>(n) < text.size()) {
            text.resize(static_cast<size_t>(n));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

// Whether something is at the destination of a copy (its lstat in there); refuses it when
// it may not be replaced, or is a folder.
bool CheckDestination(const Place& from, const Place& to, bool overwrite, struct stat& there)
{
    if (::fstatat(to.dir, to.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!overwrite)
        Fail2(EEXIST, "copy", from.shown, to.shown, FsStep::File);
    if (S_ISDIR(there.st_mode))
        Fail2(EISDIR, "copy", from.shown, to.shown, FsStep::File, FsFault::InTheWay);
    return true;
}

// May the user change the entry at place (a file someone else may not lose to a rename)?
int MayReplace(const Place& place, const struct stat& st)
{
    // Returns 0 or the errno of the refusal. The test is needed because a rename asks only for
    // write permission on the folder and would replace a read-only file without complaint. A link
    // or other special entry is not tested.
    if (!S_ISREG(st.st_mode))
        return 0;
    // AT_EACCESS asks for the effective user, as opening the file would; plain access checks the
    // real one.
    if (::faccessat(place.dir, place.name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0)
        return 0;
    // A file that vanished since its stat has nothing left to protect.
    return errno == ENOENT ? 0 : errno;
}

// Moves a finished temporary file to its real name; removes it when that fails.
void PlaceNew(const Place& place, const std::string& temp, bool overwrite, std::string_view verb,
    const std::string& shown)
{
    const int err = overwrite
        ? (::renameat(place.dir, temp.c_str(), place.dir, place.name.c_str()) == 0 ? 0 : errno)
        : RenameNoReplace(place.dir, temp, place.dir, place.name);
    if (err) {
        ::unlinkat(place.dir, temp.c_str(), 0);
        Fail(err, verb, shown, err == EEXIST ? FsStep::File : FsStep::Folder, FsFault::System,
            place.Folder());
    }
}

// A new file written in pieces into a file without a name beside its name (a temporary name
// where the file system has no unnamed files), which takes the name on Commit; without Commit
// nothing is left. Unnamed while it is written, it never shows in the folder it may describe,
// and a kill leaves nothing behind.
class NewFileHandle final : public RewriteHandle {
public:
    NewFileHandle(Place place, bool overwrite)
        : place_(std::move(place))
        , overwrite_(overwrite)
    {
        struct stat st;
        const bool exists
            = ::fstatat(place_.dir, place_.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (exists && !overwrite)
            Fail(EEXIST, "create file", place_.shown, FsStep::File);
        if (exists && S_ISDIR(st.st_mode))
            NotRegular("write", place_.shown, st.st_mode);
        if (exists)
            if (const int denied = MayReplace(place_, st))
                Fail(denied, "write file", place_.shown, FsStep::File);
        fd_ = Fd(CreateUnnamedBeside(place_, 0666));
        unnamed_ = fd_.ok();
        if (!unnamed_)
            fd_ = Fd(CreateTempBeside(place_, 0666, temp_));
        if (!fd_.ok()) {
            const int err = errno;
            temp_.clear();
            Fail(err, "create file", place_.shown,
                WriteStep(err) == FsStep::Disk ? FsStep::Disk : FsStep::Folder, FsFault::System,
                place_.Folder());
        }
        // The file it replaces keeps its owner, group and permissions, as writing into it
        // would: a report the user made private stays private.
        if (exists && S_ISREG(st.st_mode)) {
            if (::fchown(fd_.get(), st.st_uid, st.st_gid) != 0)
                (void)!::fchown(fd_.get(), static_cast<uid_t>(-1), st.st_gid);
            ::fchmod(fd_.get(), st.st_mode & 0777);
        }
    }
    ~NewFileHandle() override { Abort(); }
    NewFileHandle(const NewFileHandle&) = delete;
    NewFileHandle& operator=(const NewFileHandle&) = delete;

    RewriteWay Way() const override { return RewriteWay::Rename; }

    std::optional<FileIdentity> Written() const override
    {
        struct stat st;
        if (temp_.empty() || ::fstat(fd_.get(), &st) != 0)
            return std::nullopt;
        EntryInfo info;
        FillFromStat(info, st);
        return IdentityOf(info);
    }

    void Write(std::string_view bytes) override
    {
        if (!Open())
            Fail(EBADF, "write file", place_.shown, FsStep::File);
        if (const int err = WriteAll(fd_.get(), bytes, written_)) {
            Abort();
            Fail(err, "write file", place_.shown, WriteStep(err));
        }
        written_ += static_cast<int64_t>(bytes.size());
    }

    void Commit() override
    {
        if (!Open())
            Fail(EBADF, "write file", place_.shown, FsStep::File);
        int err = ::fsync(fd_.get()) != 0 ? errno : 0;
        if (!err && unnamed_) {
            // A name only now: the entry's own when nothing may be replaced, else a temporary
            // one renamed over it.
            err = overwrite_ ? LinkUnnamedAsTemp(fd_.get(), place_, temp_)
                             : LinkUnnamed(fd_.get(), place_);
            unnamed_ = false;
            if (err)
                temp_.clear(); // no name was made
            if (!err && !overwrite_) {
                fd_.Close();
                return;
            }
            if (err == EEXIST && !overwrite_) {
                fd_.Close();
                Fail(EEXIST, "create file", place_.shown, FsStep::File);
            }
        }
        const int closeErr = fd_.Close();
        if (!err)
            err = closeErr;
        const std::string temp = std::move(temp_);
        temp_.clear();
        if (err) {
            if (!temp.empty())
                ::unlinkat(place_.dir, temp.c_str(), 0);
            Fail(err, "write file", place_.shown, WriteStep(err));
        }
        PlaceNew(place_, temp, overwrite_, "write file", place_.shown);
    }

    void Abort() noexcept override
    {
        if (!Open())
            return;
        fd_.Close();
        if (!temp_.empty())
            ::unlinkat(place_.dir, temp_.c_str(), 0);
        temp_.clear();
        unnamed_ = false;
    }

private:
    // Not yet committed or aborted.
    bool Open() const { return unnamed_ || !temp_.empty(); }

    Place place_;
    bool overwrite_;
    Fd fd_;
    bool unnamed_ = false; // written without a name
    std::string temp_; // the temporary name, while it has one
    int64_t written_ = 0;
};

} // namespace

class RealFileSystem final : public FileSystem {
public:
    explicit RealFileSystem(std::shared_ptr<const RealLayerSeams> seams)
        : seams_(std::move(seams))
    { }

    // Follows links, so a link to a regular file counts. Any failure gives false, a folder that
    // may not be searched as well as a missing file.
    bool FileExists(const std::string& path) override
    {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }

    bool FolderExists(const std::string& path) override
    {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    EntryInfo GetInfo(const std::string& path) override { return StatEntry(AT_FDCWD, path, path); }

    EntryInfo GetInfoAt(const TreePath& entry) override
    {
        const Place place = PlaceOf(entry);
        return StatEntry(place.dir, place.name, place.shown);
    }

    FolderListing ListFolder(const std::string& path, ListDetail detail) override
    {
        Fd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folder.ok())
            Fail(errno, "open folder", path, FsStep::Read, FsFault::System, path);
        return ListOpenFolder(folder.get(), path, detail);
    }

    FolderListing ListFolderAt(const TreePath& folder, ListDetail detail) override
    {
        const std::string shown = folder.Full();
        // Listed from a descriptor of its own, which is then kept for the entries inside (they
        // only ever use it as a folder to work in, never read it again).
        ListTicket ticket;
        Fd own = OpenFolderToList(folder, shown, ticket);
        FolderListing listing = ListOpenFolder(own.get(), shown, detail);
        KeepListedFolder(folder, ticket, std::move(own));
        return listing;
    }

    std::string ReadFile(const std::string& path) override
    {
        std::string bytes;
        // The handle is a temporary that lives to the end of this statement, so the file is open
        // while ReadRest runs and closed right after.
        ReadRest(*OpenRead(path), bytes);
        return bytes;
    }

    std::unique_ptr<ReadHandle> OpenRead(const std::string& path) override
    {
        return OpenReadOn(PlaceOf(path), true);
    }

    std::unique_ptr<ReadHandle> OpenReadAt(const TreePath& file, FinalLink link) override
    {
        return OpenReadOn(PlaceOf(file), link == FinalLink::Follow);
    }

    std::unique_ptr<ReadHandle> OpenListedAt(
        const TreePath& file, FinalLink link, int64_t size) override
    {
        Place place = PlaceOf(file);
        EntryInfo info;
        info.name = place.name;
        info.size = size;
        Fd fd = OpenToRead(place, link == FinalLink::Follow);
        return std::make_unique<RealReadHandle>(
            std::move(fd), std::move(info), std::move(place.shown));
    }

    void WriteFile(const std::string& path, std::string_view bytes, bool overwrite) override
    {
        NewFileHandle file(PlaceOf(path), overwrite);
        file.Write(bytes);
        file.Commit();
    }

    void WriteFileAt(const TreePath& file, std::string_view bytes, bool overwrite) override
    {
        NewFileHandle handle(PlaceOf(file), overwrite);
        handle.Write(bytes);
        handle.Commit();
    }

    std::unique_ptr<RewriteHandle> OpenWrite(const std::string& path, bool overwrite) override
    {
        return std::make_unique<NewFileHandle>(PlaceOf(path), overwrite);
    }

    void RewriteFile(const std::string& path, std::string_view bytes) override
    {
        // The identity is taken here, so changes from this moment on are noticed. GetInfo follows
        // a final link just as OpenRewrite does, so both speak of the same file. If Write or
        // Commit throws, destroying the handle removes the temporary.
        const EntryInfo info = GetInfo(path);
        auto rewrite = OpenRewrite(path, IdentityOf(info));
        rewrite->Write(bytes);
        rewrite->Commit();
    }

    std::unique_ptr<RewriteHandle> OpenRewrite(
        const std::string& path, const FileIdentity& expected) override
    {
        // Through a link, the file it names is rewritten and the link stays.
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0)
            Fail(errno, "rewrite file", path, FsStep::File);
        if (!S_ISLNK(st.st_mode))
            return StartRewrite(PlaceOf(path), expected);
        // Renaming a temporary over the link's own name would replace the link, so the target is
        // resolved and becomes the place to work at. Errors still show the path the caller gave.
        const std::string target = RealPath(path);
        if (target.empty())
            Fail(errno, "rewrite file", path, FsStep::File);
        Place place = PlaceOf(target);
        place.shown = path;
        return StartRewrite(std::move(place), expected);
    }

    std::unique_ptr<RewriteHandle> OpenRewriteAt(
        const TreePath& file, const FileIdentity& expected, ReadHandle* counted) override
    {
        return StartRewrite(PlaceOf(file), expected, dynamic_cast<RealReadHandle*>(counted));
    }

    void CheckRewriteAt(const TreePath& file, const ReadHandle* counted) override
    {
        const Place place = PlaceOf(file);
        constexpr const char* kVerb = "rewrite file";
        Fd opened;
        int fd = -1;
        if (const auto* read = dynamic_cast<const RealReadHandle*>(counted)) {
            CheckCountedName(place, *read, kVerb);
            fd = read->Descriptor();
        } else {
            struct stat st;
            opened = OpenForReplace(place, st, kVerb, Opened::ForReading);
            fd = opened.get();
        }
        const Lease lease = TakeReadLease(fd);
        if (lease == Lease::Held)
            ::fcntl(fd, F_SETLEASE, F_UNLCK);
        if (lease == Lease::Busy)
            Fail(EBUSY, kVerb, place.shown, FsStep::File);
    }

    void CopyFile(const std::string& from, const std::string& to, bool overwrite) override
    {
        Copy(PlaceOf(from), PlaceOf(to), overwrite);
    }

    void CopyFileAt(const TreePath& from, const TreePath& to, bool overwrite) override
    {
        Copy(PlaceOf(from), PlaceOf(to), overwrite);
    }

    void CopyFolder(const std::string& from, const std::string& to, bool overwrite) override
    {
        // Both ends as the last component below their parents: a link there is not followed.
        CopyFolderAt(TreePath {ParentFolder(from), std::string(BaseName(from))},
            TreePath {ParentFolder(to), std::string(BaseName(to))}, overwrite);
    }

    // The folder and everything below it, one level after another from an explicit stack of
    // the folders in hand (never a call a level: a tree thousands of folders deep must not run
    // out of stack). The parts go through the installed layer, so a layer set over this one sees
    // each file copied, each folder made and each listing.
    void CopyFolderAt(const TreePath& from, const TreePath& to, bool overwrite) override
    {
        const std::string shownFrom = from.Full();
        struct stat top;
        {
            const Place source = PlaceOf(from);
            if (::fstatat(source.dir, source.name.c_str(), &top, AT_SYMLINK_NOFOLLOW) != 0)
                Fail2(
                    errno, "copy", shownFrom, to.Full(), FsStep::Read, FsFault::System, shownFrom);
            if (S_ISLNK(top.st_mode)) {
                CopyLink(source, PlaceOf(to), overwrite);
                return;
            }
        }
        if (!S_ISDIR(top.st_mode))
            Fail2(ENOTDIR, "copy", shownFrom, to.Full(), FsStep::File);
        // A copy into itself would never end. A folder below cannot hold its own destination
        // when the whole does not, so this is checked once.
        if (IsSameOrBelow(to.Full(), shownFrom))
            Fail2(EINVAL, "copy", shownFrom, to.Full());
        // Every folder below is opened from the one above it, once, whatever the depth.
        std::optional<OpenFolders> ownFolders;
        std::optional<OpenFolders::Use> useOwn;
        unsigned worker = 0;
        if (!OpenFolders::Current(worker)) {
            ownFolders.emplace();
            useOwn.emplace(*ownFolders);
        }

        // A folder in hand: made (or found) on the other side, its files copied, its sub-folders
        // waiting; its own properties are given last, when everything below is there.
        struct Level {
            struct stat st;
            bool created = false;
            std::vector<std::string> folders; // its sub-folders still to copy, the last first
            size_t nameLength = 0; // of its own name in the two relative paths (0: the top)
        };
        FileSystem& fs = gFSO();
        TreePath source = from;
        TreePath target = to;
        std::vector<Level> levels;
        size_t descended = 0; // a name gone down into, whose level is not yet in hand
        const auto enter = [&](const struct stat& st, size_t nameLength) {
            Level& level = levels.emplace_back();
            level.st = st;
            level.nameLength = nameLength;
            descended = 0;
            level.created = MakeCopyFolder(fs, source, target);
            const FolderListing listing = fs.ListFolderAt(source, ListDetail::Kinds);
            for (const EntryInfo& file : listing.files)
                fs.CopyFileAt(source.Child(file.name), target.Child(file.name), overwrite);
            for (auto folder = listing.folders.rbegin(); folder != listing.folders.rend();
                 ++folder) {
                if (folder->isLink) // copied as a link, never entered
                    fs.CopyFolderAt(
                        source.Child(folder->name), target.Child(folder->name), overwrite);
                else
                    level.folders.push_back(folder->name);
            }
        };
        const auto down = [&](const std::string& name) {
            for (TreePath* path : {&source, &target}) {
                if (!path->relative.empty())
                    path->relative += '/';
                path->relative += name;
            }
        };
        const auto up = [&](size_t nameLength) {
            for (TreePath* path : {&source, &target}) {
                const size_t keep = path->relative.size() - nameLength;
                path->relative.resize(keep > 0 ? keep - 1 : 0);
            }
        };
        try {
            enter(top, 0);
            while (!levels.empty()) {
                Level& level = levels.back();
                if (level.folders.empty()) {
                    // Last, so that creating the entries does not move the folder's time again.
                    GiveFolderProperties(source, target, level.st);
                    const size_t nameLength = level.nameLength;
                    levels.pop_back();
                    if (!levels.empty())
                        up(nameLength);
                    continue;
                }
                const std::string name = std::move(level.folders.back());
                level.folders.pop_back();
                down(name);
                descended = name.size();
                struct stat st;
                const Place place = PlaceOf(source);
                if (::fstatat(place.dir, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                    Fail2(errno, "copy", place.shown, target.Full(), FsStep::Read, FsFault::System,
                        place.shown);
                if (S_ISLNK(st.st_mode)) { // swapped in meanwhile: copied as a link
                    CopyLink(place, PlaceOf(target), overwrite);
                    up(name.size());
                    descended = 0;
                    continue;
                }
                if (!S_ISDIR(st.st_mode))
                    Fail2(ENOTDIR, "copy", place.shown, target.Full(), FsStep::File);
                enter(st, name.size());
            }
        } catch (...) {
            // The folders this copy made and could not fill are not left behind empty, from the
            // deepest up.
            if (descended > 0)
                up(descended);
            for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
                if (level->created)
                    RemoveIfEmpty(target);
                if (level->nameLength > 0)
                    up(level->nameLength);
            }
            throw;
        }
    }

    void MoveFile(const std::string& from, const std::string& to) override
    {
        Move(PlaceOf(from), PlaceOf(to));
    }

    void MoveFileAt(const TreePath& from, const TreePath& to) override
    {
        Move(PlaceOf(from), PlaceOf(to));
    }

    void CreateFolder(const std::string& path) override { MakeFolder(PlaceOf(path)); }

    void CreateFolderAt(const TreePath& folder) override { MakeFolder(PlaceOf(folder)); }

    bool CopyFileAsNewAt(const TreePath& from, const TreePath& to) override
    {
        return CopyAsNew(PlaceOf(from), PlaceOf(to));
    }

    size_t MaxNameLength(const std::string& folder) override
    {
        const long most = ::pathconf(folder.c_str(), _PC_NAME_MAX);
        return most > 0 ? static_cast<size_t>(most) : 255;
    }

    // Resolves both the tree's root and the link, because the root may itself be reached through
    // links and the two would not compare otherwise. Gives nullopt when the target lies outside,
    // and an empty relative path when it is the root. A link that cannot be resolved throws.
    std::optional<TreePath> LinkTargetInside(const TreePath& link) override
    {
        const std::string shown = link.Full();
        const std::string root = RealPath(link.root);
        if (root.empty())
            Fail(errno, "open folder", link.root, FsStep::Folder);
        const std::string target = RealPath(shown);
        if (target.empty())
            Fail(errno, "follow the link", shown, FsStep::File);
        if (!IsBelow(target, root))
            return std::nullopt;
        // With a root resolved to "/mnt/t" and a target "/mnt/t/a/b" this leaves "/a/b", then
        // "a/b" without its slash. For the root "/" nothing is left to strip. The result is joined
        // to the root as the caller wrote it.
        std::string relative = target.substr(root.size());
        while (!relative.empty() && relative.front() == '/')
            relative.erase(0, 1);
        return TreePath {link.root, relative};
    }

private:
    // Makes the copy's folder, or finds one there; true when it was made. A link or anything
    // but a folder in its place is refused.
    static bool MakeCopyFolder(FileSystem& fs, const TreePath& source, const TreePath& target)
    {
        const Place place = PlaceOf(target);
        struct stat existing;
        if (::fstatat(place.dir, place.name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(existing.st_mode))
                Fail2(ELOOP, "copy", source.Full(), place.shown, FsStep::Folder,
                    FsFault::LinkRefused);
            if (!S_ISDIR(existing.st_mode))
                Fail2(
                    ENOTDIR, "copy", source.Full(), place.shown, FsStep::Folder, FsFault::InTheWay);
            return false;
        }
        try {
            fs.CreateFolderAt(target);
            return true;
        } catch (const FsError& e) {
            if (e.number() != EEXIST)
                throw;
            return false;
        }
    }

    // The copied folder gets the source folder's owner, group, mode, attributes and times.
    void GiveFolderProperties(const TreePath& source, const TreePath& target, const struct stat& st)
    {
        const std::shared_ptr<const Fd> folderFrom = FolderAt(source);
        const std::shared_ptr<const Fd> folderTo = FolderAt(target);
        int chmodError = 0;
        ApplyMetadata(folderTo->get(), Model {folderFrom->get(), st}, seams_.get(), chmodError);
        if (chmodError)
            Fail2(chmodError, "copy", source.Full(), target.Full(), FsStep::Folder);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::futimens(folderTo->get(), times) != 0)
            Fail2(errno, "copy", source.Full(), target.Full(), FsStep::Folder);
    }

    // Removes a folder that holds nothing (and forgets it as a kept one); anything else stays.
    static void RemoveIfEmpty(const TreePath& folder) noexcept
    {
        try {
            const Place place = PlaceOf(folder);
            if (::unlinkat(place.dir, place.name.c_str(), AT_REMOVEDIR) == 0)
                ForgetFolder(folder);
        } catch (const FsError&) {
            // The folder above is gone too: nothing is left to remove.
        }
    }

    // The file is opened for reading only (or the count's descriptor of it taken over, while
    // the name still gives its file), and its lease taken, before it is compared with what was
    // read: a write after the comparison breaks the lease.
    std::unique_ptr<RewriteHandle> StartRewrite(
        Place place, const FileIdentity& expected, RealReadHandle* counted = nullptr)
    {
        constexpr const char* kVerb = "rewrite file";
        struct stat st;
        Fd reader;
        if (counted) {
            CheckCountedName(place, *counted, kVerb);
            reader = counted->TakeDescriptor();
        } else {
            reader = OpenForReplace(place, st, kVerb, Opened::ForReading);
        }
        const Lease lease = TakeReadLease(reader.get());
        if (lease == Lease::Busy)
            Fail(EBUSY, "rewrite file", place.shown, FsStep::File);
        if (::fstat(reader.get(), &st) != 0)
            Fail(errno, "rewrite file", place.shown, FsStep::File);
        EntryInfo info;
        FillFromStat(info, st);
        if (!(IdentityOf(info) == expected))
            ChangedDuringRun(place.shown);
        return std::make_unique<RealRewrite>(
            std::move(place), std::move(reader), lease, st, expected, seams_.get());
    }

    void Copy(const Place& from, const Place& to, bool overwrite)
    {
        Fd in(::openat(from.dir, from.name.c_str(),
            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!in.ok()) {
            const int err = errno;
            if (NoFollowFault(err, from.dir, from.name) == FsFault::LinkRefused) {
                CopyLink(from, to, overwrite); // a link is copied as a link
                return;
            }
            Fail2(err, "copy", from.shown, to.shown, FsStep::Read, FsFault::System, from.shown);
        }
        const struct stat st = RegularSource(in.get(), from, to);

        struct stat there;
        const bool exists = CheckDestination(from, to, overwrite, there);
        if (exists && S_ISREG(there.st_mode) && there.st_ino == st.st_ino
            && there.st_dev == st.st_dev)
            return; // the same file under both names: nothing to copy

        const Model model {in.get(), st};
        Fd current;
        Existing existing;
        if (exists && S_ISREG(there.st_mode)) {
            try {
                current = OpenForReplace(to, existing.st, "copy to");
            } catch (const FsError& e) {
                throw FsError(e.number(),
                    "cannot copy " + from.shown + " to " + to.shown + ": " + Reason(e.number()),
                    e.fault(), e.step());
            }
            existing.fd = current.get();
        }
        // A file with other names (a hard-linked snapshot, say) is replaced under this name
        // only: written in place, the copy would change every other name too. Only a file with
        // one name keeps its owner by being written in place when a new file could not get it.
        const bool onlyName = existing.fd >= 0 && existing.st.st_nlink == 1;
        Prepared prepared
            = Prepare(to, onlyName ? &existing : nullptr, model, seams_.get(), "copy to");
        JournaledChange change;
        if (prepared.way == RewriteWay::InPlace) {
            ContentDigest hash {};
            if (change.journal()) {
                int hashErr = 0;
                hash = HashFile(in.get(), st.st_size, hashErr);
                if (hashErr)
                    Fail2(hashErr, "copy", from.shown, to.shown, FsStep::File);
            }
            const InPlaceRecord record {change, to, hash};
            WriteInPlace(
                existing, [] {},
                [&](int fd) { return CopyContent(in.get(), fd, st.st_size, true); }, st.st_size,
                to.shown, "copy to", change.journal() ? &record : nullptr);
            // The file keeps its owner; its mode and times follow the source where we may.
            ::fchmod(existing.fd, SafeMode(st, existing.st.st_uid, existing.st.st_gid));
            const struct timespec times[2] = {st.st_atim, st.st_mtim};
            ::futimens(existing.fd, times);
            change.Done(existing.fd, &hash);
            return;
        }
        FillCopy(in.get(), st, prepared, from, to, exists ? &there : nullptr, change);
        PlaceNew(to, prepared.tempName, overwrite, "copy to", to.shown);
        change.Done();
    }

    // The properties of the opened source of a copy, which must be a regular file.
    static struct stat RegularSource(int fd, const Place& from, const Place& to)
    {
        struct stat st;
        if (::fstat(fd, &st) != 0)
            Fail2(errno, "copy", from.shown, to.shown, FsStep::Read, FsFault::System, from.shown);
        if (!S_ISREG(st.st_mode))
            NotRegular("copy", from.shown + " to " + to.shown, st.st_mode);
        return st;
    }

    // Gives a prepared temporary the content and times of the open source, and tells the
    // journal what it will replace (replacing: the lstat of what is at `to`, or null). A copy
    // that replaces a file is flushed first, so a crash can never leave the good file that was
    // there empty; a copy under a new name risks nothing the user had (its source is
    // untouched), so it is not made to wait for the disk. On failure the temporary is removed.
    static void FillCopy(int in, const struct stat& st, Prepared& prepared, const Place& from,
        const Place& to, const struct stat* replacing, JournaledChange& change)
    {
        const int out = prepared.temp.get();
        int err = CopyContent(in, out, st.st_size, false);
        if (!err && ::ftruncate(out, st.st_size) != 0)
            err = errno;
        // Writing may have cleared set-ID bits that the temporary was given.
        struct stat made;
        if (!err && (st.st_mode & (S_ISUID | S_ISGID)) && ::fstat(out, &made) == 0
            && ::fchmod(out, SafeMode(st, made.st_uid, made.st_gid)) != 0)
            err = errno;
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (!err && ::futimens(out, times) != 0)
            err = errno;
        if (!err && replacing && ::fsync(out) != 0)
            err = errno;
        KillPoint("copy-filled"); // the temporary is whole; its step is not recorded yet
        if (!err && change.journal()) {
            const ContentDigest hash = HashFile(out, st.st_size, err);
            if (!err && ::fstat(out, &made) != 0)
                err = errno;
            if (!err)
                change.BeforeRename(to, replacing, made, hash);
        }
        // An unnamed temporary stays open until it is named; a named one is closed first, so
        // that a late write-back error is told before it takes the real name.
        if (!prepared.tempName.empty()) {
            const int closeErr = prepared.temp.Close();
            if (!err)
                err = closeErr;
        }
        if (err) {
            if (!prepared.tempName.empty())
                ::unlinkat(to.dir, prepared.tempName.c_str(), 0);
            Fail2(err, "copy", from.shown, to.shown, WriteStep(err));
        }
    }

    // Gives a filled temporary the entry's name: a named one by a rename (over what is there
    // with overwrite), an unnamed one by a link that never replaces anything.
    static void PlaceCopy(
        const Place& to, Prepared& prepared, bool overwrite, const std::string& from)
    {
        if (!prepared.tempName.empty())
            return PlaceNew(to, prepared.tempName, overwrite, "copy to", to.shown);
        int err = LinkUnnamed(prepared.temp.get(), to);
        const int closeErr = prepared.temp.Close();
        if (!err && closeErr) {
            ::unlinkat(to.dir, to.name.c_str(), 0);
            err = closeErr;
        }
        if (err)
            Fail2(err, "copy", from, to.shown, err == EEXIST ? FsStep::File : FsStep::Folder,
                FsFault::System, to.Folder());
    }

    bool CopyAsNew(const Place& from, const Place& to)
    {
        Fd in(::openat(from.dir, from.name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!in.ok()) {
            const int err = errno;
            struct stat link;
            if ((err == ENOENT || err == ELOOP)
                && ::fstatat(from.dir, from.name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISLNK(link.st_mode))
                Fail2(err, "copy", from.shown, to.shown, FsStep::Read, FsFault::DanglingLink,
                    from.shown);
            Fail2(err, "copy", from.shown, to.shown, FsStep::Read, FsFault::System, from.shown);
        }
        const struct stat st = RegularSource(in.get(), from, to);
        struct stat there;
        const bool exists = CheckDestination(from, to, true, there);
        if (exists)
            if (const int denied = MayReplace(to, there))
                Fail2(denied, "copy", from.shown, to.shown, FsStep::File);
        // A copy under a new name is made without a name and linked in: one entry made in the
        // folder, and nothing left under any name if the program is killed on the way.
        Prepared prepared
            = Prepare(to, nullptr, Model {in.get(), st}, seams_.get(), "copy to", !exists);
        JournaledChange change;
        FillCopy(in.get(), st, prepared, from, to, exists ? &there : nullptr, change);
        PlaceCopy(to, prepared, exists, from.shown);
        change.Done();
        return exists;
    }

    // Recreates a link as a link with the same text (never followed).
    void CopyLink(const Place& from, const Place& to, bool overwrite)
    {
        const std::string text = ReadLinkText(from, to.shown);
        struct stat there;
        const bool exists = CheckDestination(from, to, overwrite, there);
        if (exists)
            if (const int denied = MayReplace(to, there))
                Fail2(denied, "copy", from.shown, to.shown, FsStep::File);
        // Made under a temporary name and renamed, so what was there is replaced at once.
        std::string temp;
        {
            Fd reserve(CreateTempBeside(to, 0600, temp));
            if (!reserve.ok())
                Fail2(errno, "copy", from.shown, to.shown, FsStep::Folder, FsFault::System,
                    to.Folder());
        }
        ::unlinkat(to.dir, temp.c_str(), 0);
        if (::symlinkat(text.c_str(), to.dir, temp.c_str()) != 0)
            Fail2(
                errno, "copy", from.shown, to.shown, FsStep::Folder, FsFault::System, to.Folder());
        struct stat link;
        if (::fstatat(from.dir, from.name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0)
            ::fchownat(to.dir, temp.c_str(), link.st_uid, link.st_gid, AT_SYMLINK_NOFOLLOW);
        JournaledChange change;
        struct stat made;
        if (change.journal() && ::fstatat(to.dir, temp.c_str(), &made, AT_SYMLINK_NOFOLLOW) == 0)
            change.BeforeRename(to, exists ? &there : nullptr, made, HashBytes(text));
        PlaceNew(to, temp, overwrite, "copy to", to.shown);
        change.Done();
    }

    // Moves by rename alone and replaces nothing. A refusal for want of permission is put down to
    // the folder, because a rename changes the folders' entries and not the file.
    static void Move(const Place& from, const Place& to)
    {
        if (const int err = RenameNoReplace(from.dir, from.name, to.dir, to.name))
            Fail2(err, "move", from.shown, to.shown,
                err == EACCES || err == EPERM ? FsStep::Folder : FsStep::File, FsFault::System,
                from.Folder());
    }

    static void MakeFolder(const Place& place)
    {
        if (::mkdirat(place.dir, place.name.c_str(), 0777) != 0)
            Fail(errno, "create folder", place.shown, FsStep::Folder, FsFault::System,
                place.Folder());
        struct stat made;
        if (WriteJournal* journal = CurrentJournal();
            journal && ::fstatat(place.dir, place.name.c_str(), &made, AT_SYMLINK_NOFOLLOW) == 0)
            journal->CreatedFolder({place.dir, place.name, place.shown}, made);
    }

    // Lent out as a plain pointer. RealRewrite uses it only in its constructor and does not store
    // it.
    std::shared_ptr<const RealLayerSeams> seams_;
};

std::unique_ptr<FileSystem> MakeRealLayer(std::shared_ptr<const RealLayerSeams> seams)
{
    return std::make_unique<RealFileSystem>(std::move(seams));
}

} // namespace parvane::fs
