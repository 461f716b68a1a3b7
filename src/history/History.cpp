#include "history/History.h"

#include "common/Cores.h"
#include "common/FsPosix.h"
#include "common/Settings.h"
#include "history/HistoryFiles.h"
#include "history/RunJournal.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>
#include <unordered_set>

namespace parvane {

namespace {

int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string UserDataFolder()
{
    const QByteArray xdg = qgetenv("XDG_DATA_HOME");
    if (!xdg.isEmpty())
        return JoinPath(xdg.toStdString(), "Parvane");
    const QByteArray home = qgetenv("HOME");
    return JoinPath(home.toStdString(), ".local/share/Parvane");
}

// A folder of the user's own (made 0700 when missing); false when it is a link, not a folder
// or someone else's, so that nothing is kept where another user could reach it.
bool OwnFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

bool MakeFolders(const std::string& path)
{
    const std::string parent = fs::ParentFolder(path);
    if (!parent.empty() && parent != path && ::access(parent.c_str(), F_OK) != 0)
        MakeFolders(parent);
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// Removes the folder and the files in it. Dropping an entry frees the originals it kept, a file
// each (on a disk each costs what the rename that replaced it would have cost without a
// history): many are removed on several threads, at most four, since every unlink takes the
// folder's own lock and more threads only spin on it (10,000 files on ext4: 190 ms on one
// thread, 100 ms on four, 120 ms on fifteen).
void RemoveFolder(const std::string& path)
{
    const fs::Fd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    std::vector<std::string> names;
    if (dir.ok()) {
        if (DIR* listing = ::fdopendir(::dup(dir.get()))) {
            while (const dirent* de = ::readdir(listing)) {
                const std::string_view name = de->d_name;
                if (name != "." && name != "..")
                    names.emplace_back(name);
            }
            ::closedir(listing);
        }
    }
    constexpr size_t kChunk = 256;
    const size_t chunks = (names.size() + kChunk - 1) / kChunk;
    std::atomic<size_t> next {0};
    const auto work = [&] {
        for (size_t c = next++; c < chunks; c = next++)
            for (size_t i = c * kChunk; i < std::min(names.size(), (c + 1) * kChunk); ++i)
                ::unlinkat(dir.get(), names[i].c_str(), 0);
    };
    {
        std::vector<std::jthread> helpers;
        constexpr size_t kMostThreads = 4;
        for (size_t t = 1; t < std::min({size_t {UsableCores()}, kMostThreads, chunks}); ++t)
            helpers.emplace_back(work);
        work();
    }
    ::rmdir(path.c_str());
}

} // namespace

HistoryLimits HistoryLimits::FromSettings()
{
    HistoryLimits limits;
    bool ok = false;
    const qint64 mb = ReadSetting("History", "SpaceMB", "2048").trimmed().toLongLong(&ok);
    if (ok && mb >= 0)
        limits.spaceBytes = mb << 20;
    const int days = ReadSetting("History", "Days", "30").trimmed().toInt(&ok);
    if (ok && days > 0)
        limits.days = days;
    return limits;
}

void HistoryLimits::Save() const
{
    WriteSetting("History", "SpaceMB", QString::number(spaceBytes >> 20));
    WriteSetting("History", "Days", QString::number(days));
}

std::string SizeText(int64_t bytes)
{
    if (bytes < 1024)
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1024;
    int unit = 0;
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, value < 10 ? "%.1f %s" : "%.0f %s", value, kUnits[unit]);
    return text;
}

std::string ShortfallQuestion(const RoomShortfall& shortfall)
{
    return "This run cannot be undone in full: " + std::to_string(shortfall.files)
        + (shortfall.files == 1 ? " file (" : " files (") + SizeText(shortfall.bytes)
        + ") cannot be kept. Go on?";
}

History& History::Mine()
{
    static History history(UserDataFolder());
    return history;
}

bool History::MineExists()
{
    struct stat st;
    return ::stat(JoinPath(UserDataFolder(), "history.db").c_str(), &st) == 0;
}

History::History(std::string folder, std::optional<HistoryLimits> limits)
    : folder_(std::move(folder))
    , limits_(limits)
{
    MakeFolders(fs::ParentFolder(folder_));
    const std::string db = JoinPath(folder_, "history.db");
    reportMark_ = db + ".reported";
    if (!OwnFolder(folder_) || !OwnFolder(JoinPath(folder_, "history"))) {
        store_ = nullptr;
        return;
    }
    store_ = std::make_unique<HistoryStore>(db);
}

History::~History() = default;

std::string History::UnavailableText() const
{
    const std::string db = JoinPath(folder_, "history.db");
    if (!store_)
        return "The history folder " + folder_
            + " cannot be used (it must be a folder of your own), so nothing can be undone.";
    switch (store_->State()) {
    case StoreState::Ready:
        return {};
    case StoreState::Damaged:
        return "The history " + db + " is damaged (" + store_->Problem()
            + "). It is left as it is; the tools go on without a history, so nothing can be "
              "undone.";
    case StoreState::Newer:
        return "The history " + db
            + " was written by a newer version of Parvane. It is left as it is; the tools go on "
              "without a history, so nothing can be undone.";
    case StoreState::CannotOpen:
        break;
    }
    return "The history " + db + " cannot be opened (" + store_->Problem()
        + "); the tools go on without a history, so nothing can be undone.";
}

bool History::FirstToTell()
{
    // The mark holds the size and time of the file as it was when told.
    struct stat st;
    std::string now = "absent";
    if (::stat(JoinPath(folder_, "history.db").c_str(), &st) == 0)
        now = std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec);
    std::string told;
    if (FILE* f = std::fopen(reportMark_.c_str(), "r")) {
        char line[128] = {};
        if (std::fgets(line, sizeof line, f))
            told = line;
        std::fclose(f);
    }
    if (told == now)
        return false;
    if (FILE* f = std::fopen(reportMark_.c_str(), "w")) {
        std::fputs(now.c_str(), f);
        std::fclose(f);
    }
    return true;
}

