#include "history/HistoryRecovery.h"

#include "history/HistoryFiles.h"
#include "history/StepLog.h"
#include "rename/RenameRun.h"

#include <chrono>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace parvane {

namespace {

int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

class EntryRecovery {
public:
    EntryRecovery(History& history, const EntryRecord& entry, std::vector<std::string>& told)
        : history_(history)
        , entry_(entry)
        , roots_(history::SplitRoots(entry.roots))
        , told_(told)
    {
        keptDir_ = fs::Fd(
            ::open(history.EntryFolder(entry.id).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }

    void Run()
    {
        if (!Absolute()) {
            // Recorded by a version that kept the folders as typed: from here its paths may
            // name other files, and nothing is changed on a guess.
            told_.push_back("The run of history entry " + std::to_string(entry_.id) + " in "
                + entry_.folder
                + " was interrupted, but its folders were recorded relative to the folder it was "
                  "started in, so it cannot be finished or rolled back from here; the originals "
                  "it kept are in "
                + history_.EntryFolder(entry_.id) + ".");
            history_.Store().FinishEntry(entry_.id, "interrupted", NowMs(), KeepOnly({}, false));
            return;
        }
        TakeInLog();
        std::unordered_set<std::string> referenced = {".lock"};
        std::unordered_set<std::string> changed; // paths the entry changed, as things stand
        std::vector<StepRecord> steps = history_.Store().Steps(entry_.id);
        const std::vector<std::string> noted
            = keptDir_.ok() ? StepLog::NotedFolders(keptDir_.get()) : std::vector<std::string>();
        for (const std::string& removed : history::RemoveLeftovers(entry_.id, steps, roots_, noted))
            told_.push_back(removed);
        for (StepRecord& step : steps) {
            bool stays = true;
            if (step.state == StepState::Pending)
                stays = Pending(step);
            else if (step.state == StepState::Writing)
                stays = Writing(step);
            if (!stays)
                continue;
            if (!step.kept.empty())
                referenced.insert(step.kept);
            if (step.state == StepState::Done)
                changed.insert(step.path);
        }
        Renames();
        if (entry_.undoes != 0)
            MarkUndone(changed);
        const int64_t keptBytes = KeepOnly(referenced, true);
        // A plan whose folder could not be opened waits for the next start.
        if (retry_)
            return;
        // Kept even when nothing of it took place: its temporaries, left beside the files,
        // are proved leftovers by it.
        history_.Store().FinishEntry(entry_.id, "interrupted", NowMs(), keptBytes);
    }

private:
    // The steps the run logged and the database had not taken yet, taken in once: the log
    // goes as soon as the database has them (a kill before that takes them in again, and
    // takes nothing twice).
    void TakeInLog()
    {
        if (!keptDir_.ok())
            return;
        std::vector<StepRecord> logged = StepLog::Read(keptDir_.get());
        // A log is only ever its own entry's; a step of another id is not taken in.
        std::erase_if(logged, [this](const StepRecord& step) { return step.entry != entry_.id; });
        history_.Store().AddMissingSteps(logged);
        StepLog::RemoveSteps(keptDir_.get());
    }

    // Recorded just before a rename put the new file in place: done when the new file is
    // there, else the change never happened (false: the step is gone).
    bool Pending(StepRecord& step)
    {
        struct stat now;
        std::string changed;
        try {
            const fs::Place place = history::PlaceOfRecorded(step.path, roots_);
            changed = history::ChangedSince(place, step, now);
        } catch (const FsError& error) {
            changed = error.what();
        }
        if (changed.empty()) {
            step.state = StepState::Done;
            history_.Store().UpdateSteps({step});
            return true;
        }
        Drop(step);
        return false;
    }

    // Killed while the new content was written over the file: it is kept when whole, else the
    // original goes back (false: the step is gone).
    bool Writing(StepRecord& step)
    {
        try {
            const fs::Place place = history::PlaceOfRecorded(step.path, roots_);
            fs::Fd fd(::openat(place.dir, place.name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
            if (!fd.ok())
                throw FsError(errno, "cannot open " + step.path + ": " + fs::Reason(errno));
            struct stat now;
            int err = ::fstat(fd.get(), &now) == 0 ? 0 : errno;
            const ContentDigest hash
                = err ? ContentDigest {} : HashFile(fd.get(), now.st_size, err);
            if (!err && now.st_size == step.left.size && hash == step.hash) {
                EntryInfo info;
                fs::FillFromStat(info, now);
                step.left = IdentityOf(info);
                step.state = StepState::Done;
                history_.Store().UpdateSteps({step});
                return true;
            }
            fs::Fd kept(keptDir_.ok()
                    ? ::openat(keptDir_.get(), step.kept.c_str(), O_RDONLY | O_CLOEXEC)
                    : -1);
            if (!kept.ok())
                throw FsError(errno, "its original is no longer in the history");
            if (const int writeErr = history::WriteBackInPlace(kept.get(), fd.get(), step))
                throw FsError(writeErr, fs::Reason(writeErr));
            told_.push_back(
                "The rewrite of " + step.path + " was interrupted; the original was put back.");
            Drop(step);
            return false;
        } catch (const std::exception& error) {
            told_.push_back("The rewrite of " + step.path
                + " was interrupted, and its original could not be put back (" + error.what()
                + "); it is kept in " + history_.EntryFolder(entry_.id) + "/" + step.kept + ".");
            return true;
        }
    }

    void Drop(const StepRecord& step)
    {
        if (!step.kept.empty() && keptDir_.ok())
            ::unlinkat(keptDir_.get(), step.kept.c_str(), 0);
        history_.Store().RemoveStep(step.entry, step.seq);
    }

    // A plan of renames that did not end: each file is found by its inode under whatever name
    // the kill left it, and the plan is finished; the files the plan could not move (a clash,
    // a failure) and had hidden under a temporary name get their old names back. Every move is
    // marked as it now stands, and the user is told exactly what became of the plan.
    void Renames()
    {
        std::unordered_map<std::string, std::vector<RenameRecord>> byFolder;
        for (RenameRecord& r : history_.Store().Renames(entry_.id))
            if (r.state == 0)
                byFolder[r.folder].push_back(std::move(r));
        for (auto& [folder, rows] : byFolder) {
            std::unordered_map<ino_t, std::string> names;
            if (const int err = NamesByInode(folder, names)) {
                told_.push_back("The renaming in " + folder
                    + " was interrupted, and it cannot be finished: the folder cannot be opened ("
                    + fs::Reason(err) + ")"
                    + (err == ENOENT ? "." : "; it is tried again at the next start."));
                retry_ = retry_ || err != ENOENT;
                continue;
            }
            RenameList finish;
            for (const RenameRecord& r : rows) {
                const auto found = names.find(r.inode);
                if (r.inode != 0 && found != names.end() && found->second != r.to)
                    finish.push_back({found->second, r.to, true});
            }
            const JournalScope none(nullptr);
            std::string problem;
            if (!finish.empty()) {
                const RenameRunResult run = RenameFiles(folder, finish, false);
                if (!run.problems.empty())
                    problem = run.problems.front();
                for (const EntryResult& got : run.entries)
                    if (problem.empty() && !got.reason.empty())
                        problem = got.reason;
                names.clear();
                NamesByInode(folder, names);
            }
            // Where each file is now: at its new name (the move is done), hidden (it goes back
            // to its old name), else left where it is.
            RenameList back;
            size_t done = 0;
            size_t gone = 0;
            for (const RenameRecord& r : rows) {
                const auto found = names.find(r.inode);
                if (r.inode == 0 || found == names.end()) {
                    ++gone;
                } else if (found->second == r.to) {
                    ++done;
                    history_.Store().SetRenameState(entry_.id, r.seq, 1);
                } else if (found->second.starts_with(".parvane-rename-")) {
                    back.push_back({found->second, r.from, true});
                }
            }
            size_t hidden = 0;
            if (!back.empty()) {
                RenameFiles(folder, back, false);
                names.clear();
                NamesByInode(folder, names);
                for (const auto& [inode, name] : names)
                    hidden += name.starts_with(".parvane-rename-") ? 1 : 0;
            }
            const std::string why = problem.empty() ? std::string() : " (" + problem + ")";
            std::string text = "The renaming in " + folder + " was interrupted; ";
            if (done + gone == rows.size())
                text += "it has been finished.";
            else if (done == 0)
                text += "it could not be finished" + why + ", and the files have their old names.";
            else
                text += "it has been finished for " + std::to_string(done) + " of "
                    + std::to_string(rows.size() - gone) + " files; the others could not be renamed"
                    + why + " and have their old names.";
            if (hidden > 0)
                text += " " + std::to_string(hidden) + (hidden == 1 ? " file keeps" : " files keep")
                    + " a hidden name (.parvane-rename-...), since its old name is taken.";
            told_.push_back(text);
        }
    }

    static int NamesByInode(
        const std::string& folder, std::unordered_map<ino_t, std::string>& names)
    {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir)
            return errno;
        while (const dirent* de = ::readdir(dir))
            names.emplace(de->d_ino, de->d_name);
        ::closedir(dir);
        return 0;
    }

    // An undo that was interrupted: what it put back is marked undone in the entry it undid,
    // as the undo itself does after each file (its moves too, also those it made before the
    // kill but never marked there).
    void MarkUndone(const std::unordered_set<std::string>& changed)
    {
        std::vector<StepRecord> undone;
        for (StepRecord& step : history_.Store().Steps(entry_.undoes)) {
            if (step.state == StepState::Done && changed.count(step.path)) {
                step.state = StepState::Undone;
                undone.push_back(std::move(step));
            }
        }
        history_.Store().UpdateSteps(undone);
        std::vector<RenameRecord> moved;
        for (RenameRecord& r : history_.Store().Renames(entry_.id))
            if (r.state == 1)
                moved.push_back(std::move(r));
        for (const RenameRecord& r : history_.Store().Renames(entry_.undoes))
            for (const RenameRecord& back : moved)
                if (r.state == 1 && r.folder == back.folder && r.to == back.from
                    && r.from == back.to)
                    history_.Store().SetRenameState(r.entry, r.seq, 2);
        history_.Store().Recount(entry_.undoes);
    }

    // Whether every folder and path of the entry is absolute, as runs record them.
    bool Absolute() const
    {
        for (const std::string& root : roots_)
            if (!root.starts_with('/'))
                return false;
        return entry_.folder.empty() || entry_.folder.starts_with('/');
    }

    // Removes the files in the entry's folder that no step names (a copy cut short), when
    // `remove`; returns the bytes those that stay take.
    int64_t KeepOnly(const std::unordered_set<std::string>& referenced, bool remove)
    {
        if (!keptDir_.ok())
            return 0;
        const int fd = ::dup(keptDir_.get());
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return 0;
        }
        std::vector<std::string> extra;
        int64_t bytes = 0;
        while (const dirent* de = ::readdir(dir)) {
            const std::string name = de->d_name;
            if (name == "." || name == "..")
                continue;
            if (remove && !referenced.count(name)) {
                extra.push_back(name);
                continue;
            }
            struct stat st;
            if (::fstatat(::dirfd(dir), de->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISREG(st.st_mode) && name != ".lock")
                bytes += st.st_size;
        }
        for (const std::string& name : extra)
            ::unlinkat(::dirfd(dir), name.c_str(), 0);
        ::closedir(dir);
        return bytes;
    }

    History& history_;
    const EntryRecord& entry_;
    const std::vector<std::string> roots_;
    std::vector<std::string>& told_;
    fs::Fd keptDir_;
    bool retry_ = false; // the entry stays for the next start
};

} // namespace

LeftoverTest LeftoverTemporaries(History& history)
{
    if (!history.Available())
        return {};
    std::unordered_set<int64_t> abandoned;
    try {
        for (const char* state : {"interrupted", "running"})
            for (const int64_t id : history.Store().EntriesInState(state))
                if (!history.IsRunning(id))
                    abandoned.insert(id);
    } catch (const std::exception&) {
        return {}; // what cannot be read proves nothing
    }
    if (abandoned.empty())
        return {};
    // Shared: the comparison's options, which hold the test, are copied about.
    return [abandoned = std::make_shared<const std::unordered_set<int64_t>>(std::move(abandoned))](
               std::string_view name) {
        const int64_t owner = history::TempOwner(name);
        return owner != 0 && abandoned->contains(owner);
    };
}

namespace {

// The entry, when its run ended without ending it. Held while it is recovered; read again once
// held (another program starting at the same moment may have recovered it meanwhile).
void RecoverIfAbandoned(History& history, int64_t id, std::vector<std::string>& told)
{
    const std::optional<fs::Fd> held = history.TakeOver(id);
    if (!held)
        return;
    const std::optional<EntryRecord> entry = history.Store().Entry(id);
    if (entry && entry->state == "running")
        EntryRecovery(history, *entry, told).Run();
}

} // namespace

std::vector<std::string> RecoverEntry(History& history, int64_t id)
{
    std::vector<std::string> told;
    if (!history.Available())
        return told;
    try {
        RecoverIfAbandoned(history, id, told);
    } catch (const std::exception& error) {
        told.push_back("The history could not finish the interrupted run of entry "
            + std::to_string(id) + ": " + error.what());
    }
    return told;
}

std::vector<std::string> RecoverInterrupted(History& history)
{
    std::vector<std::string> told;
    if (!history.Available())
        return told;
    try {
        for (const int64_t id : history.Store().EntriesInState("running"))
            RecoverIfAbandoned(history, id, told);
    } catch (const std::exception& error) {
        told.push_back(
            std::string("The history could not be checked for interrupted runs: ") + error.what());
    }
    return told;
}

} // namespace parvane
