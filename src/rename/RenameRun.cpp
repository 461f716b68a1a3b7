#include "rename/RenameRun.h"

#include "common/FileSystem.h"
#include "common/KillPoint.h"
#include "common/WriteJournal.h"
#include "rename/NameIndex.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <random>
#include <string_view>

namespace parvane {

namespace {

bool TakesPart(const RenameEntry& entry)
{
    return entry.Checked && !entry.NewName.empty();
}

// A name that stays one entry of the folder: no "/" (which would reach into another folder),
// no NUL (which would cut the path short), not "." or "..".
bool IsFileName(std::string_view name)
{
    return name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

// A ticked entry that moves to another name: its original name comes free.
bool Leaves(const RenameEntry& entry)
{
    return TakesPart(entry) && entry.NewName != entry.OriginalName;
}

void Record(RenameRunResult& result, size_t row, RenameOutcome outcome, std::string reason = {})
{
    result.entries[row] = {outcome, std::move(reason)};
}

// The check of a plan before anything moves, and the index of the entries by original name that
// the run in place goes on to use.
class PlanCheck {
public:
    explicit PlanCheck(const RenameList& list)
        : list_(list)
        , byOriginal_(list.size())
        , byNewName_(list.size())
    {
        for (size_t row = 0; row < list.size(); ++row)
            byOriginal_.Insert(list[row].OriginalName, row);
    }

    const NameIndex& ByOriginal() const { return byOriginal_; }

    std::vector<std::string> Clashes(
        const std::string& folder, bool preserve, const ListResult* listed)
    {
        std::vector<std::string> problems;
        bool anyNewName = false;
        for (size_t row = 0; row < list_.size(); ++row) {
            const RenameEntry& entry = list_[row];
            if (!TakesPart(entry))
                continue;
            if (!IsFileName(entry.NewName)) {
                problems.push_back(entry.NewName + " is not a valid file name.");
                continue;
            }
            anyNewName = true;
            const size_t first = byNewName_.Insert(entry.NewName, row);
            if (first != row)
                problems.push_back(entry.NewName + " would be the new name of both "
                    + list_[first].OriginalName + " and " + entry.OriginalName + ".");
        }
        if (preserve || !anyNewName)
            return problems;

        // A copy of the folder's names, as just listed or listed now.
        FolderListing listing;
        if (listed) {
            for (const RenameEntry& entry : list_)
                Holds(entry.OriginalName, false);
            for (const std::string& name : listed->otherFiles)
                Holds(name, false);
            for (const std::string& name : listed->folders)
                Holds(name, true);
        } else {
            try {
                listing = gFSO().ListFolder(folder, ListDetail::Kinds);
            } catch (const FsError& error) {
                problems.push_back("The folder " + folder + " cannot be read: " + FsCause(error));
                return problems;
            }
            for (const EntryInfo& info : listing.files)
                Holds(info.name, false);
            for (const EntryInfo& info : listing.folders)
                Holds(info.name, true);
        }
        std::sort(taken_.begin(), taken_.end(),
            [](const Taken& a, const Taken& b) { return a.row < b.row; });
        for (const Taken& taken : taken_)
            problems.push_back(std::string(taken.name) + " is already the name of a "
                + (taken.isFolder ? "folder" : "file") + " that is not being renamed.");
        taken_.clear();
        return problems;
    }

private:
    struct Taken {
        size_t row; // the entry whose new name it is
        std::string_view name;
        bool isFolder;
    };

    // The folder holds this name: a clash when it is an entry's new name and what holds it
    // stays.
    void Holds(std::string_view name, bool isFolder)
    {
        const size_t row = byNewName_.Find(name);
        if (row == NameIndex::kNone || list_[row].OriginalName == name)
            return;
        const size_t holder = byOriginal_.Find(name);
        if (holder != NameIndex::kNone && Leaves(list_[holder]))
            return;
        taken_.push_back({row, name, isFolder});
    }

    const RenameList& list_;
    NameIndex byOriginal_; // every entry
    NameIndex byNewName_; // the entries that take part
    std::vector<Taken> taken_;
};

// Copies every ticked entry into "Renamed Files", replacing older copies there. Both ends are
// tree paths below the chosen folder, so a link swapped in for "Renamed Files" during the run is
// never written through.
void RunCopies(const std::string& folder, const RenameList& list, RenameRunResult& result,
    const RunHooks& hooks)
{
    FileSystem& fs = gFSO();
    // The chosen folder and "Renamed Files" are opened once for all the copies, not per copy.
    OpenFolders keptOpen;
    const OpenFolders::Use keep(keptOpen);
    const std::string targetPrefix = JoinPath(kRenamedFilesFolder, {});
    TreePath from {folder, {}};
    TreePath to {folder, {}};
    for (size_t row = 0; row < list.size(); ++row) {
        const RenameEntry& entry = list[row];
        if (!TakesPart(entry))
            continue;
        if (result.outcome == RunOutcome::Stopped || hooks.StopRequested()) {
            result.outcome = RunOutcome::Stopped;
            Record(
                result, row, RenameOutcome::NotReached, entry.OriginalName + " was not reached.");
            continue;
        }
        hooks.Report(entry.OriginalName);
        from.relative = entry.OriginalName;
        to.relative.assign(targetPrefix).append(entry.NewName);
        try {
            fs.CopyFileAt(from, to, true);
            Record(result, row, RenameOutcome::Renamed);
        } catch (const FsError& error) {
            Record(result, row, RenameOutcome::Failed,
                entry.OriginalName + " could not be copied to " + to.relative + ": "
                    + FsCause(error));
        }
    }
}

// Makes "Renamed Files" unless it is there; the reason when it cannot be had as a folder of
// the chosen folder's own (a link to one elsewhere would take the copies out of it).
std::string MakeRenamedFilesFolder(const std::string& folder)
{
    const TreePath target {folder, kRenamedFilesFolder};
    try {
        gFSO().CreateFolderAt(target);
        return {};
    } catch (const FsError& error) {
        if (error.number() != EEXIST)
            return target.Full() + " cannot be made: " + FsCause(error);
    }
    try {
        const EntryInfo info = gFSO().GetInfoAt(target);
        if (info.isLink)
            return target.Full() + " is a symbolic link, and nothing is written through a link.";
        if (!info.isFolder)
            return target.Full() + " is not a folder.";
        return {};
    } catch (const FsError& error) {
        return target.Full() + " cannot be read: " + FsCause(error);
    }
}

// Renames in place. Each entry that moves waits for the entry that now holds its new name (at
// most one, as new names are unique), and is waited for by at most one: the moves form chains,
// run from the end whose new name is free, and rings (swaps), opened by moving one member to a
// temporary name first. A ring is done whole or put back whole.
class InPlaceRun {
public:
    InPlaceRun(const std::string& folder, const RenameList& list, const NameIndex& byOriginal,
        RenameRunResult& result, const RunHooks& hooks)
        : prefix_(JoinPath(folder, {}))
        , list_(list)
        , byOriginal_(byOriginal)
        , result_(result)
        , hooks_(hooks)
    { }

    void Run()
    {
        for (size_t row = 0; row < list_.size(); ++row) {
            const RenameEntry& entry = list_[row];
            if (!TakesPart(entry))
                continue;
            if (!Leaves(entry))
                Record(result_, row, RenameOutcome::Renamed); // it has its new name already
            else
                rows_.push_back(row);
        }
        Link();
        WriteJournal* journal = CurrentJournal();
        if (journal) {
            // The whole plan before the first move, so a kill is finished on the next start.
            std::vector<WriteJournal::Move> moves;
            moves.reserve(rows_.size());
            for (size_t slot = 0; slot < rows_.size(); ++slot)
                moves.push_back({Original(slot), New(slot)});
            journal->PlanMoves(prefix_.substr(0, prefix_.size() - 1), moves);
        }
        RunMoves();
        if (journal)
            journal->MovesDone();
        if (!stopped_)
            return;
        result_.outcome = RunOutcome::Stopped;
        for (size_t slot = 0; slot < rows_.size(); ++slot)
            if (state_[slot] == State::Pending)
                Record(result_, rows_[slot], RenameOutcome::NotReached,
                    Original(slot) + " was not reached.");
    }

private:
    void RunMoves()
    {
        for (size_t slot = 0; slot < rows_.size() && !stopped_; ++slot) {
            if (state_[slot] != State::Pending)
                continue;
            if (hooks_.StopRequested()) {
                stopped_ = true;
                break;
            }
            size_t end = slot;
            bool ring = false;
            while (waitsFor_[end] != kNone && state_[waitsFor_[end]] == State::Pending) {
                end = waitsFor_[end];
                if (end == slot) {
                    ring = true;
                    break;
                }
            }
            if (ring)
                RunRing(slot);
            else
                RunChain(end);
        }
    }

    static constexpr size_t kNone = NameIndex::kNone;
    enum class State : uint8_t { Pending, Renamed, NotRenamed };

    const std::string& Original(size_t slot) const { return list_[rows_[slot]].OriginalName; }
    const std::string& New(size_t slot) const { return list_[rows_[slot]].NewName; }
    // Moves one name of the folder to another, the paths made in buffers kept between moves.
    // Plain paths serve here: both are direct entries of the chosen folder, and a rename never
    // follows its final names, so no link inside the folder is passed (and no folder is opened
    // per move, as a tree path would).
    void MoveInFolder(std::string_view from, std::string_view to)
    {
        KillPoint("rename-move");
        from_.assign(prefix_).append(from);
        to_.assign(prefix_).append(to);
        gFSO().MoveFile(from_, to_);
    }

    void Link()
    {
        std::vector<size_t> slotOfRow(list_.size(), kNone);
        for (size_t slot = 0; slot < rows_.size(); ++slot)
            slotOfRow[rows_[slot]] = slot;
        waitsFor_.assign(rows_.size(), kNone);
        waitedForBy_.assign(rows_.size(), kNone);
        state_.assign(rows_.size(), State::Pending);
        for (size_t slot = 0; slot < rows_.size(); ++slot) {
            const size_t holderRow = byOriginal_.Find(New(slot));
            if (holderRow == kNone || slotOfRow[holderRow] == kNone)
                continue;
            waitsFor_[slot] = slotOfRow[holderRow];
            waitedForBy_[slotOfRow[holderRow]] = slot;
        }
    }

    void Set(size_t slot, State state, RenameOutcome outcome, std::string reason = {})
    {
        state_[slot] = state;
        Record(result_, rows_[slot], outcome, std::move(reason));
    }

    // The move of one entry to its new name; false (recorded as failed) when it fails.
    bool Move(size_t slot)
    {
        hooks_.Report(Original(slot));
        try {
            MoveInFolder(Original(slot), New(slot));
            Set(slot, State::Renamed, RenameOutcome::Renamed);
            return true;
        } catch (const FsError& error) {
            Set(slot, State::NotRenamed, RenameOutcome::Failed,
                Original(slot) + " could not be renamed to " + New(slot) + ": " + FsCause(error));
            return false;
        }
    }

    void Block(size_t slot)
    {
        Set(slot, State::NotRenamed, RenameOutcome::Blocked,
            Original(slot) + " was not renamed: " + New(slot) + " is still the name of "
                + Original(waitsFor_[slot]) + ", which could not be renamed.");
    }

    // From the entry whose new name is free back along the entries waiting for it.
    void RunChain(size_t end)
    {
        for (size_t slot = end; slot != kNone; slot = waitedForBy_[slot]) {
            if (slot != end && hooks_.StopRequested()) {
                stopped_ = true;
                return;
            }
            const size_t holder = waitsFor_[slot];
            if (holder != kNone && state_[holder] != State::Renamed)
                Block(slot);
            else
                Move(slot);
        }
    }

    // Moves the entry to a fresh hidden name in the folder; nothing when that fails (recorded).
    std::optional<std::string> MoveToTemporaryName(size_t slot)
    {
        thread_local std::mt19937_64 random {std::random_device {}()};
        static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        for (int attempt = 0;; ++attempt) {
            std::string name = ".parvane-rename-";
            uint64_t bits = random();
            for (int i = 0; i < 10; ++i, bits /= 36)
                name += kDigits[bits % 36];
            try {
                MoveInFolder(Original(slot), name);
                return name;
            } catch (const FsError& error) {
                if (error.number() != EEXIST || attempt == 15) {
                    Set(slot, State::NotRenamed, RenameOutcome::Failed,
                        Original(slot) + " could not be given a temporary name to trade names: "
                            + FsCause(error));
                    return std::nullopt;
                }
            }
        }
    }

    void RunRing(size_t first)
    {
        hooks_.Report(Original(first));
        const std::optional<std::string> parked = MoveToTemporaryName(first);
        if (!parked) {
            for (size_t slot = waitedForBy_[first]; slot != first; slot = waitedForBy_[slot])
                Block(slot);
            return;
        }
        std::vector<size_t> moved;
        size_t failed = kNone;
        for (size_t slot = waitedForBy_[first]; slot != first; slot = waitedForBy_[slot]) {
            if (!Move(slot)) {
                failed = slot;
                break;
            }
            moved.push_back(slot);
        }
        if (failed == kNone) {
            try {
                MoveInFolder(*parked, New(first));
                Set(first, State::Renamed, RenameOutcome::Renamed);
            } catch (const FsError& error) {
                Set(first, State::NotRenamed, RenameOutcome::Failed,
                    Original(first) + " is now named " + *parked
                        + ", because it could not be renamed to " + New(first) + ": "
                        + FsCause(error));
            }
            return;
        }
        PutBack(first, *parked, failed, moved);
    }

    // A member of the ring failed: the members already moved go back to their names, the
    // parked one last, so every file keeps its name.
    void PutBack(size_t first, const std::string& parked, size_t failed, std::vector<size_t>& moved)
    {
        const std::string keeps = " keeps its name: it trades names with " + Original(failed)
            + ", which could not be renamed.";
        std::string stuck; // why putting back stopped
        while (!moved.empty() && stuck.empty()) {
            const size_t slot = moved.back();
            try {
                MoveInFolder(New(slot), Original(slot));
                Set(slot, State::NotRenamed, RenameOutcome::Undone, Original(slot) + keeps);
                moved.pop_back();
            } catch (const FsError& error) {
                stuck = FsCause(error); // the members still in `moved` keep their new names
            }
        }
        for (size_t slot = waitedForBy_[failed]; slot != first; slot = waitedForBy_[slot])
            Set(slot, State::NotRenamed, RenameOutcome::Undone, Original(slot) + keeps);
        if (stuck.empty()) {
            try {
                MoveInFolder(parked, Original(first));
                Set(first, State::NotRenamed, RenameOutcome::Undone, Original(first) + keeps);
                return;
            } catch (const FsError& error) {
                stuck = FsCause(error);
            }
        }
        Set(first, State::NotRenamed, RenameOutcome::Failed,
            Original(first) + " is now named " + parked + ", because " + Original(failed)
                + " could not be renamed and the names could not all be put back: " + stuck);
    }

    const std::string prefix_; // the folder with a final "/"
    std::string from_, to_;
    const RenameList& list_;
    const NameIndex& byOriginal_;
    RenameRunResult& result_;
    const RunHooks& hooks_;
    std::vector<size_t> rows_; // slot -> row of the entries that move
    std::vector<size_t> waitsFor_; // slot -> the slot holding its new name, or kNone
    std::vector<size_t> waitedForBy_; // slot -> the slot whose new name it holds, or kNone
    std::vector<State> state_;
    bool stopped_ = false;
};

} // namespace

std::vector<std::string> FindClashes(
    const std::string& folder, const RenameList& list, bool preserve, const ListResult* listed)
{
    return PlanCheck(list).Clashes(folder, preserve, listed);
}

RenameRunResult RenameFiles(const std::string& folder, const RenameList& list, bool preserve,
    const RunHooks& hooks, const ListResult* listed)
{
    RenameRunResult result;
    result.preserve = preserve;
    result.entries.resize(list.size());
    PlanCheck check(list);
    result.problems = check.Clashes(folder, preserve, listed);
    if (!result.problems.empty()) {
        result.outcome = RunOutcome::Refused;
        return result;
    }
    if (preserve) {
        if (std::string problem = MakeRenamedFilesFolder(folder); !problem.empty()) {
            result.problems.push_back(std::move(problem));
            result.outcome = RunOutcome::Refused;
            return result;
        }
    }
    for (size_t row = 0; row < list.size(); ++row) {
        const RenameEntry& entry = list[row];
        if (!entry.Checked)
            continue;
        ++result.ticked;
        if (entry.NewName.empty())
            Record(result, row, RenameOutcome::NoNewName, entry.OriginalName + " has no new name.");
    }
    if (preserve)
        RunCopies(folder, list, result, hooks);
    else
        InPlaceRun(folder, list, check.ByOriginal(), result, hooks).Run();
    for (const EntryResult& entry : result.entries)
        if (entry.outcome == RenameOutcome::Renamed)
            ++result.renamed;
    return result;
}

} // namespace parvane
