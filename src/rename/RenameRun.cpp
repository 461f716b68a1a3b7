#include "rename/RenameRun.h"

#include "common/FileSystem.h"
#include "common/KillPoint.h"
#include "common/WriteJournal.h"

#include <cerrno>
#include <optional>
#include <string_view>

namespace parvane {

namespace {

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

// Makes the steps of a plan group by group, recording each entry's outcome.
class PlanRun {
public:
    PlanRun(const RenamePlan& plan, const RenameList& list, RenameRunResult& result,
        const RunHooks& hooks)
        : plan_(plan)
        , list_(list)
        , result_(result)
        , hooks_(hooks)
        , folderPrefix_(JoinPath(plan.folder, {}))
        , copyPrefix_(JoinPath(kRenamedFilesFolder, {}))
    { }

    void Run()
    {
        // The moves in place before the first of them, so that a run cut short is finished or
        // rolled back on the next start; each copy the layer records itself.
        WriteJournal* journal = plan_.preserve ? nullptr : CurrentJournal();
        if (journal)
            journal->PlanMoves(plan_.folder, JournaledMoves());
        RunGroups();
        if (journal)
            journal->MovesDone(MovesMade());
    }

private:
    // One move from its name to its new name for each file that moves (a ring's file parked on
    // the way is found by its inode).
    std::vector<WriteJournal::Move> JournaledMoves() const
    {
        std::vector<WriteJournal::Move> moves;
        moves.reserve(plan_.steps.size());
        for (const PlanStep& step : plan_.steps)
            if (!step.to.starts_with(kParkedNamePrefix))
                moves.push_back({Original(step), list_[step.row].NewName, step.inode});
        return moves;
    }

    // For each journaled move, whether its file has its new name now.
    std::vector<bool> MovesMade() const
    {
        std::vector<bool> made;
        made.reserve(plan_.steps.size());
        for (const PlanStep& step : plan_.steps)
            if (!step.to.starts_with(kParkedNamePrefix))
                made.push_back(result_.entries[step.row].outcome == RenameOutcome::Renamed);
        return made;
    }

    void RunGroups()
    {
        OpenFolders keptOpen; // the folders of the copies, opened once for the whole run
        const OpenFolders::Use keep(keptOpen);
        for (const PlanGroup& group : plan_.groups) {
            if (hooks_.StopRequested())
                return NotReached(group.first);
            switch (group.kind) {
            case RenameGroupKind::Copy:
                RunCopy(group.first);
                break;
            case RenameGroupKind::Chain:
                if (!RunChain(group))
                    return;
                break;
            case RenameGroupKind::Ring:
                RunRing(group);
                break;
            }
        }
    }

    const std::string& Original(const PlanStep& step) const { return list_[step.row].OriginalName; }

    void Record(size_t row, RenameOutcome outcome, std::string reason = {})
    {
        result_.entries[row] = {outcome, std::move(reason)};
    }

    // The run was stopped before this step: it and every step after it are not made.
    void NotReached(size_t step)
    {
        result_.outcome = RunOutcome::Stopped;
        for (; step < plan_.steps.size(); ++step) {
            const size_t row = plan_.steps[step].row;
            Record(row, RenameOutcome::NotReached, list_[row].OriginalName + " was not reached.");
        }
    }

    // Moves one name of the folder to another. Plain paths serve here: both are direct entries
    // of the chosen folder, and a rename never follows its final names, so no link inside the
    // folder is passed (and no folder is opened per move, as a tree path would).
    void MoveInFolder(std::string_view from, std::string_view to)
    {
        KillPoint("rename-move");
        from_.assign(folderPrefix_).append(from);
        to_.assign(folderPrefix_).append(to);
        gFSO().MoveFile(from_, to_);
    }

    // Makes one step; nothing, or the cause of its failure.
    std::optional<std::string> Make(size_t index)
    {
        const PlanStep& step = plan_.steps[index];
        try {
            if (step.kind == RenameStepKind::Move) {
                MoveInFolder(step.from, step.to);
            } else {
                KillPoint("rename-copy");
                const TreePath from {plan_.folder, step.from};
                const TreePath to {plan_.folder, copyPrefix_ + step.to};
                if (gFSO().CopyFileAsNewAt(from, to))
                    ++result_.replaced;
            }
        } catch (const FsError& error) {
            return FsCause(error);
        }
        return std::nullopt;
    }

    // Moves a step's file back to the name it came from; nothing, or the cause of a failure.
    std::optional<std::string> PutBack(size_t index)
    {
        const PlanStep& step = plan_.steps[index];
        try {
            MoveInFolder(step.to, step.from);
        } catch (const FsError& error) {
            return FsCause(error);
        }
        return std::nullopt;
    }

    void RunCopy(size_t index)
    {
        const PlanStep& step = plan_.steps[index];
        hooks_.Report(step.from);
        if (const auto cause = Make(index)) {
            Record(step.row, RenameOutcome::Failed,
                step.from + " could not be copied to " + copyPrefix_ + step.to + ": " + *cause);
            return;
        }
        Record(step.row, step.from == step.to ? RenameOutcome::Unchanged : RenameOutcome::Renamed);
    }

    void Block(const PlanStep& step, const PlanStep& holder)
    {
        Record(step.row, RenameOutcome::Blocked,
            step.from + " was not renamed: " + step.to + " is still the name of " + holder.from
                + ", which could not be renamed.");
    }

