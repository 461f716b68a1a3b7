/*
 * Reads a folder tree into a flat list of folders that refer to their sub-folders by index.
 * Walker::Run reads the root, lists folders from a stack, and finally adds the totals of
 * sub-folders to their parents. List appends the sub-folders it finds to the same vector, which
 * can relocate it, so indexes rather than references are used across an append. Failures to read
 * become texts in the result instead of ending the walk. AbsoluteFolderPath works on the text
 * alone, apart from asking for the working directory.
 */
#include "dirdisplay/DirectoryWalk.h"

#include <unistd.h>

#include <climits>

namespace parvane {

namespace {

// The birth time, which a listing does not give; 0 when it cannot be had.
int64_t CreatedTime(const TreePath& entry)
{
    try {
        return gFSO().GetInfoAt(entry).createdNs;
    } catch (const FsError&) {
        return 0; // the listing's other properties still stand
    }
}

class Walker {
public:
    Walker(const WalkRequest& request, const RunHooks& hooks)
        : request_(request)
        , hooks_(hooks)
    { }

    DirectoryTree Run()
    {
        ReadRoot();
        // Depth-first in listing order: the last folder pushed is listed first. Links to
        // folders are shown but never entered.
        std::vector<uint32_t> pending {0};
        while (!pending.empty()) {
            if (hooks_.StopRequested()) {
                tree_.stopped = true;
                break;
            }
            const uint32_t index = pending.back();
            pending.pop_back();
            List(index);
            // Sub-folders 1, 2 and 3 are pushed as 3, 2, 1, so 1 is popped next and its whole
            // branch is listed before 2.
            const std::vector<uint32_t>& subs = tree_.folders[index].subfolders;
            for (auto sub = subs.rbegin(); sub != subs.rend(); ++sub) {
                if (!tree_.folders[*sub].info.isLink)
                    pending.push_back(*sub);
            }
        }
        // Children come after their parents, so one backward pass carries every total up.
        for (size_t i = tree_.folders.size(); i-- > 0;) {
            for (const uint32_t sub : tree_.folders[i].subfolders) {
                if (!tree_.folders[sub].info.isLink)
                    tree_.folders[i].total.Add(tree_.folders[sub].total);
            }
        }
        // tree_ is a member, so without the move it would be copied; a Walker can therefore run
        // only once.
        return std::move(tree_);
    }

private:
    void ReadRoot()
    {
        WalkedFolder& root = tree_.folders.emplace_back();
        root.path = AbsoluteFolderPath(request_.rootPath);
        root.place = TreePath {root.path, {}};
        try {
            root.info = gFSO().GetInfoAt(root.place);
            root.info.isLink = false; // the chosen folder itself is always entered
        } catch (const FsError& error) {
            root.info.isFolder = true;
            root.info.error = error.number();
            // Listing it fails too and says so; this is only for a folder that can be
            // listed but not looked at.
            if (gFSO().FolderExists(root.path))
                tree_.unreadable.push_back(error.description());
        }
    }

    void List(uint32_t index)
    {
        // Copies, since the appends below may move the folder these values live in.
        const std::string path = tree_.folders[index].path;
        const TreePath place = tree_.folders[index].place;
        hooks_.Report(path);
        FolderListing listing;
        try {
            listing = gFSO().ListFolderAt(place, ListDetail::Full);
        } catch (const FsError& error) {
            tree_.unreadable.push_back(error.description());
            tree_.folders[index].total.complete = false;
            return;
        }
        WalkedFolder& folder = tree_.folders[index];
        folder.listed = true;
        folder.fileCount = static_cast<int32_t>(listing.files.size());
        folder.subfolderCount = static_cast<int32_t>(listing.folders.size());
        // Totals and creation times are taken before the entries are moved away or dropped, so
        // files count towards the size even when they are not kept.
        for (EntryInfo& file : listing.files) {
            folder.total.AddFile(file);
            if (file.error != 0)
                tree_.unreadable.push_back(
                    DescribeEntryError(JoinPath(path, file.name), file.error));
            else if (request_.needFileCreated && request_.keepFiles)
                file.createdNs = CreatedTime(place.Child(file.name));
        }
        if (request_.keepFiles) {
            folder.files = std::move(listing.files);
            folder.files.shrink_to_fit();
        }
        for (EntryInfo& sub : listing.folders) {
            std::string subPath = JoinPath(path, sub.name);
            if (sub.error != 0)
                tree_.unreadable.push_back(DescribeEntryError(subPath, sub.error));
            // Without descending, sub-folders are counted and their errors noted, but none gets an
            // entry of its own; only their sizes can still reach the total.
            if (!request_.descend) {
                if (request_.needTotals && !sub.isLink)
                    AddSummedTotal(index, place.Child(sub.name));
                continue;
            }
            if (request_.needFolderCreated && sub.error == 0)
                sub.createdNs = CreatedTime(place.Child(sub.name));
            // The size before the append is the new entry's index: with folders 0 to 4 present,
            // the next one is 5.
            const auto subIndex = static_cast<uint32_t>(tree_.folders.size());
            WalkedFolder& walked = tree_.folders.emplace_back(); // may move `folder`
            walked.path = std::move(subPath);
            // Uses sub.name, so it has to come before sub is moved into info.
            walked.place = place.Child(sub.name);
            walked.info = std::move(sub);
            tree_.folders[index].subfolders.push_back(subIndex);
        }
    }

    // A display without its sub-folders still gives a folder's size for all of them.
    void AddSummedTotal(uint32_t index, const TreePath& sub)
    {
        FolderSizeResult sum = SumFolderSize(sub, hooks_);
        tree_.folders[index].total.Add(sum.total);
        for (std::string& text : sum.unreadable)
            tree_.unreadable.push_back(std::move(text));
        if (sum.stopped)
            tree_.stopped = true;
    }

    const WalkRequest& request_;
    const RunHooks& hooks_;
    DirectoryTree tree_;
};

} // namespace

DirectoryTree ReadDirectoryTree(const WalkRequest& request, const RunHooks& hooks)
{
    return Walker(request, hooks).Run();
}

// Resolves . and .. on the text: /a/b/../c/ collects a and b, drops b, adds c and gives /a/c. A ..
// with nothing left to drop is ignored, so /.. gives /. An empty path stays empty rather than
// becoming the working directory.
std::string AbsoluteFolderPath(const std::string& path)
{
    if (path.empty())
        return path;
    // Byte-wise, so a name that is not UTF-8 keeps its bytes.
    std::string full;
    if (path.front() != '/') {
        char buffer[PATH_MAX];
        // If getcwd fails, full stays empty and the path is taken as if it began at the root.
        if (::getcwd(buffer, sizeof buffer))
            full = buffer;
        full += '/';
    }
    full += path;
    // Views into full, which must not change until clean has been joined.
    std::vector<std::string_view> parts;
    std::string_view rest(full);
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string clean;
    for (const std::string_view part : parts)
        clean.append("/").append(part);
    return clean.empty() ? std::string("/") : clean;
}

} // namespace parvane
