/*
 * Works out what a repair would do by reading the file system, before anything is copied. PlanFix
 * goes through the ticked rows and hands each ticked direction to a Planner, which adds items to
 * the plan and keeps totals for the side written to. A missing folder is expanded by listing its
 * counterpart on the other side. An FsError becomes an entry in the plan's problems and planning
 * goes on. Free space is read last, for the sides that have work, and the text functions put the
 * totals into words.
 */
#include "compare/ComparePlan.h"

#include "common/FileSystem.h"

#include <cerrno>
#include <system_error>

namespace parvane {

namespace {

// A row whose destination does not exist yet: the copy makes it.
bool MakesNewItem(const ComparisonRow& row)
{
    switch (row.result) {
    case ResultKind::SourceFileNotInTarget:
    case ResultKind::TargetFileNotInSource:
    case ResultKind::SourceFolderNotInTarget:
    case ResultKind::TargetFolderNotInSource:
        return true;
    default:
        return false;
    }
}

// Keeps references to the roots and the plan, so both must outlive it.
class Planner {
public:
    Planner(const RepairRoots& roots, FixPlan& plan)
        : roots_(roots)
        , plan_(plan)
    {
        plan_.source.root = roots.sourceRoot;
        plan_.target.root = roots.targetRoot;
    }

    // intoSource names the destination: true copies from the target tree into the source tree. A
    // row with both boxes ticked comes through here twice, once for each direction.
    void Row(const ComparisonRow& row, size_t index, bool intoSource)
    {
        const std::optional<std::string> below = RowPathBelowRoot(row, roots_);
        if (!below) {
            plan_.problems.push_back(row.displayName + ": it is not below the compared folders");
            return;
        }
        const TreePath from {intoSource ? roots_.targetRoot : roots_.sourceRoot, *below};
        const TreePath to {intoSource ? roots_.sourceRoot : roots_.targetRoot, *below};
        // Any icon other than File is planned as a folder, whatever the row's result says.
        if (row.kindIcon != IconKey::File) {
            Folder(from, to, index, intoSource);
            return;
        }
        PlanAction action = PlanAction::Copy;
        if (!MakesNewItem(row)) {
            // The row knows which side is newer (under the comparison's tolerance).
            const Newer destinationNewer = intoSource ? Newer::Source : Newer::Target;
            // With intoSource set and the source newer, the copy would replace the newer file and
            // becomes OverwriteNewer; a newer target, or neither being newer, gives a plain
            // Overwrite.
            action = row.newer == destinationNewer ? PlanAction::OverwriteNewer
                                                   : PlanAction::Overwrite;
        }
        File(from, to, action, index, intoSource);
    }

private:
    PlanSide& Side(bool intoSource) { return intoSource ? plan_.source : plan_.target; }

    // The one place where items are added, so the list and the side's totals cannot drift apart.
    void Add(PlanAction action, const TreePath& to, int64_t bytes, size_t row, bool intoSource)
    {
        plan_.items.push_back({action, intoSource, to.Full(), bytes, row});
        PlanSide& side = Side(intoSource);
        side.bytes += bytes;
        switch (action) {
        case PlanAction::Copy:
            ++side.copies;
            break;
        // Falls through on purpose: newer overwrites are part of all overwrites. Three plain ones
        // and one over a newer file give overwrites = 4 and newerOverwrites = 1.
        case PlanAction::OverwriteNewer:
            ++side.newerOverwrites;
            [[fallthrough]];
        case PlanAction::Overwrite:
            ++side.overwrites;
            break;
        case PlanAction::MakeFolder:
            ++side.folders;
            break;
        }
    }

    void File(
        const TreePath& from, const TreePath& to, PlanAction action, size_t row, bool intoSource)
    {
        int64_t bytes = 0;
        try {
            const EntryInfo info = gFSO().GetInfoAt(from);
            bytes = info.isLink ? 0 : info.size; // a link is copied as a link
        } catch (const FsError& error) {
            // The copy is still planned, with 0 bytes, so the side's byte total may be too low
            // when problems are listed.
            plan_.problems.push_back(error.description());
        }
        Add(action, to, bytes, row, intoSource);
    }

