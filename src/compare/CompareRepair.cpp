#include "compare/CompareRepair.h"

#include <cerrno>
#include <exception>

namespace parvane {

namespace {

// A row names an item of the target tree when the target walk made it.
bool NameRefersToTarget(const ComparisonRow& row)
{
    return row.resultIcon == IconKey::ArrowRedL || row.targetSide;
}

// The other side's path: the other root joined to what lies below the own root. Joining (rather
// than replacing the root text wherever it occurs) keeps a root that repeats inside a name, such
// as /data under /data/x/data, from being rewritten twice, and copes with one root given with a
// trailing "/" and the other without.
std::string Counterpart(
    const std::string& path, const std::string& ownRoot, const std::string& otherRoot)
{
    std::string_view below = path;
    if (below.starts_with(ownRoot))
        below.remove_prefix(ownRoot.size());
    while (below.starts_with('/'))
        below.remove_prefix(1);
    return JoinPath(otherRoot, below);
}

struct RowPaths {
    std::string source;
    std::string target;
};

RowPaths PathsOf(const ComparisonRow& row, const RepairRoots& roots)
{
    RowPaths paths;
    if (NameRefersToTarget(row)) {
        paths.target = roots.showFullPath ? row.displayName : roots.targetRoot + row.displayName;
        paths.source = Counterpart(paths.target, roots.targetRoot, roots.sourceRoot);
    } else {
        paths.source = roots.showFullPath ? row.displayName : roots.sourceRoot + row.displayName;
        paths.target = Counterpart(paths.source, roots.sourceRoot, roots.targetRoot);
    }
    return paths;
}

void Copy(bool isFile, const std::string& from, const std::string& to)
{
    if (isFile)
        gFSO().CopyFile(from, to, true);
    else
        gFSO().CopyFolder(from, to, true); // refuses a copy into the folder itself
}

} // namespace

std::string FixFailureMessage(
    const std::string& kind, const std::string& name, const FsError& error)
{
    return "There was a problem fixing " + kind + " " + name + "\r\nError: "
        + std::to_string(error.number()) + "\r\nDescription: " + error.description();
}

std::string FixedCountMessage(int32_t count)
{
    return std::to_string(count) + " files/folders have been fixed.";
}

void MarkRowFixed(ComparisonRow& row)
{
    row.resultIcon = IconKey::Checkmark;
    row.fixed = true;
    row.fixSource = FixMark::None;
    row.fixTarget = FixMark::None;
}

int32_t FixSelectedDifferences(
    std::vector<ComparisonRow>& rows, const RepairRoots& roots, const RepairHooks& hooks)
{
    int32_t count = 0;
    for (ComparisonRow& row : rows) {
        if (row.fixSource != FixMark::On && row.fixTarget != FixMark::On)
            continue;
        if (hooks.StopRequested())
            break;
        bool failed = false;
        const bool isFile = row.kindIcon == IconKey::File;
        const RowPaths paths = PathsOf(row, roots);

        // Fix Source copies the target's item over the source's, Fix Target the other way.
        auto repair = [&](bool intoSource) {
            hooks.Report("Fixing " + row.displayName);
            try {
                if (intoSource)
                    Copy(isFile, paths.target, paths.source);
                else
                    Copy(isFile, paths.source, paths.target);
            } catch (const FsError& error) {
                failed = true;
                if (hooks.failure)
                    hooks.failure(isFile ? "file" : "folder", row.displayName, error);
                return;
            } catch (const std::exception& error) {
                failed = true;
                if (hooks.failure)
                    hooks.failure(
                        isFile ? "file" : "folder", row.displayName, FsError(EIO, error.what()));
                return;
            }
            if (!failed) {
                ++count;
                MarkRowFixed(row);
            }
        };
        if (row.fixSource == FixMark::On)
            repair(true);
        if (row.fixTarget == FixMark::On)
            repair(false);
    }
    return count;
}

} // namespace parvane
