#include "rename/RenamePlan.h"

#include "common/FileSystem.h"
#include "rename/NameIndex.h"

#include <algorithm>
#include <cstdint>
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

// The check of a plan before anything moves, and the index of the entries by original name that
// ordering the moves goes on to use.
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
    // Each row's inode as the listing the check used found it (0: not known), so that a record
    // of the run can find each file under whatever name it has.
    const std::vector<uint64_t>& Inodes() const { return inodes_; }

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
        inodes_.assign(list_.size(), 0);
        if (listed) {
            for (size_t row = 0; row < list_.size(); ++row) {
                Holds(list_[row].OriginalName, false);
                inodes_[row] = list_[row].inode;
            }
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
            for (const EntryInfo& info : listing.files) {
                Holds(info.name, false);
                if (const size_t row = byOriginal_.Find(info.name);
                    row != NameIndex::kNone && !info.isLink)
                    inodes_[row] = info.inode;
            }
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
    std::vector<uint64_t> inodes_; // by row
};

// A hidden name no file of the folder is likely to have; a move to it never replaces one.
std::string ParkedName()
{
    thread_local std::mt19937_64 random {std::random_device {}()};
    static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = kParkedNamePrefix;
    uint64_t bits = random();
    for (int i = 0; i < 10; ++i, bits /= 36)
        name += kDigits[bits % 36];
    return name;
}

// Orders the moves in place. Each entry that moves waits for the entry that now holds its new
// name (at most one, as new names are unique) and is waited for by at most one, so the moves
// form chains, made from the end whose new name is free, and rings.
class MoveOrder {
public:
    MoveOrder(const RenameList& list, const NameIndex& byOriginal,
        const std::vector<uint64_t>& inodes, RenamePlan& plan)
        : list_(list)
        , inodes_(inodes)
        , plan_(plan)
    {
        std::vector<size_t> slotOfRow(list.size(), kNone);
        for (size_t row = 0; row < list.size(); ++row) {
            if (!TakesPart(list[row]))
                continue;
            if (!Leaves(list[row])) {
                plan.unchanged.push_back(row);
                continue;
            }
            slotOfRow[row] = rows_.size();
            rows_.push_back(row);
        }
        waitsFor_.assign(rows_.size(), kNone);
        waitedForBy_.assign(rows_.size(), kNone);
        for (size_t slot = 0; slot < rows_.size(); ++slot) {
            const size_t holderRow = byOriginal.Find(New(slot));
            if (holderRow == kNone || slotOfRow[holderRow] == kNone)
                continue;
            waitsFor_[slot] = slotOfRow[holderRow];
            waitedForBy_[slotOfRow[holderRow]] = slot;
        }
    }

    void Make()
    {
        std::vector<bool> placed(rows_.size(), false);
        for (size_t slot = 0; slot < rows_.size(); ++slot) {
            if (placed[slot])
                continue;
            size_t end = slot;
            bool ring = false;
            while (waitsFor_[end] != kNone) {
                end = waitsFor_[end];
                if (end == slot) {
                    ring = true;
                    break;
                }
            }
            const size_t first = plan_.steps.size();
            if (ring) {
                const std::string parked = ParkedName();
                Add(slot, Original(slot), parked);
                placed[slot] = true;
                for (size_t s = waitedForBy_[slot]; s != slot; s = waitedForBy_[s]) {
                    Add(s, Original(s), New(s));
                    placed[s] = true;
                }
                Add(slot, parked, New(slot));
            } else {
                for (size_t s = end; s != kNone; s = waitedForBy_[s]) {
                    Add(s, Original(s), New(s));
                    placed[s] = true;
                }
            }
            plan_.groups.push_back({ring ? RenameGroupKind::Ring : RenameGroupKind::Chain, first,
                plan_.steps.size() - first});
        }
    }

private:
    static constexpr size_t kNone = NameIndex::kNone;

    const std::string& Original(size_t slot) const { return list_[rows_[slot]].OriginalName; }
    const std::string& New(size_t slot) const { return list_[rows_[slot]].NewName; }

    void Add(size_t slot, const std::string& from, const std::string& to)
    {
        const size_t row = rows_[slot];
        plan_.steps.push_back(
            {RenameStepKind::Move, row, from, to, row < inodes_.size() ? inodes_[row] : 0});
    }

    const RenameList& list_;
    const std::vector<uint64_t>& inodes_;
    RenamePlan& plan_;
    std::vector<size_t> rows_; // slot -> row of the entries that move
    std::vector<size_t> waitsFor_; // slot -> the slot holding its new name, or kNone
    std::vector<size_t> waitedForBy_; // slot -> the slot whose new name it holds, or kNone
};

} // namespace

std::vector<std::string> FindClashes(
    const std::string& folder, const RenameList& list, bool preserve, const ListResult* listed)
{
    return PlanCheck(list).Clashes(folder, preserve, listed);
}

PlanOrProblems MakeRenamePlan(
    const std::string& folder, const RenameList& list, bool preserve, const ListResult* listed)
{
    PlanOrProblems made;
    PlanCheck check(list);
    made.problems = check.Clashes(folder, preserve, listed);
    if (!made.problems.empty())
        return made;
    RenamePlan& plan = made.plan;
    plan.folder = folder;
    plan.preserve = preserve;
    if (!preserve) {
        MoveOrder(list, check.ByOriginal(), check.Inodes(), plan).Make();
        return made;
    }
    for (size_t row = 0; row < list.size(); ++row) {
        const RenameEntry& entry = list[row];
        if (!TakesPart(entry))
            continue;
        if (entry.NewName == entry.OriginalName)
            plan.unchanged.push_back(row);
        plan.groups.push_back({RenameGroupKind::Copy, plan.steps.size(), 1});
        plan.steps.push_back({RenameStepKind::Copy, row, entry.OriginalName, entry.NewName});
    }
    return made;
}

} // namespace parvane