    // A folder missing on the other side, and everything below it, as the copy makes it: depth
    // first, from a stack of the folders still to list (never a call a level).
    void Folder(const TreePath& top, const TreePath& topTo, size_t row, bool intoSource)
    {
        std::vector<std::pair<TreePath, TreePath>> pending {{top, topTo}};
        while (!pending.empty()) {
            // The pair is moved out before pop_back destroys the element it came from.
            const auto [from, to] = std::move(pending.back());
            pending.pop_back();
            // Added before the listing, so a folder always precedes its contents in the plan and
            // stays there even if it cannot be listed.
            Add(PlanAction::MakeFolder, to, 0, row, intoSource);
            FolderListing listing;
            try {
                listing = gFSO().ListFolderAt(from, ListDetail::Files);
            } catch (const FsError& error) {
                plan_.problems.push_back(error.description());
                continue;
            }
            for (const EntryInfo& file : listing.files) {
                // An entry with an error is reported and still planned below.
                if (file.error)
                    plan_.problems.push_back(from.Child(file.name).Full() + ": "
                        + std::generic_category().message(file.error));
                Add(PlanAction::Copy, to.Child(file.name), file.isLink ? 0 : file.size, row,
                    intoSource);
            }
            // The sub-folders in order: the first taken next.
            for (auto folder = listing.folders.rbegin(); folder != listing.folders.rend();
                 ++folder) {
                // Following a linked folder could lead out of the tree or round in a circle.
                if (folder->isLink)
                    continue; // copied as a link, planned with the files just below
                pending.emplace_back(from.Child(folder->name), to.Child(folder->name));
            }
            for (const EntryInfo& folder : listing.folders)
                if (folder.isLink)
                    Add(PlanAction::Copy, to.Child(folder.name), 0, row, intoSource);
        }
    }

    const RepairRoots& roots_;
    FixPlan& plan_;
};

void ReadFreeSpace(PlanSide& side, std::vector<std::string>& problems)
{
    // A side that nothing is written to is not asked. If the query fails, freeBytes stays unset
    // and PlanSideText leaves the figure out.
    if (!side.HasWork())
        return;
    try {
        side.freeBytes = gFSO().FreeBytes(side.root);
    } catch (const FsError& error) {
        problems.push_back(error.description());
    }
}

} // namespace

const char* PlanActionText(PlanAction action)
{
    switch (action) {
    case PlanAction::Copy:
        return "copy";
    case PlanAction::Overwrite:
        return "overwrite";
    case PlanAction::OverwriteNewer:
        return "overwrite-newer";
    case PlanAction::MakeFolder:
        return "mkdir";
    }
    return "";
}

FixPlan PlanFix(
    const std::vector<ComparisonRow>& rows, const RepairRoots& roots, const RunHooks& hooks)
{
    FixPlan plan;
    // Every folder of both trees opened once, as the repair itself does.
    OpenFolders folders;
    // Has to be a named object: it lasts until the function returns, and is destroyed before the
    // folders it refers to.
    const OpenFolders::Use use(folders);
    Planner planner(roots, plan);
    for (size_t i = 0; i < rows.size(); ++i) {
        const ComparisonRow& row = rows[i];
        if (row.fixSource != FixMark::On && row.fixTarget != FixMark::On)
            continue;
        // Asked once for each ticked row, so a large folder already being listed is finished
        // first. A cancelled plan keeps the items of the rows before the stop.
        if (hooks.StopRequested()) {
            plan.cancelled = true;
            break;
        }
        if (row.fixSource == FixMark::On)
            planner.Row(row, i, true);
        if (row.fixTarget == FixMark::On)
            planner.Row(row, i, false);
    }
    // Must follow the loop, because HasWork depends on what the rows have added.
    ReadFreeSpace(plan.source, plan.problems);
    ReadFreeSpace(plan.target, plan.problems);
    return plan;
}

std::string PlanSideText(const PlanSide& side)
{
    // Overwrites already include the newer ones, so these are not added again. Two copies and
    // three overwrites, one of them newer, read as 5 files, 3 over an existing file, 1 of them
    // NEWER.
    const int32_t files = side.copies + side.overwrites;
    std::string text = GroupedNumber(files) + (files == 1 ? " file" : " files") + " to copy";
    if (side.overwrites > 0) {
        text += " (" + GroupedNumber(side.overwrites) + " over an existing file";
        if (side.newerOverwrites > 0)
            text += ", " + GroupedNumber(side.newerOverwrites) + " of them NEWER";
        text += ")";
    }
    text += ", " + GroupedNumber(side.folders) + (side.folders == 1 ? " folder" : " folders")
        + " to create, " + GroupedNumber(side.bytes) + " bytes in all";
    if (side.freeBytes)
        text += "; " + GroupedNumber(static_cast<int64_t>(*side.freeBytes)) + " bytes free";
    return text;
}

// Only words the message; the comparison of the two figures is left to the caller. An unknown
// amount of free space would be printed as 0.
std::string NotEnoughSpaceText(const PlanSide& side)
{
    return "Not enough free space on " + side.root + ": " + GroupedNumber(side.bytes)
        + " bytes to write, " + GroupedNumber(static_cast<int64_t>(side.freeBytes.value_or(0)))
        + " bytes free.";
}

} // namespace parvane
