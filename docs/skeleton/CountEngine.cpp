/*
 * Walks a folder tree with its own stack of pending paths instead of recursion, adding up files
 * and sub-folders from each listing.
 */
#include "count/CountEngine.h"

#include "common/FileSystem.h"

namespace parvane {

CountResult CountEntries(const std::string& folder, const RunHooks& hooks)
{
    CountResult result;
    std::vector<std::string> pending {folder};
    while (!pending.empty()) {
        // Looked at once per folder; a stopped run returns the counts so far.
        if (hooks.StopRequested()) {
            result.stopped = true;
            return result;
        }
        const std::string current = std::move(pending.back());
        pending.pop_back();
        hooks.Report(current);
        try {
            const FolderListing listing = gFSO().ListFolder(current, ListDetail::Kinds);
            result.files += static_cast<int64_t>(listing.files.size());
            for (const EntryInfo& sub : listing.folders) {
                // Counted before it is listed, so links and unreadable sub-folders count too, but
                // the starting folder does not.
                ++result.folders;
                if (!sub.isLink) // a link to a folder is never entered
                    pending.push_back(current + "/" + sub.name);
            }
        } catch (const FsError& error) {
            result.unreadable.push_back(current + ": " + error.description());
        }
    }
    return result;
}

} // namespace parvane
