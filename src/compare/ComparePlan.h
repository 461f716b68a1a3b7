#pragma once
// The plan of a repair, before anything is written: for the ticked rows, every copy (new, over
// an older file, over a NEWER file) and every folder to make, with the bytes each side receives
// and the room its file system has. The window shows it before Fix; parvane-cli compare --fix
// DIRECTION --dry-run prints it.

#include "common/RunHooks.h"
#include "compare/CompareEngine.h"
#include "compare/CompareRepair.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace parvane {

enum class PlanAction : uint8_t {
    Copy, // a file new on that side
    Overwrite, // a file over an older (or as old) one
    OverwriteNewer, // a file over a newer one: the newer content is lost
    MakeFolder, // a folder new on that side (the copy of a folder makes each below it)
};
const char* PlanActionText(PlanAction action); // "copy", "overwrite", "overwrite-newer", "mkdir"

struct PlanItem {
    PlanAction action = PlanAction::Copy;
    bool intoSource = false; // Fix Source: the copy goes into the source tree
    std::string path; // the destination, in full
    int64_t bytes = 0; // what the copy writes (0 for a folder or a link)
    size_t row = 0; // the row it comes from
};

// What one side receives.
struct PlanSide {
    std::string root;
    int32_t copies = 0; // files, Copy
    int32_t overwrites = 0; // files, Overwrite and OverwriteNewer
    int32_t newerOverwrites = 0; // of those, over a newer file
    int32_t folders = 0;
    int64_t bytes = 0;
    std::optional<uint64_t> freeBytes; // none when it could not be read
    bool HasWork() const { return copies + overwrites + folders > 0; }
    // A copy is written in full before it replaces the file it overwrites, so all of its bytes
    // must fit at once.
    bool EnoughSpace() const { return !freeBytes || static_cast<uint64_t>(bytes) <= *freeBytes; }
};

struct FixPlan {
    std::vector<PlanItem> items; // in row order; a folder's own items follow its folder
    PlanSide source;
    PlanSide target;
    // What could not be read while planning (the repair will meet it too): one line each.
    std::vector<std::string> problems;
    bool cancelled = false;

    bool OverwritesNewer() const { return source.newerOverwrites + target.newerOverwrites > 0; }
    bool EnoughSpace() const { return source.EnoughSpace() && target.EnoughSpace(); }
};

// Plans the ticked rows (marks On) exactly as FixSelectedDifferences would copy them, between
// the compared roots. Reads sizes (one stat a file), lists the folders a folder copy would make,
// and the free space of each side that receives something; writes nothing. The stop token is
// asked between rows.
FixPlan PlanFix(
    const std::vector<ComparisonRow>& rows, const RepairRoots& roots, const RunHooks& hooks = {});

// "{n} files to copy (including {m} over a newer file), {k} folders to create, {bytes} bytes in
// all; {free} bytes free on that disk" for one side, the numbers grouped by thousands.
std::string PlanSideText(const PlanSide& side);

// "Not enough free space on {root}: {bytes} bytes to write, {free} bytes free."
std::string NotEnoughSpaceText(const PlanSide& side);

} // namespace parvane
