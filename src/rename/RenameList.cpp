/*
 * Fills the rename list from one folder by extension and makes the small edits on it. A listing
 * reads the folder once, then sends each file either into the list or into the result's other
 * names, and turns a file system error into an outcome with its text. The edits work in place on
 * the caller's vector and keep no state of their own; telling a view what changed is up to the
 * caller.
 */
#include "rename/RenameList.h"

#include "common/FileSystem.h"
#include "common/General.h"
#include "common/TextCase.h"

#include <system_error>
#include <utility>

namespace parvane {

namespace {

// A selection made ready for testing many files: the typed extensions upper-cased once.
class PreparedSelection {
public:
    explicit PreparedSelection(const ExtensionSelection& selection)
        : selection_(selection)
        , everything_(selection.other[0] == "*" || selection.other[1] == "*")
    {
        // The comparison in Matches is byte for byte against an upper-case extension, so a typed
        // "jpg" has to become "JPG" here to match.
        for (size_t k = 0; k < otherUpper_.size(); ++k)
            otherUpper_[k] = ToUpperUtf8(selection.other[k]);
    }

    bool Matches(std::string_view extension) const
    {
        if (everything_)
            return true;
        for (size_t i = 0; i < kKnownExtensions.size(); ++i)
            if (selection_.known[i] && extension == kKnownExtensions[i])
                return true;
        // An unused typed field is an empty string, which would otherwise match every file that
        // has no extension.
        if (extension.empty())
            return false;
        for (const std::string& other : otherUpper_)
            if (extension == other)
                return true;
        return false;
    }

private:
    // Held by reference, so the selection must outlive this object.
    const ExtensionSelection& selection_;
    bool everything_;
    std::array<std::string, 2> otherUpper_;
};

} // namespace

bool IsExtensionSelected(std::string_view extension, const ExtensionSelection& selection)
{
    return PreparedSelection(selection).Matches(extension);
}

ListResult ListImageFiles(const std::string& folder, const ExtensionSelection& selection,
    RenameList& list, const RunHooks& hooks)
{
    ListResult result;
    if (folder.empty())
        return result;
    // Cleared only after the empty-folder check, which must leave the old entries alone; from here
    // on, every early return leaves the list empty.
    list.clear();
    hooks.Report(folder);
    FolderListing listing;
    try {
        listing = gFSO().ListFolder(folder, ListDetail::Kinds);
    } catch (const FsError& error) {
        result.outcome = ListOutcome::FolderUnreadable;
        result.error = error.description();
        return result;
    }
    const PreparedSelection prepared(selection);
    list.reserve(listing.files.size());
    constexpr size_t kStopCheckEvery = 4096;
    for (size_t i = 0; i < listing.files.size(); ++i) {
        // Asked at the first file and then every 4096: 10,000 files ask at 0, 4096 and 8192.
        if (i % kStopCheckEvery == 0 && hooks.StopRequested()) {
            list.clear();
            result.outcome = ListOutcome::Stopped;
            return result;
        }
        EntryInfo& file = listing.files[i];
        const bool selected = prepared.Matches(GetFileExtension(file.name));
        if (selected && file.error == 0) {
            list.push_back({std::move(file.name), {}, true});
            continue;
        }
        // A selected file with an error is reported here and still lands in otherFiles, so its
        // name stays known to a clash check. The message must be built before the name is moved
        // away below.
        if (selected)
            result.skipped.push_back(
                JoinPath(folder, file.name) + ": " + std::generic_category().message(file.error));
        result.otherFiles.push_back(std::move(file.name));
    }
    for (EntryInfo& sub : listing.folders)
        result.folders.push_back(std::move(sub.name));
    result.outcome = ListOutcome::Listed;
    return result;
}

void SetAllChecked(RenameList& list, bool checked)
{
    for (RenameEntry& entry : list)
        entry.Checked = checked;
}

std::optional<size_t> MoveEntry(RenameList& list, size_t row, MoveDirection direction)
{
    if (row >= list.size())
        return std::nullopt;
    // The row is known to exist here, so the list is not empty: of three entries, row 0 cannot go
    // up and row 2 cannot go down.
    if (direction == MoveDirection::Up ? row == 0 : row + 1 == list.size())
        return std::nullopt;
    const size_t target = direction == MoveDirection::Up ? row - 1 : row + 1;
    std::swap(list[row], list[target]);
    // After the swap the moved entry stands at target. The neighbour it displaced keeps its
    // planned name.
    list[target].NewName.clear();
    return target;
}

bool HasNewNames(const RenameList& list)
{
    for (const RenameEntry& entry : list)
        if (!entry.NewName.empty())
            return true;
    return false;
}

} // namespace parvane