std::string History::EntryFolder(int64_t id) const
{
    return JoinPath(JoinPath(folder_, "history"), std::to_string(id));
}

std::unique_ptr<RunJournal> History::BeginRun(const RunStart& start)
{
    if (!Available())
        return nullptr;
    EntryRecord entry;
    entry.startedMs = NowMs();
    entry.tool = start.tool;
    // Absolute, so that undo and the recovery of a killed run work from any working folder.
    const std::string cwd = history::WorkingFolder();
    entry.folder = history::AbsolutePath(start.folder, cwd);
    for (const std::string& root : start.roots)
        entry.roots += (entry.roots.empty() ? "" : "\n") + history::AbsolutePath(root, cwd);
    entry.options = start.options;
    entry.undoes = start.undoes;
    entry.state = "running";
    try {
        fs::Fd dir;
        fs::Fd lock;
        // The entry's folder and lock are made before the entry can be seen, so that no other
        // process takes it for the entry of a run that was killed.
        const int64_t id = store_->BeginEntry(entry, [&](int64_t newId) {
            const std::string folder = EntryFolder(newId);
            if (::mkdir(folder.c_str(), 0700) != 0) {
                if (errno != EEXIST)
                    throw std::runtime_error("cannot make " + folder);
                // Ids are never given twice by one database: what is there was left by another
                // one (the database was removed), and belongs to no entry.
                RemoveFolder(folder);
                if (::mkdir(folder.c_str(), 0700) != 0)
                    throw std::runtime_error("cannot make " + folder);
            }
            dir = fs::Fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            lock = fs::Fd(
                ::openat(dir.get(), ".lock", O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
            if (!dir.ok() || !lock.ok() || ::flock(lock.get(), LOCK_EX) != 0)
                throw std::runtime_error("cannot use " + folder);
        });
        return std::make_unique<RunJournal>(*this, id, std::move(dir), std::move(lock));
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool History::IsRunning(int64_t id) const
{
    return !TakeOver(id).has_value();
}

namespace {

// The entry's lock file opened (made, with O_CREAT) and locked: an invalid descriptor when it
// cannot be opened, nothing while another holds the lock.
std::optional<fs::Fd> LockEntry(const std::string& folder, int create)
{
    const std::string lock = JoinPath(folder, ".lock");
    fs::Fd fd(::open(lock.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | create, 0600));
    if (!fd.ok() || ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK)
        return fd;
    return std::nullopt;
}

} // namespace

std::optional<fs::Fd> History::TakeOver(int64_t id) const
{
    return LockEntry(EntryFolder(id), 0);
}

std::optional<fs::Fd> History::HoldForUndo(int64_t id) const
{
    return LockEntry(EntryFolder(id), O_CREAT);
}

namespace {

struct FileKeyHash {
    size_t operator()(const std::pair<dev_t, ino_t>& key) const
    {
        return std::hash<uint64_t>()(key.second * 0x9E3779B97F4A7C15ull ^ key.first);
    }
};

// What the room check needs of a file about to be replaced: its size, and whether keeping it
// takes a copy (another disk, or several names: written in place). size -1: not a file.
struct ToKeep {
    int64_t size = -1;
    bool copied = false;
    dev_t device = 0;
    ino_t inode = 0; // only for a file with several names
};

// Looks at paths[from, to), each from its folder, opened once for a run of names in it (and
// tried once: a folder that is not there yet holds none of them).
void LookAt(const std::vector<std::string>& paths, size_t from, size_t to, dev_t home,
    std::vector<ToKeep>& seen)
{
    std::string_view folder;
    fs::Fd dir;
    for (size_t i = from; i < to; ++i) {
        const std::string& path = paths[i];
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            continue;
        const std::string_view parent(path.data(), slash == 0 ? 1 : slash);
        if (parent != folder) {
            folder = parent;
            dir = fs::Fd(::open(std::string(parent).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        }
        struct stat st;
        if (dir.ok()
            && ::fstatat(dir.get(), path.c_str() + slash + 1, &st, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(st.st_mode))
            seen[i] = {st.st_size, st.st_dev != home || st.st_nlink > 1, st.st_dev,
                st.st_nlink > 1 ? st.st_ino : 0};
    }
}

} // namespace

RoomShortfall History::CheckRoom(const std::vector<std::string>& paths, unsigned threads) const
{
    RoomShortfall shortfall;
    if (!Available())
        return shortfall;
    const std::string kept = JoinPath(folder_, "history");
    struct stat home;
    if (::stat(kept.c_str(), &home) != 0)
        return shortfall;
    struct statvfs vfs;
    int64_t freeBytes = ::statvfs(kept.c_str(), &vfs) == 0
        ? static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize)
        : INT64_MAX;
    // A stat a file, spread over the threads: a run lists a great many.
    std::vector<ToKeep> seen(paths.size());
    constexpr size_t kChunk = 2048;
    const size_t chunks = (paths.size() + kChunk - 1) / kChunk;
    {
        std::atomic<size_t> next {0};
        const auto work = [&] {
            for (size_t c = next++; c < chunks; c = next++)
                LookAt(
                    paths, c * kChunk, std::min(paths.size(), (c + 1) * kChunk), home.st_dev, seen);
        };
        std::vector<std::jthread> helpers;
        for (unsigned t = 1; t < std::min<size_t>(std::max(threads, 1u), chunks); ++t)
            helpers.emplace_back(work);
        work();
    }
    // In the run's order: the files that fit are kept, those after the space is used are not.
    const int64_t space = Limits().spaceBytes;
    int64_t used = 0;
    // A file with several names among them is rewritten, and kept, once.
    std::unordered_set<std::pair<dev_t, ino_t>, FileKeyHash> counted;
    for (const ToKeep& file : seen) {
        if (file.size < 0)
            continue;
        if (file.inode != 0 && !counted.insert({file.device, file.inode}).second)
            continue;
        if (used + file.size > space || (file.copied && file.size > freeBytes)) {
            ++shortfall.files;
            shortfall.bytes += file.size;
            continue;
        }
        used += file.size;
        if (file.copied)
            freeBytes -= file.size;
    }
    return shortfall;
}

void History::Prune(int64_t justEnded)
{
    if (!Available())
        return;
    try {
        const std::vector<HistoryStore::Held> held = store_->Finished();
        const HistoryLimits limits = Limits();
        const int64_t oldest = NowMs() - int64_t {limits.days} * 24 * 3600 * 1000;
        int64_t total = 0;
        for (const HistoryStore::Held& h : held)
            total += h.keptBytes;
        for (const HistoryStore::Held& h : held) { // the first ended first
            const bool tooOld = h.startedMs < oldest;
            if (!tooOld && (total <= limits.spaceBytes || h.id == justEnded))
                continue;
            store_->RemoveEntry(h.id);
            RemoveFolder(EntryFolder(h.id));
            total -= h.keptBytes;
        }
    } catch (const std::exception&) {
        // A failing database is told by the next run that needs it.
    }
}

int History::Watch(std::function<void()> changed)
{
    std::lock_guard lock(watchMutex_);
    watchers_.emplace_back(nextWatch_, std::move(changed));
    return nextWatch_++;
}

void History::Unwatch(int token)
{
    std::lock_guard lock(watchMutex_);
    std::erase_if(watchers_, [token](const auto& watcher) { return watcher.first == token; });
}

void History::RunEnded()
{
    std::lock_guard lock(watchMutex_);
    for (const auto& [token, changed] : watchers_)
        changed();
}

} // namespace parvane
