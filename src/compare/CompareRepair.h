#pragma once
// Repairing the differences the user ticked: each chosen item is copied over the other side
// through gFSO(), repaired rows are marked, failures are reported row by row.

#include "common/FileSystem.h"
#include "common/RunHooks.h"
#include "compare/CompareEngine.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace parvane {

// The comparison the rows came from: the repair copies only between these two roots.
struct RepairRoots {
    std::string sourceRoot;
    std::string targetRoot;
    bool showFullPath = false;
};

// The item's path below the root its name refers to (the target's for a row of the target
// walk): the name without that root when full paths are shown, without a leading "/". Nothing
// for a root itself or a name outside the roots.
std::optional<std::string> RowPathBelowRoot(const ComparisonRow& row, const RepairRoots& roots);
// The same, as a view into the row's name.
std::optional<std::string_view> RowPathBelowRootView(
    const ComparisonRow& row, const RepairRoots& roots);

// Progress: "Fixing {name}" before each copy. The stop token is asked before each ticked row (the
// row in hand is finished).
struct RepairHooks : RunHooks {
    // A row that failed; kind is "file" or "folder". The repair goes on when it returns, so a
    // window can hold the repair here until the user has seen the failure.
    std::function<void(const std::string& kind, const std::string& name, const FsError& error)>
        failure;
};

// "There was a problem fixing {kind} {name}\r\nError: {number}\r\nDescription: {description}"
std::string FixFailureMessage(
    const std::string& kind, const std::string& name, const FsError& error);

// "{count} files/folders have been fixed."
std::string FixedCountMessage(int32_t count);

// Rows marked Checkmark, " (FIXED)", both marks None.
void MarkRowFixed(ComparisonRow& row);

// The files the ticked repairs would copy over (the paths of the side each copy goes to),
// for the history's question before the run.
std::vector<std::string> FilesFixWouldReplace(
    const std::vector<ComparisonRow>& rows, const RepairRoots& roots);

// Runs every ticked repair in row order; returns the number of repaired rows. The hooks are
// called on the thread that runs the repair.
int32_t FixSelectedDifferences(
    std::vector<ComparisonRow>& rows, const RepairRoots& roots, const RepairHooks& hooks = {});

} // namespace parvane