    // False when the run was stopped within the chain (the step after the last made is next).
    bool RunChain(const PlanGroup& group)
    {
        bool holderMade = true;
        for (size_t index = group.first; index < group.first + group.count; ++index) {
            const PlanStep& step = plan_.steps[index];
            if (index != group.first && holderMade && hooks_.StopRequested()) {
                NotReached(index);
                return false;
            }
            if (!holderMade) {
                Block(step, plan_.steps[index - 1]);
                continue;
            }
            hooks_.Report(step.from);
            if (const auto cause = Make(index)) {
                Record(step.row, RenameOutcome::Failed,
                    step.from + " could not be renamed to " + step.to + ": " + *cause);
                holderMade = false;
                continue;
            }
            Record(step.row, RenameOutcome::Renamed);
        }
        return true;
    }

    void RunRing(const PlanGroup& group)
    {
        const size_t park = group.first;
        const size_t last = group.first + group.count - 1;
        const PlanStep& parked = plan_.steps[park];
        hooks_.Report(parked.from);
        if (const auto cause = Make(park)) {
            Record(parked.row, RenameOutcome::Failed,
                parked.from + " could not be given a temporary name to trade names: " + *cause);
            for (size_t index = park + 1; index < last; ++index)
                Block(plan_.steps[index], plan_.steps[index - 1]);
            return;
        }
        for (size_t index = park + 1; index <= last; ++index) {
            const PlanStep& step = plan_.steps[index];
            if (index < last)
                hooks_.Report(step.from);
            if (const auto cause = Make(index))
                return Undo(group, index, *cause);
        }
        for (size_t index = park + 1; index <= last; ++index)
            Record(plan_.steps[index].row, RenameOutcome::Renamed);
    }

    // A step of the ring failed: the steps made go back in reverse order, the parked file last,
    // so every file keeps its name.
    void Undo(const PlanGroup& group, size_t failed, const std::string& cause)
    {
        const size_t park = group.first;
        const size_t last = group.first + group.count - 1;
        const PlanStep& failing = plan_.steps[failed];
        const std::string& failingName = Original(failing);
        const std::string keeps = " keeps its name: it trades names with " + failingName
            + ", which could not be renamed.";
        Record(failing.row, RenameOutcome::Failed,
            failingName + " could not be renamed to " + failing.to + ": " + cause);
        size_t index = failed;
        std::optional<std::string> stuck; // why putting back stopped
        while (index > park + 1 && !stuck) {
            --index;
            stuck = PutBack(index);
            if (!stuck)
                Record(plan_.steps[index].row, RenameOutcome::Undone,
                    Original(plan_.steps[index]) + keeps);
        }
        if (stuck) {
            // The steps up to `index` keep their new names.
            for (size_t made = park + 1; made <= index; ++made)
                Record(plan_.steps[made].row, RenameOutcome::Renamed);
        } else {
            stuck = PutBack(park);
        }
        for (size_t later = failed + 1; later < last; ++later)
            Record(plan_.steps[later].row, RenameOutcome::Undone,
                Original(plan_.steps[later]) + keeps);
        const PlanStep& parked = plan_.steps[park];
        if (!stuck) {
            if (failed != last)
                Record(parked.row, RenameOutcome::Undone, parked.from + keeps);
            return;
        }
        Record(parked.row, RenameOutcome::Failed,
            parked.from + " is now named " + parked.to + ", because " + failingName
                + " could not be renamed and the names could not all be put back: " + *stuck);
    }

    const RenamePlan& plan_;
    const RenameList& list_;
    RenameRunResult& result_;
    const RunHooks& hooks_;
    const std::string folderPrefix_; // the folder with a final "/"
    const std::string copyPrefix_; // "Renamed Files/"
    std::string from_, to_;
};

} // namespace

RenameRunResult RenameFiles(const std::string& folder, const RenameList& list, bool preserve,
    const RunHooks& hooks, const ListResult* listed)
{
    RenameRunResult result;
    result.preserve = preserve;
    result.entries.resize(list.size());
    PlanOrProblems made = MakeRenamePlan(folder, list, preserve, listed);
    if (!made.problems.empty()) {
        result.problems = std::move(made.problems);
        result.outcome = RunOutcome::Refused;
        return result;
    }
    const RenamePlan& plan = made.plan;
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
            result.entries[row]
                = {RenameOutcome::NoNewName, entry.OriginalName + " has no new name."};
    }
    for (const size_t row : plan.unchanged) {
        --result.ticked;
        result.entries[row] = {RenameOutcome::Unchanged, {}};
    }
    PlanRun(plan, list, result, hooks).Run();
    for (const EntryResult& entry : result.entries) {
        result.renamed += entry.outcome == RenameOutcome::Renamed;
        result.unchanged += entry.outcome == RenameOutcome::Unchanged;
    }
    return result;
}

std::vector<std::string> CopiesPreserveWouldReplace(
    const std::string& folder, const RenameList& list)
{
    std::vector<std::string> replaced;
    const std::string copies = JoinPath(folder, kRenamedFilesFolder);
    for (const RenameEntry& entry : list)
        if (entry.Checked && !entry.NewName.empty())
            replaced.push_back(JoinPath(copies, entry.NewName));
    return replaced;
}

} // namespace parvane
