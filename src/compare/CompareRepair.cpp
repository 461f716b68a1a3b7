#include "compare/CompareRepair.h"

#include "common/ErrorText.h"

#include <cerrno>
#include <exception>
#include <optional>

namespace parvane {

namespace {

// A row names an item of the target tree when the target walk made it.
bool NameRefersToTarget(const ComparisonRow& row)
{
    return row.resultIcon == IconKey::ArrowRedL || row.targetSide;
}

} // namespace

// Both sides name the item by the same path below their own root, so a root that repeats
// inside a name, such as /data under /data/x/data, is never rewritten twice, and one root given
// with a trailing "/" and the other without still pair.
std::optional<std::string> RowPathBelowRoot(const ComparisonRow& row, const RepairRoots& roots)
{
    const std::optional<std::string_view> below = RowPathBelowRootView(row, roots);
    return below ? std::optional<std::string>(*below) : std::nullopt;
}

std::optional<std::string_view> RowPathBelowRootView(
    const ComparisonRow& row, const RepairRoots& roots)
{
    std::string_view below = row.displayName;
    if (roots.showFullPath) {
        const std::string& root = NameRefersToTarget(row) ? roots.targetRoot : roots.sourceRoot;
        if (!below.starts_with(root))
            return std::nullopt;
        below.remove_prefix(root.size());
    }
    while (below.starts_with('/'))
        below.remove_prefix(1);
    if (below.empty())
        return std::nullopt; // a root itself is never copied
    return below;
}

namespace {

// The one place where the repair changes a tree: one row's item copied over the other side,
// below the two compared roots, never through a link on the way (a link swapped in meanwhile
// fails with FsFault::LinkRefused); a link at the item itself is copied as a link. A file goes
// to a temporary name beside `to` and is renamed into place; a folder is made, then filled.
void WriteRepairItem(bool isFile, const TreePath& from, const TreePath& to)
{
    // Before the change: nothing at `to` has been touched yet.
    if (isFile)
        gFSO().CopyFileAt(from, to, true);
    else
        gFSO().CopyFolderAt(from, to, true); // refuses a copy into the folder itself
    // After the change: `to` holds the copy.
}

} // namespace

std::string FixFailureMessage(
    const std::string& kind, const std::string& name, const FsError& error)
{
    std::string description = error.description();
    // The cause in the user's words where it says more than the system's reason, which the
    // description already ends with.
    if (error.fault() != FsFault::System || error.step() != FsStep::Unknown) {
        const std::string cause = FsCause(error);
        if (cause != ErrorText(error.number()) + ".")
            description += ". " + cause;
    }
    return "There was a problem fixing " + kind + " " + name
        + "\r\nError: " + std::to_string(error.number()) + "\r\nDescription: " + description;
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

std::vector<std::string> FilesFixWouldReplace(
    const std::vector<ComparisonRow>& rows, const RepairRoots& roots)
{
    std::vector<std::string> paths;
    for (const ComparisonRow& row : rows) {
        if (row.kindIcon != IconKey::File)
            continue;
        const std::optional<std::string> below = RowPathBelowRoot(row, roots);
        if (!below)
            continue;
        if (row.fixSource == FixMark::On)
            paths.push_back(TreePath {roots.sourceRoot, *below}.Full());
        if (row.fixTarget == FixMark::On)
            paths.push_back(TreePath {roots.targetRoot, *below}.Full());
    }
    return paths;
}

int32_t FixSelectedDifferences(
    std::vector<ComparisonRow>& rows, const RepairRoots& roots, const RepairHooks& hooks)
{
    int32_t count = 0;
    // Each folder of the two trees is opened once for the whole run, from the folder above it.
    OpenFolders folders;
    const OpenFolders::Use use(folders);
    for (ComparisonRow& row : rows) {
        if (row.fixSource != FixMark::On && row.fixTarget != FixMark::On)
            continue;
        if (hooks.StopRequested())
            break;
        bool failed = false;
        const bool isFile = row.kindIcon == IconKey::File;
        const std::optional<std::string> below = RowPathBelowRoot(row, roots);

        // Fix Source copies the target's item over the source's, Fix Target the other way.
        auto repair = [&](bool intoSource) {
            hooks.Report("Fixing " + row.displayName);
            const char* kind = isFile ? "file" : "folder";
            try {
                if (!below)
                    throw FsError(EINVAL,
                        "cannot fix " + row.displayName + ": it is not below the compared folders");
                const TreePath source {roots.sourceRoot, *below};
                const TreePath target {roots.targetRoot, *below};
                if (intoSource)
                    WriteRepairItem(isFile, target, source);
                else
                    WriteRepairItem(isFile, source, target);
            } catch (const FsError& error) {
                failed = true;
                if (hooks.failure)
                    hooks.failure(kind, row.displayName, error);
                return;
            } catch (const std::exception& error) {
                failed = true;
                if (hooks.failure)
                    hooks.failure(kind, row.displayName, FsError(EIO, error.what()));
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
