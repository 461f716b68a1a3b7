#include "common/FolderSize.h"

#include "common/ErrorText.h"
#include "common/FileSystem.h"

#include <system_error>

namespace parvane {

void FolderTotal::AddFile(const EntryInfo& file)
{
    if (file.error != 0)
        complete = false;
    else
        bytes += file.size;
}

std::string DescribeEntryError(const std::string& path, int error)
{
    return "cannot read the properties of " + path + ": " + ErrorText(error);
}

FolderSizeResult SumFolderSize(const std::string& path, const RunHooks& hooks)
{
    return SumFolderSize(TreePath {path, {}}, hooks);
}

FolderSizeResult SumFolderSize(const TreePath& top, const RunHooks& hooks)
{
    FolderSizeResult result;
    std::vector<TreePath> pending {top};
    while (!pending.empty()) {
        // Tested before a folder is taken, so a stop request leaves whole folders uncounted, never
        // half of one.
        if (hooks.StopRequested()) {
            result.stopped = true;
            result.total.complete = false;
            break;
        }
        // Moved out first, because pop_back destroys the element and the pushes below may
        // reallocate the vector.
        const TreePath folder = std::move(pending.back());
        pending.pop_back();
        const std::string shown = folder.Full();
        hooks.Report(shown);
        FolderListing listing;
        try {
            listing = gFSO().ListFolderAt(folder, ListDetail::Full);
        } catch (const FsError& error) {
            result.unreadable.push_back(error.description());
            result.total.complete = false;
            // A failure on the top folder ends here too: the result is then 0 bytes, incomplete,
            // with one reason.
            continue;
        }
        for (const EntryInfo& file : listing.files) {
            result.total.AddFile(file);
            if (file.error != 0)
                result.unreadable.push_back(
                    DescribeEntryError(JoinPath(shown, file.name), file.error));
        }
        // Pushed in reverse, so the folders are read in listing order.
        for (auto sub = listing.folders.rbegin(); sub != listing.folders.rend(); ++sub) {
            // Following links to folders could count a folder twice or loop for ever through a
            // link to a parent.
            if (!sub->isLink)
                pending.push_back(folder.Child(sub->name));
        }
    }
    return result;
}

} // namespace parvane
