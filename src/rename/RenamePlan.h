#pragma once
// The moves and copies of one rename run, worked out in full before anything changes: the plan
// is checked as a whole (two entries with one new name, a new name held by something that
// stays), then put in an order in which every step can succeed, so that a record of the run can
// be written before the first step and a run cut short can be finished or rolled back from it.

#include "rename/RenameList.h"

#include <cstdint>
#include <string>
#include <vector>

namespace parvane {

inline constexpr char kRenamedFilesFolder[] = "Renamed Files";

// The start of the hidden names that rings park a file under while names are traded.
inline constexpr char kParkedNamePrefix[] = ".parvane-rename-";

enum class RenameStepKind {
    Move, // renames `from` to `to` in the folder, never replacing anything
    Copy, // copies `from` in the folder to `to` in "Renamed Files", replacing a copy there
};

struct PlanStep {
    RenameStepKind kind = RenameStepKind::Move;
    size_t row = 0; // the list row whose file the step moves or copies
    std::string from;
    std::string to;
    uint64_t inode = 0; // the file's own inode, as the plan's listing found it; 0: not known
};

// Steps that stand or fall together, made in this order.
enum class RenameGroupKind {
    Copy, // one copy
    // Moves each into the name the one before freed (the first one's new name is free): a step
    // whose predecessor was not made is not made either.
    Chain,
    // Files that trade names: the first step parks one under a hidden name (kParkedNamePrefix),
    // the moves follow, the last step gives the parked file its new name. When a step fails,
    // those made are put back in reverse order, so the ring is done whole or not at all.
    Ring,
};

struct PlanGroup {
    RenameGroupKind kind = RenameGroupKind::Copy;
    size_t first = 0; // index of its first step
    size_t count = 0;
};

struct RenamePlan {
    std::string folder;
    bool preserve = false;
    std::vector<PlanStep> steps;
    std::vector<PlanGroup> groups;
    // Ticked rows whose new name is the name they have (in place: nothing to do for them).
    std::vector<size_t> unchanged;
};

// What would make the plan go wrong, one sentence each, in list order: a new name that is no
// file name, two ticked entries with one new name, and (in place) a new name held by a file or
// folder that is not being renamed. For the last the folder is listed, unless `listed` is the
// result of the ListImageFiles call that made this list a moment ago (leave it out when the
// folder may have changed since, as it may while a window waits for the user).
std::vector<std::string> FindClashes(const std::string& folder, const RenameList& list,
    bool preserve, const ListResult* listed = nullptr);

struct PlanOrProblems {
    std::vector<std::string> problems; // FindClashes; when any, the plan is empty
    RenamePlan plan;
};

// Checks the ticked entries that have new names and orders their moves (or copies). Entries
// that are not ticked or have no new name take no part.
PlanOrProblems MakeRenamePlan(const std::string& folder, const RenameList& list, bool preserve,
    const ListResult* listed = nullptr);

} // namespace parvane
