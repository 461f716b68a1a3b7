#include "rename/RenameRun.h"

#include "common/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <random>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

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

void Record(RenameRunResult& result, size_t row, RenameOutcome outcome, std::string reason = {})
{
    result.entries[row] = {outcome, std::move(reason)};
}

// Copies every ticked entry into the target folder, replacing older copies there.
void RunCopies(const std::string& folder, const std::string& target, const RenameList& list,
    RenameRunResult& result, const RunHooks& hooks)
{
    FileSystem& fs = gFSO();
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
        try {
            fs.CopyFile(
                JoinPath(folder, entry.OriginalName), JoinPath(target, entry.NewName), true);
            Record(result, row, RenameOutcome::Renamed);
        } catch (const FsError& error) {
            Record(result, row, RenameOutcome::Failed, error.description());
        }
    }
}

// Renames in place. Each entry that moves waits for the entry that now holds its new name (at
// most one, as new names are unique), and is waited for by at most one: the moves form chains,
// run from the end whose new name is free, and rings (swaps), opened by moving one member to a
// temporary name first. A ring is done whole or put back whole.
class InPlaceRun {
public:
    InPlaceRun(const std::string& folder, const RenameList& list, RenameRunResult& result,
        const RunHooks& hooks)
        : folder_(folder)
        , list_(list)
        , result_(result)
        , hooks_(hooks)
    { }

    void Run()
    {
        for (size_t row = 0; row < list_.size(); ++row) {
            const RenameEntry& entry = list_[row];
            if (!TakesPart(entry))
                continue;
            if (entry.NewName == entry.OriginalName)
                Record(result_, row, RenameOutcome::Renamed);
            else
                rows_.push_back(row);
        }
        Link();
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
        if (!stopped_)
            return;
        result_.outcome = RunOutcome::Stopped;
        for (size_t slot = 0; slot < rows_.size(); ++slot)
            if (state_[slot] == State::Pending)
                Record(result_, rows_[slot], RenameOutcome::NotReached,
                    Original(slot) + " was not reached.");
    }

private:
    static constexpr size_t kNone = SIZE_MAX;
    enum class State : uint8_t { Pending, Renamed, NotRenamed };

    const std::string& Original(size_t slot) const { return list_[rows_[slot]].OriginalName; }
    const std::string& New(size_t slot) const { return list_[rows_[slot]].NewName; }
    std::string Path(const std::string& name) const { return JoinPath(folder_, name); }

    void Link()
    {
        std::unordered_map<std::string_view, size_t> slotOfOriginal;
        slotOfOriginal.reserve(rows_.size());
        for (size_t slot = 0; slot < rows_.size(); ++slot)
            slotOfOriginal.emplace(Original(slot), slot);
        waitsFor_.assign(rows_.size(), kNone);
        waitedForBy_.assign(rows_.size(), kNone);
        state_.assign(rows_.size(), State::Pending);
        for (size_t slot = 0; slot < rows_.size(); ++slot) {
            const auto holder = slotOfOriginal.find(New(slot));
            if (holder == slotOfOriginal.end())
                continue;
            waitsFor_[slot] = holder->second;
            waitedForBy_[holder->second] = slot;
        }
    }

    void Set(size_t slot, State state, RenameOutcome outcome, std::string reason = {})
    {
        state_[slot] = state;
        Record(result_, rows_[slot], outcome, std::move(reason));
    }

