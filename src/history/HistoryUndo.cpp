#include "history/HistoryUndo.h"

#include "common/FsReplace.h"
#include "common/KillPoint.h"
#include "history/HistoryFiles.h"
#include "history/HistoryRecovery.h"
#include "history/RunJournal.h"
#include "rename/RenameRun.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace parvane {

using history::ChangedSince;
using history::FindAsLeft;
using history::HashEntry;
using history::PlaceOfRecorded;

namespace {

struct Timespecs {
    struct timespec times[2];
    explicit Timespecs(const StepRecord& step)
    {
        times[0]
            = {static_cast<time_t>(step.accessedNs / 1000000000), step.accessedNs % 1000000000};
        times[1]
            = {static_cast<time_t>(step.modifiedNs / 1000000000), step.modifiedNs % 1000000000};
    }
};

// One entry's undo: the checks, and (unless previewing) the changes through the undo's own
// journal.
class EntryUndo {
public:
    EntryUndo(History& history, const EntryRecord& entry, RunJournal* journal, UndoResult& result)
        : history_(history)
        , entry_(entry)
        , roots_(history::SplitRoots(entry.roots))
        , journal_(journal)
        , result_(result)
        , keptFolder_(history.EntryFolder(entry.id))
    {
        keptDir_ = fs::Fd(::open(keptFolder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }

    // Returns false when the stop token ended it.
    bool Run(const RunHooks& hooks)
    {
        // The temporaries it makes carry the undo's tag, so that a kill leaves none for good.
        const JournalScope scope(journal_);
        std::vector<StepRecord> steps = history_.Store().Steps(entry_.id);
        // An interrupted run may have left temporaries beside its files (a recovery of an
        // older version did not remove them).
        if (journal_ && entry_.state == "interrupted")
            for (std::string& removed : history::RemoveLeftovers(entry_.id, steps, roots_))
                result_.notices.push_back(std::move(removed));
        std::reverse(steps.begin(), steps.end()); // the last change first: files before folders
        const std::vector<RenameRecord> renames = history_.Store().Renames(entry_.id);
        for (const StepRecord& step : steps)
            if (step.state == StepState::Done && !IsFolder(step.kind))
                ++result_.toDo;
        for (const RenameRecord& r : renames)
            result_.toDo += r.state == 1 ? 1 : 0;
        for (const StepRecord& step : steps)
            if (step.kind == StepKind::FolderCreated && step.state == StepState::Done)
                made_.emplace(step.path, step.left.inode);
        const struct ModesBack {
            EntryUndo& undo;
            ~ModesBack() { undo.GiveModesBack(); }
        } modesBack {*this};
        for (StepRecord& step : steps) {
            if (step.state == StepState::Undone && !journal_) {
                // Still the entry's files: a look at an undone entry lists them all.
                result_.files.push_back({step.path, false, {}, kPutBackAlready});
                continue;
            }
            if (step.state != StepState::Done)
                continue;
            if (hooks.StopRequested())
                return false;
            hooks.Report(step.path);
            UndoFile file {step.path, false, {}, {}};
            file.reason = UndoStep(step, file);
            file.putBack = file.reason.empty();
            if (!file.putBack)
                file.reason += WhereTheOriginalIs(step);
            if (file.putBack && journal_) {
                // A kill here is made good by the next start, which marks what the undo's own
                // entry shows put back.
                KillPoint("undo-put-back");
                step.state = StepState::Undone;
                history_.Store().UpdateSteps({step});
            }
            Count(std::move(file), step.kind);
        }
        return UndoRenames(renames, hooks);
    }

private:
    static constexpr const char* kPutBackAlready = "it was put back already";

    static bool IsFolder(StepKind kind)
    {
        return kind == StepKind::FolderCreated || kind == StepKind::FolderRemoved;
    }

    void Count(UndoFile file, StepKind kind)
    {
        if (!IsFolder(kind) || !file.putBack) {
            (file.putBack ? result_.putBack : result_.left) += 1;
        }
        result_.files.push_back(std::move(file));
    }

    bool Kept(const StepRecord& step, struct stat& kept)
    {
        return !step.kept.empty() && keptDir_.ok()
            && ::fstatat(keptDir_.get(), step.kept.c_str(), &kept, AT_SYMLINK_NOFOLLOW) == 0;
    }

    std::string UndoStep(const StepRecord& step, UndoFile& file)
    {
        try {
            switch (step.kind) {
            case StepKind::Replaced:
                file.action = "put back";
                return PutBack(step);
            case StepKind::Created:
                file.action = "remove";
                return Remove(step);
            case StepKind::Removed:
                file.action = "put back";
                return Restore(step);
            case StepKind::FolderCreated:
                file.action = "remove the folder";
                return RemoveFolder(step);
            case StepKind::FolderRemoved:
                file.action = "make the folder again";
                return MakeFolder(step);
            }
        } catch (const FsError& error) {
            if (error.fault() == FsFault::Changed)
                return history::kChangedAfterRun;
            // The file's folder is gone (moved away, removed), and the file with it.
            return error.number() == ENOENT ? "it is gone" : FsCause(error);
        }
        return "unknown step";
    }

    // What an exchange that put a file in place came to, in the words of a row.
    std::string ExchangeOutcome(fs::Exchanged exchanged, int err, const std::string& displaced)
    {
        switch (exchanged) {
        case fs::Exchanged::Done:
            return {};
        case fs::Exchanged::Changed:
            return history::kChangedAfterRun;
        case fs::Exchanged::Failed:
            return "it could not be put back: " + fs::Reason(err);
        case fs::Exchanged::Stuck:
            break;
        }
        return std::string(history::kChangedAfterRun)
            + ", and that file could not be given its name " + "again (" + fs::Reason(err)
            + "); it is kept as " + displaced;
    }

    // Every put-back is conditional on the file it displaces: another run (or program) that
    // changes the file after it was found here keeps its change, and the file is left.
    std::string PutBack(const StepRecord& step)
    {
        const fs::Place place = PlaceOfRecorded(step.path, roots_);
        struct stat kept;
        if (!journal_) {
            struct stat now;
            if (std::string changed = ChangedSince(place, step, now); !changed.empty())
                return changed;
            return Kept(step, kept) ? std::string() : NotKeptReason(step);
        }
        struct stat named;
        if (::fstatat(place.dir, place.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? "it is gone" : "it cannot be read: " + fs::Reason(errno);
        // Its other names must see the old bytes again: written over in place.
        const bool renamed = named.st_nlink == 1 || S_ISLNK(named.st_mode);
        history::FoundFile found;
        if (std::string changed
            = FindAsLeft(place, step, renamed ? history::Hold::Read : history::Hold::Write, found);
            !changed.empty())
            return changed;
        if (!Kept(step, kept))
            return NotKeptReason(step);
        int err = 0;
        const ContentDigest keptHash = HashEntry(keptDir_.get(), step.kept, kept, err);
        if (err)
            return "its original cannot be read: " + fs::Reason(err);
        if (!renamed)
            return WriteBack(place, step, kept, keptHash, found);
        const auto unchanged = [&found] { return found.Unchanged(); };
        // The very file that was there, where it can simply take its name back.
        if (step.keptHow == "link") {
            KillPoint("undo-checked");
            fs::JournaledChange change(journal_);
            change.BeforeRename(place, &found.st, kept, keptHash);
            const fs::Exchanged exchanged = fs::ExchangeChecked(
                keptDir_.get(), step.kept, place.dir, place.name, found.st, unchanged, err);
            if (exchanged != fs::Exchanged::Done)
                return ExchangeOutcome(exchanged, err, JoinPath(keptFolder_, step.kept));
            ::unlinkat(
                keptDir_.get(), step.kept.c_str(), 0); // what the run left; the undo keeps it
            change.Done();
            return {};
        }
        fs::Fd in(::openat(keptDir_.get(), step.kept.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!in.ok())
            return "its original cannot be read: " + fs::Reason(errno);
        // A copy: made beside the file with everything the original had, and put in its place.
        std::string temp;
        fs::Fd out(fs::CreateTempBeside(place, 0600, temp));
        if (!out.ok())
            return "it could not be put back: " + fs::Reason(errno);
        err = fs::CopyContent(in.get(), out.get(), kept.st_size, false);
        if (!err && ::ftruncate(out.get(), kept.st_size) != 0)
            err = errno;
        int chmodError = 0;
        if (!err) {
            fs::ApplyMetadata(out.get(), fs::Model {in.get(), kept}, nullptr, chmodError);
            ::fchown(out.get(), step.owner, step.group);
            ::fchmod(out.get(), step.mode & 07777);
            ::futimens(out.get(), Timespecs(step).times);
            if (::fsync(out.get()) != 0)
                err = errno;
        }
        struct stat made;
        if (!err && ::fstat(out.get(), &made) != 0)
            err = errno;
        if (err) {
            ::unlinkat(place.dir, temp.c_str(), 0);
            return "it could not be put back: " + fs::Reason(err);
        }
        if (made.st_uid != step.owner || made.st_gid != step.group || chmodError) {
            // A copy could not get the owner and group it had: written over in place.
            ::unlinkat(place.dir, temp.c_str(), 0);
            found = history::FoundFile();
            if (std::string changed = FindAsLeft(place, step, history::Hold::Write, found);
                !changed.empty())
                return changed;
            return WriteBack(place, step, kept, keptHash, found);
        }
        KillPoint("undo-checked");
        fs::JournaledChange change(journal_);
        change.BeforeRename(place, &found.st, made, keptHash);
        const fs::Exchanged exchanged
            = fs::ExchangeChecked(place.dir, temp, place.dir, place.name, found.st, unchanged, err);
        if (exchanged == fs::Exchanged::Stuck)
            return ExchangeOutcome(exchanged, err, JoinPath(place.Folder(), temp));
        ::unlinkat(
            place.dir, temp.c_str(), 0); // what the run left (the undo keeps it), or the copy
        if (exchanged != fs::Exchanged::Done)
            return ExchangeOutcome(exchanged, err, {});
        change.Done();
        return {};
    }

    // A file left as it is whose original the history keeps: where the user can take it by
    // hand (nothing else names it, and it goes once the entry is pruned).
    std::string WhereTheOriginalIs(const StepRecord& step)
    {
        struct stat kept;
        if ((step.kind != StepKind::Replaced && step.kind != StepKind::Removed)
            || !Kept(step, kept))
            return {};
        return "; its original is kept as " + JoinPath(keptFolder_, step.kept);
    }

    static std::string NotKeptReason(const StepRecord& step)
    {
        return step.notKept.empty() ? "its original is no longer in the history"
                                    : "its original was not kept: " + step.notKept;
    }

    // The kept bytes written over the file in place (found held open for writing, under a
    // write lease where it could have one), then its mode and times.
    std::string WriteBack(const fs::Place& place, const StepRecord& step, const struct stat& kept,
        const ContentDigest& keptHash, history::FoundFile& found)
    {
        fs::Fd in(::openat(keptDir_.get(), step.kept.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!in.ok())
            return "its original cannot be read: " + fs::Reason(errno);
        KillPoint("undo-checked");
        const int fd = found.fd.get();
        fs::JournaledChange change(journal_);
        const fs::InPlaceRecord record {change, place, keptHash};
        fs::WriteInPlace(
            fs::Existing {fd, found.st},
            [&] {
                if (!found.StillAt(place))
                    throw FsError(EAGAIN, history::kChangedAfterRun, FsFault::Changed);
            },
            [&](int to) { return fs::CopyContent(in.get(), to, kept.st_size, true); }, kept.st_size,
            place.shown, "put back", &record);
        ::fchmod(fd, step.mode & 07777);
        ::futimens(fd, Timespecs(step).times);
        change.Done(fd, &keptHash);
        return {};
    }

    // A folder the run made that its owner may not write (a read-only folder copied as it was
    // in the source): what the run put in it can only go once it may be written, for a while.
    void LetMadeFolderBeWritten(const fs::Place& place)
    {
        if (!journal_ || place.dir == AT_FDCWD)
            return;
        const auto made = made_.find(place.Folder());
        struct stat st;
        if (made == made_.end() || ::fstat(place.dir, &st) != 0 || st.st_ino != made->second
            || st.st_uid != ::geteuid() || (st.st_mode & S_IWUSR) != 0)
            return;
        fs::Fd folder(::fcntl(place.dir, F_DUPFD_CLOEXEC, 0));
        if (folder.ok() && ::fchmod(folder.get(), (st.st_mode & 07777) | S_IWUSR) == 0)
            madeWritable_.emplace_back(std::move(folder), st.st_mode & 07777);
    }

    // The folders made writable for the undo get their modes back (those removed meanwhile
    // are gone, and their descriptors take the mode harmlessly).
    void GiveModesBack()
    {
        for (auto& [folder, mode] : madeWritable_)
            ::fchmod(folder.get(), mode);
        madeWritable_.clear();
    }

    std::string Remove(const StepRecord& step)
    {
        const fs::Place place = PlaceOfRecorded(step.path, roots_);
        LetMadeFolderBeWritten(place);
        history::FoundFile found;
        if (std::string changed
            = FindAsLeft(place, step, journal_ ? history::Hold::Read : history::Hold::None, found);
            !changed.empty())
            return changed == "it is gone" ? std::string() : changed;
        if (!journal_)
            return {};
        // Moved aside under a hidden name first, so that only the file found here goes.
        std::string aside;
        fs::Fd placeholder(fs::CreateTempBeside(place, 0600, aside));
        if (!placeholder.ok())
            return "it could not be removed: " + fs::Reason(errno);
        placeholder = fs::Fd();
        KillPoint("undo-checked");
        const WriteJournal::Step keptStep
            = journal_->BeforeRemove({place.dir, place.name, place.shown}, found.st);
        if (::renameat(place.dir, place.name.c_str(), place.dir, aside.c_str()) != 0) {
            const int err = errno;
            ::unlinkat(place.dir, aside.c_str(), 0);
            journal_->NotDone(keptStep);
            return "it could not be removed: " + fs::Reason(err);
        }
        struct stat moved;
        if (::fstatat(place.dir, aside.c_str(), &moved, AT_SYMLINK_NOFOLLOW) != 0
            || moved.st_ino != found.st.st_ino || moved.st_dev != found.st.st_dev
            || !found.Unchanged()) {
            journal_->NotDone(keptStep);
            if (const int err = fs::RenameNoReplace(place.dir, aside, place.dir, place.name))
                return ExchangeOutcome(fs::Exchanged::Stuck, err, JoinPath(place.Folder(), aside));
            return history::kChangedAfterRun;
        }
        ::unlinkat(place.dir, aside.c_str(), 0);
        journal_->Done(keptStep);
        return {};
    }

    std::string Restore(const StepRecord& step)
    {
        fs::Place place = PlaceOfRecorded(step.path, roots_);
        struct stat now;
        if (::fstatat(place.dir, place.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0)
            return "another file of that name is there now";
        struct stat kept;
        if (!Kept(step, kept))
            return "its original is no longer in the history";
        if (!journal_)
            return {};
        int err = 0;
        const ContentDigest hash = HashEntry(keptDir_.get(), step.kept, kept, err);
        if (err)
            return "its original cannot be read: " + fs::Reason(err);
        fs::JournaledChange change(journal_);
        change.BeforeRename(place, nullptr, kept, hash);
        // Never over a file that came meanwhile.
        if (const int moveErr
            = fs::RenameNoReplace(keptDir_.get(), step.kept, place.dir, place.name))
            return moveErr == EEXIST ? "another file of that name is there now"
                                     : "it could not be put back: " + fs::Reason(moveErr);
        change.Done();
        return {};
    }

    std::string RemoveFolder(const StepRecord& step)
    {
        fs::Place place = PlaceOfRecorded(step.path, roots_);
        struct stat now;
        if (::fstatat(place.dir, place.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0)
            return {};
        if (!S_ISDIR(now.st_mode) || now.st_ino != step.left.inode)
            return "another entry of that name is there now";
        if (!journal_)
            return {};
        LetMadeFolderBeWritten(place);
        if (::unlinkat(place.dir, place.name.c_str(), AT_REMOVEDIR) != 0)
            return errno == ENOTEMPTY || errno == EEXIST
                ? "the folder is not empty"
                : "it could not be removed: " + fs::Reason(errno);
        journal_->RemovedFolder(place.shown);
        return {};
    }

    std::string MakeFolder(const StepRecord& step)
    {
        if (!journal_)
            return {};
        fs::Place place = PlaceOfRecorded(step.path, roots_);
        if (::mkdirat(place.dir, place.name.c_str(), 0777) != 0 && errno != EEXIST)
            return "it could not be made: " + fs::Reason(errno);
        struct stat made;
        if (::fstatat(place.dir, place.name.c_str(), &made, AT_SYMLINK_NOFOLLOW) == 0)
            journal_->CreatedFolder({place.dir, place.name, place.shown}, made);
        return {};
    }

    // Every renamed file that still has its new name (the same file) gets its old name back,
    // through the renamer's own plan: clashes are refused before anything moves.
    bool UndoRenames(const std::vector<RenameRecord>& renames, const RunHooks& hooks)
    {
        if (renames.empty())
            return true;
        std::unordered_map<std::string, std::vector<const RenameRecord*>> byFolder;
        for (const RenameRecord& r : renames) {
            if (r.state == 1)
                byFolder[r.folder].push_back(&r);
            else if (r.state == 2 && !journal_)
                result_.files.push_back(
                    {JoinPath(r.folder, r.to), false, "rename back to " + r.from, kPutBackAlready});
        }
        for (const auto& [folder, rows] : byFolder) {
            std::unordered_map<ino_t, std::string> names;
            if (DIR* dir = ::opendir(folder.c_str())) {
                while (const dirent* de = ::readdir(dir))
                    names.emplace(de->d_ino, de->d_name);
                ::closedir(dir);
            }
            RenameList list;
            std::vector<const RenameRecord*> planned;
            for (const RenameRecord* r : rows) {
                const auto found = names.find(r->inode);
                UndoFile file {JoinPath(folder, r->to), false, "rename back to " + r->from, {}};
                if (found == names.end() || r->inode == 0) {
                    file.reason = "it is gone";
                } else if (found->second == r->from) {
                    // Back already (an undo killed after its moves): put back, and marked so.
                    file.putBack = true;
                    if (journal_)
                        history_.Store().SetRenameState(entry_.id, r->seq, 2);
                } else if (found->second != r->to) {
                    file.reason
                        = "it was renamed again after the run (it is now " + found->second + ")";
                } else {
                    list.push_back({r->to, r->from, true});
                    planned.push_back(r);
                    continue;
                }
                Count(std::move(file), StepKind::Replaced);
            }
            if (list.empty())
                continue;
            if (!journal_) {
                for (const std::string& problem : FindClashes(folder, list, false))
                    result_.notices.push_back(problem);
                for (const RenameRecord* r : planned)
                    Count({JoinPath(folder, r->to), true, "rename back to " + r->from, {}},
                        StepKind::Replaced);
                continue;
            }
            const RenameRunResult run = RenameFiles(folder, list, false, hooks);
            KillPoint("undo-renamed");
            if (run.outcome == RunOutcome::Refused) {
                for (const std::string& problem : run.problems)
                    result_.notices.push_back(problem);
                for (const RenameRecord* r : planned)
                    Count({JoinPath(folder, r->to), false, "rename back to " + r->from,
                              "Nothing has been renamed back"},
                        StepKind::Replaced);
                continue;
            }
            for (size_t i = 0; i < planned.size(); ++i) {
                const EntryResult& got = run.entries[i];
                const bool back = got.outcome == RenameOutcome::Renamed;
                if (back)
                    history_.Store().SetRenameState(entry_.id, planned[i]->seq, 2);
                Count({JoinPath(folder, planned[i]->to), back, "rename back to " + planned[i]->from,
                          back ? std::string() : got.reason},
                    StepKind::Replaced);
            }
            if (run.outcome == RunOutcome::Stopped)
                return false;
        }
        return true;
    }

    History& history_;
    const EntryRecord& entry_;
    const std::vector<std::string> roots_;
    RunJournal* journal_; // null: only looking
    UndoResult& result_;
    std::string keptFolder_;
    fs::Fd keptDir_;
    std::unordered_map<std::string, ino_t> made_; // the folders the run made, by path
    std::vector<std::pair<fs::Fd, mode_t>> madeWritable_; // and their modes before the undo
};

// The entry; one whose run ended without ending it (killed while this program was open, so no
// start has recovered it) is recovered first: until then its last steps are only in its log.
// Asks again every 50 ms, for up to 5 s, until `free` says yes or the run is stopped.
template<class Free> void WaitAWhile(Free free, const RunHooks& hooks)
{
    for (int i = 0; i < 100 && !hooks.StopRequested(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (free())
            return;
    }
}

std::optional<EntryRecord> EntryAsItStands(History& history, int64_t id, UndoResult& result)
{
    std::optional<EntryRecord> entry = history.Store().Entry(id);
    if (entry && entry->state == "running" && !history.IsRunning(id)) {
        for (std::string& told : RecoverEntry(history, id))
            result.notices.push_back(std::move(told));
        entry = history.Store().Entry(id);
    }
    return entry;
}

} // namespace

UndoResult PreviewUndo(History& history, int64_t id, const RunHooks& hooks)
{
    UndoResult result;
    if (!history.Available()) {
        result.refused = history.UnavailableText();
        return result;
    }
    try {
        const std::optional<EntryRecord> entry = EntryAsItStands(history, id, result);
        if (!entry) {
            result.refused = "There is no history entry " + std::to_string(id) + ".";
            return result;
        }
        result.stopped = !EntryUndo(history, *entry, nullptr, result).Run(hooks);
    } catch (const std::exception& error) {
        result.refused = error.what();
    }
    return result;
}

UndoResult Undo(History& history, int64_t id, const RunHooks& hooks)
{
    UndoResult result;
    if (!history.Available()) {
        result.refused = history.UnavailableText();
        return result;
    }
    try {
        std::optional<EntryRecord> entry = EntryAsItStands(history, id, result);
        if (!entry) {
            result.refused = "There is no history entry " + std::to_string(id) + ".";
            return result;
        }
        if (entry->state == "running" && history.IsRunning(id)) {
            // Another program that started a moment ago may be recovering it (it holds the
            // entry's lock a short while): that is waited for, a run going on is not.
            WaitAWhile([&] { return !history.IsRunning(id); }, hooks);
            entry = EntryAsItStands(history, id, result);
            if (!entry || (entry->state == "running" && history.IsRunning(id))) {
                result.refused = "History entry " + std::to_string(id) + " is still running.";
                return result;
            }
        }
        // Two undos of one entry side by side would each take the other's put-back file for a
        // change made since, and exchange the kept originals away: one at a time.
        std::optional<fs::Fd> held = history.HoldForUndo(id);
        if (!held)
            WaitAWhile([&] { return (held = history.HoldForUndo(id)).has_value(); }, hooks);
        if (!held) {
            result.refused = "History entry " + std::to_string(id)
                + " is being undone or recovered by another program; try again once it is done.";
            return result;
        }
        entry = history.Store().Entry(id); // as another undo that just ended left it
        if (!entry) {
            result.refused = "There is no history entry " + std::to_string(id) + ".";
            return result;
        }
        if (!HasSomethingToUndo(*entry)) {
            result.refused = "History entry " + std::to_string(id) + " has nothing left to undo.";
            return result;
        }
        std::unique_ptr<RunJournal> journal = history.BeginRun({"undo", entry->folder,
            history::SplitRoots(entry->roots), "undo of " + std::to_string(id), id});
        if (!journal) {
            result.refused = history.UnavailableText();
            return result;
        }
        result.undoEntry = journal->Id();
        try {
            result.stopped = !EntryUndo(history, *entry, journal.get(), result).Run(hooks);
        } catch (...) {
            history.Store().Recount(id);
            throw;
        }
        history.Store().Recount(id);
        journal->Finish(result.stopped);
        for (std::string& notice : journal->Notices())
            result.notices.push_back(std::move(notice));
    } catch (const std::exception& error) {
        result.refused = error.what();
    }
    return result;
}

bool HasSomethingToUndo(const EntryRecord& entry)
{
    return entry.files > entry.undone || entry.renames > entry.renamedBack;
}

std::string UndoVerdict(const EntryRecord& entry, bool running)
{
    if (entry.state == "running")
        return running ? "No: it is still running"
                       : "No: it was interrupted; the next start finishes it";
    if (!HasSomethingToUndo(entry)) {
        if (entry.undoneBy != 0)
            return "No: undone by " + std::to_string(entry.undoneBy);
        return entry.files + entry.renames == 0 ? "No: it changed nothing"
                                                : "No: everything has been put back";
    }
    const int64_t left = entry.files - entry.undone;
    if (entry.renames == entry.renamedBack && entry.notKept >= left)
        return "No: its originals were not kept";
    std::string verdict = entry.notKept == 0 ? "Yes"
                                             : "In part: " + std::to_string(entry.notKept)
            + (entry.notKept == 1 ? " original was" : " originals were") + " not kept";
    if (entry.undone > 0 || entry.renamedBack > 0)
        verdict += "; some of it is put back already";
    if (entry.state == "interrupted" || entry.state == "stopped")
        verdict += " (the run was " + entry.state + ")";
    return verdict;
}

std::string ToolTitle(const EntryRecord& entry)
{
    if (entry.tool == "compare")
        return "Directory comparison";
    if (entry.tool == "replace")
        return "Find and replace";
    if (entry.tool == "rename")
        return "Rename images";
    if (entry.tool == "undo")
        return "Undo of " + std::to_string(entry.undoes);
    return entry.tool;
}

int64_t NewestUndoable(History& history)
{
    if (!history.Available())
        return 0;
    const std::vector<EntryRecord> entries = history.Store().Entries();
    std::unordered_map<int64_t, const EntryRecord*> byId;
    for (const EntryRecord& entry : entries)
        byId.emplace(entry.id, &entry);
    // A run, or a redo (an undo of an undo): its changes are what the user last did there. An
    // undo whose chain leads to an entry no longer kept counts as an undo.
    const auto makesChanges = [&](const EntryRecord& entry) {
        size_t undos = 0;
        const EntryRecord* at = &entry;
        while (at->tool == "undo") {
            const auto found = byId.find(at->undoes);
            if (found == byId.end() || ++undos > entries.size())
                return false;
            at = found->second;
        }
        return undos % 2 == 0;
    };
    for (const EntryRecord& entry : entries)
        if (entry.state != "running" && HasSomethingToUndo(entry) && makesChanges(entry))
            return entry.id;
    return 0;
}

std::string UndoClosingText(const UndoResult& result)
{
    if (!result.refused.empty())
        return result.refused;
    std::string text;
    if (result.stopped)
        text = "Undo stopped after " + std::to_string(result.putBack) + " of "
            + std::to_string(result.toDo) + (result.toDo == 1 ? " file" : " files")
            + "; undo the entry again to finish it.";
    else
        text = std::to_string(result.putBack) + (result.putBack == 1 ? " file has" : " files have")
            + " been put back.";
    if (result.left > 0)
        text += " " + std::to_string(result.left)
            + (result.left == 1 ? " file was left as it is." : " files were left as they are.");
    return text;
}

} // namespace parvane