    // The move of one entry to its new name; false (recorded as failed) when it fails.
    bool Move(size_t slot, const std::string& from)
    {
        hooks_.Report(Original(slot));
        try {
            gFSO().MoveFile(Path(from), Path(New(slot)));
            Set(slot, State::Renamed, RenameOutcome::Renamed);
            return true;
        } catch (const FsError& error) {
            Set(slot, State::NotRenamed, RenameOutcome::Failed, error.description());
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
                Move(slot, Original(slot));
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
                gFSO().MoveFile(Path(Original(slot)), Path(name));
                return name;
            } catch (const FsError& error) {
                if (error.number() != EEXIST || attempt == 15) {
                    Set(slot, State::NotRenamed, RenameOutcome::Failed, error.description());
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
            if (!Move(slot, Original(slot))) {
                failed = slot;
                break;
            }
            moved.push_back(slot);
        }
        if (failed == kNone) {
            try {
                gFSO().MoveFile(Path(*parked), Path(New(first)));
                Set(first, State::Renamed, RenameOutcome::Renamed);
            } catch (const FsError& error) {
                Set(first, State::NotRenamed, RenameOutcome::Failed,
                    Original(first) + " is now named " + *parked + ": " + error.description());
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
                gFSO().MoveFile(Path(New(slot)), Path(Original(slot)));
                Set(slot, State::NotRenamed, RenameOutcome::Undone, Original(slot) + keeps);
                moved.pop_back();
            } catch (const FsError& error) {
                stuck = error.description(); // the members still in `moved` keep their new names
            }
        }
        for (size_t slot = waitedForBy_[failed]; slot != first; slot = waitedForBy_[slot])
            Set(slot, State::NotRenamed, RenameOutcome::Undone, Original(slot) + keeps);
        if (stuck.empty()) {
            try {
                gFSO().MoveFile(Path(parked), Path(Original(first)));
                Set(first, State::NotRenamed, RenameOutcome::Undone, Original(first) + keeps);
                return;
            } catch (const FsError& error) {
                stuck = error.description();
            }
        }
        Set(first, State::NotRenamed, RenameOutcome::Failed,
            Original(first) + " is now named " + parked + ", because " + Original(failed)
                + " could not be renamed and the names could not all be put back: " + stuck);
    }

    const std::string& folder_;
    const RenameList& list_;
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
    const std::string& folder, const RenameList& list, bool preserve)
{
    std::vector<std::string> problems;
    std::unordered_map<std::string_view, size_t> rowOfNewName;
    rowOfNewName.reserve(list.size());
    for (size_t row = 0; row < list.size(); ++row) {
        const RenameEntry& entry = list[row];
        if (!TakesPart(entry))
            continue;
        if (!IsFileName(entry.NewName)) {
            problems.push_back(entry.NewName + " is not a valid file name.");
            continue;
        }
        const auto [other, added] = rowOfNewName.emplace(entry.NewName, row);
        if (!added)
            problems.push_back(entry.NewName + " would be the new name of both "
                + list[other->second].OriginalName + " and " + entry.OriginalName + ".");
    }
    if (preserve || rowOfNewName.empty())
        return problems;

    FolderListing listing;
    try {
        listing = gFSO().ListFolder(folder, ListDetail::Kinds);
    } catch (const FsError& error) {
        problems.push_back(error.description());
        return problems;
    }
    std::unordered_set<std::string_view> leaving;
    leaving.reserve(rowOfNewName.size());
    for (const RenameEntry& entry : list)
        if (TakesPart(entry) && entry.NewName != entry.OriginalName)
            leaving.insert(entry.OriginalName);
    std::vector<std::pair<size_t, const EntryInfo*>> taken;
    for (const auto* entries : {&listing.files, &listing.folders})
        for (const EntryInfo& info : *entries) {
            const auto found = rowOfNewName.find(info.name);
            if (found != rowOfNewName.end() && !leaving.contains(info.name)
                && list[found->second].OriginalName != info.name)
                taken.emplace_back(found->second, &info);
        }
    std::sort(
        taken.begin(), taken.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [row, info] : taken)
        problems.push_back(info->name + " is already the name of a "
            + (info->isFolder ? "folder" : "file") + " that is not being renamed.");
    return problems;
}

RenameRunResult RenameFiles(
    const std::string& folder, const RenameList& list, bool preserve, const RunHooks& hooks)
{
    RenameRunResult result;
    result.preserve = preserve;
    result.entries.resize(list.size());
    result.problems = FindClashes(folder, list, preserve);
    if (!result.problems.empty()) {
        result.outcome = RunOutcome::Refused;
        return result;
    }
    std::string target = folder;
    if (preserve) {
        target = JoinPath(folder, kRenamedFilesFolder);
        try {
            gFSO().CreateFolder(target);
        } catch (const FsError& error) {
            if (!gFSO().FolderExists(target)) {
                result.problems.push_back(error.description());
                result.outcome = RunOutcome::Refused;
                return result;
            }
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
        RunCopies(folder, target, list, result, hooks);
    else
        InPlaceRun(folder, list, result, hooks).Run();
    for (const EntryResult& entry : result.entries)
        if (entry.outcome == RenameOutcome::Renamed)
            ++result.renamed;
    return result;
}

} // namespace parvane
