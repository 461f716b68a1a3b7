/*
 * Walks a directory tree and feeds it to a DisplayWriter in depth-first order while folders are
 * listed ahead on several threads. If a folder size is shown, FolderTotals passes over the tree
 * first, because a folder is written before anything below it has been read. In the main pass List
 * fills one node per folder on whichever thread takes it, and Run consumes the nodes in order.
 * Only Run's thread calls BeginFolder, Files and EndFolder, but FormatFiles can be called on
 * several threads at once. Reading errors are collected as text and do not end the walk.
 */
#include "dirdisplay/DisplayWalk.h"

#include "common/Cores.h"
#include "common/TreePrefetch.h"
#include "dirdisplay/DisplayProperties.h"
#include "dirdisplay/PropertyReader.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <unordered_map>

namespace parvane {

namespace {

// Resolves each key once, so that the walk compares PropertyKey values instead of strings. List
// order is kept, and so are duplicates.
std::vector<ChosenProperty> Choose(const PropertyList& list)
{
    std::vector<ChosenProperty> chosen;
    for (const DisplayProperty& entry : list) {
        if (entry.checked)
            chosen.push_back({DocumentName(entry.displayName), entry.displayName,
                ResolvePropertyKey(entry.key)});
    }
    return chosen;
}

// Drops the file that is not part of the tree (the output being written into it).
void LeaveOut(std::vector<EntryInfo>& files, const FileIdentity& leftOut)
{
    // Inode 0 means that no file is left out. Without this return, entries whose inode and device
    // are both 0 would be dropped.
    if (leftOut.inode == 0)
        return;
    // Inode numbers are unique only within a device, so both numbers must match. A hard link to
    // the same file matches too.
    std::erase_if(files, [&leftOut](const EntryInfo& file) {
        return file.inode == leftOut.inode && file.device == leftOut.device;
    });
}

bool Uses(const std::vector<ChosenProperty>& chosen, PropertyKey key)
{
    return std::any_of(chosen.begin(), chosen.end(),
        [key](const ChosenProperty& property) { return property.key == key; });
}

// The readers of a run, one for each of its threads (they keep what they have made). Each is
// made and used by its own thread only.
class Readings {
public:
    explicit Readings(unsigned threads)
        : byThread_(threads)
    { }
    // Needs no lock: the vector has its full size from the start, and each thread touches only its
    // own slot. A thread number beyond that size makes at() throw.
    EntryReading& Of(unsigned thread)
    {
        std::unique_ptr<EntryReading>& reading = byThread_.at(thread);
        if (!reading)
            reading = std::make_unique<EntryReading>();
        return *reading;
    }

private:
    std::vector<std::unique_ptr<EntryReading>> byThread_;
};

// The totals of every folder below the root, by its path below the root: a first pass that
// lists each folder and adds the sizes of its entries bottom-up.
class FolderTotals {
public:
    // Returns false on a stop, with the totals only partly filled. Otherwise a folder is stored
    // once all its children are: if the files of a add up to 10 and those of a/b to 5, b is stored
    // as 5 and added to the 10, so a is stored as 15.
    bool Add(const std::string& root, const FileIdentity& leftOut, unsigned threads,
        const RunHooks& hooks)
    {
        struct Job {
            TreePath place;
        };
        struct Listed {
            FolderTotal own;
        };
        // Must be declared before prefetch, whose callback refers to it, so that it is destroyed
        // later.
        OpenFolders folders(threads);
        TreePrefetch<Job, Listed> prefetch(
            threads,
            [&folders, &leftOut](const Job& job, Listed& listed, std::vector<Job>& children,
                unsigned thread) -> size_t {
                const OpenFolders::Use use(folders, thread);
                FolderListing listing;
                try {
                    listing = gFSO().ListFolderAt(job.place, ListDetail::Own);
                } catch (const FsError&) {
                    listed.own.complete = false; // the display's own walk says why
                    return 1;
                }
                LeaveOut(listing.files, leftOut);
                for (const EntryInfo& file : listing.files)
                    listed.own.AddFile(file);
                // Goes down even when the display shows no sub-folders, because a folder's size
                // covers everything below it.
                for (const EntryInfo& sub : listing.folders)
                    children.push_back({job.place.Child(sub.name)});
                return 1 + listing.files.size() + listing.folders.size();
            },
            hooks.stop);
        using Node = TreePrefetch<Job, Listed>::Node;
        // next is the index of the child to enter next; total starts with the folder's own files
        // and grows as each child finishes.
        struct Frame {
            Node* node;
            size_t next;
            FolderTotal total;
        };
        std::vector<Frame> stack;
        const auto enter = [&](Node& node) {
            hooks.Report(node.job.place.Full());
            prefetch.Wait(node);
            stack.push_back({&node, 0, node.listing.own});
        };
        enter(prefetch.Start(Job {TreePath {root, {}}}));
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next < top.node->children.size()) {
                if (hooks.StopRequested())
                    return false;
                // enter pushes onto the stack and may move its frames, so next is advanced before
                // the call and top is not touched after it.
                enter(*top.node->children[top.next++]);
                continue;
            }
            // Copied because the frame is gone by the time the parent adds it.
            const FolderTotal total = top.total;
            totals_[top.node->job.place.relative] = total;
            prefetch.Release(*top.node);
            stack.pop_back();
            if (!stack.empty())
                stack.back().total.Add(total);
        }
        return true;
    }

    // An unknown folder (made after the first pass) has no total.
    FolderTotal Of(const std::string& relative) const
    {
        const auto found = totals_.find(relative);
        // Marked incomplete, which sets it apart from a folder whose size is known to be 0.
        return found != totals_.end() ? found->second : FolderTotal {0, false};
    }

private:
    // Holds the root's own total too. It is filled before the main pass starts and only read after
    // that, so List can look up totals on several threads without a lock.
    std::unordered_map<std::string, FolderTotal> totals_;
};

// Good for one run, since Run moves the outcome out. The options, properties, writer and hooks are
// held by reference and must outlive it.
class Walk {
public:
    Walk(const DirectoryDisplayOptions& options, const ChosenProperties& chosen,
        DisplayWriter& writer, const RunHooks& hooks)
        : options_(options)
        , chosen_(chosen)
        , writer_(writer)
        , hooks_(hooks)
        , threads_(options.threads > 0 ? options.threads : UsableCores())
        , rootPath_(AbsoluteFolderPath(options.rootPath))
        , folders_(threads_)
        , readings_(threads_)
    { }

    WalkOutcome Run()
    {
        // The tree is listed twice only when a folder size is shown; otherwise totals_ stays
        // empty. A stop during this pass ends the run before the writer has had its first call.
        if (Uses(chosen_.folder, PropertyKey::Size)) {
            totals_.emplace();
            if (!totals_->Add(rootPath_, options_.leftOut, threads_, hooks_)) {
                outcome_.stopped = true;
                return std::move(outcome_);
            }
        }
        TreePrefetch<Job, Listed> prefetch(
            threads_,
            [this](const Job& job, Listed& listed, std::vector<Job>& children, unsigned thread) {
                return List(job, listed, children, thread);
            },
            hooks_.stop);
        using Node = TreePrefetch<Job, Listed>::Node;
        // Run's own thread uses slot 0, so no other thread may carry that number, or two would
        // share one reader.
        EntryReading& reading = readings_.Of(0);
        // Decides where a folder's files go: right after BeginFolder, or after its last sub-folder
        // and just before EndFolder. For a folder with file f and sub-folder b the order is f, b
        // or b, f.
        const bool filesFirst = writer_.FilesFirst();
        struct Frame {
            Node* node;
            size_t next;
        };
        std::vector<Frame> stack;
        const auto files = [&](Node& node) {
            if (!options_.includeFiles)
                return;
            Listed& listed = node.listing;
            writer_.Files(listed.folder, listed.files, listed.formatted, reading);
            // Counted from fileCount because the files vector is empty when the writer has
            // formatted the entries already.
            outcome_.files += static_cast<size_t>(listed.folder.fileCount);
        };
        const auto enter = [&](Node& node) {
            hooks_.Report(node.job.path); // the folder the walk waits for
            prefetch.Wait(node);
            Listed& listed = node.listing;
            // Merged here, in walk order, so the order of the messages does not depend on which
            // thread listed a folder first.
            for (std::string& text : listed.unreadable)
                outcome_.unreadable.push_back(std::move(text));
            ++outcome_.folders;
            writer_.BeginFolder(listed.folder, reading);
            if (filesFirst)
                files(node);
            stack.push_back({&node, 0});
        };
        enter(prefetch.Start(RootJob()));
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next < top.node->children.size()) {
                if (hooks_.StopRequested()) {
                    // The folders still on the stack get no EndFolder, so after a stop a writer is
                    // left with open folders.
                    outcome_.stopped = true;
                    break;
                }
                enter(*top.node->children[top.next++]);
                continue;
            }
            Node& node = *top.node;
            if (!filesFirst)
                files(node);
            writer_.EndFolder(node.listing.folder);
            // Comes after the last use of the node's listing, which Files and EndFolder still
            // read.
            prefetch.Release(node);
            stack.pop_back();
        }
        return std::move(outcome_);
    }

private:
    struct Job {
        TreePath place;
        std::string path;
        EntryInfo info;
        int depth = 0;
    };
    struct Listed {
        WalkedFolder folder;
        std::vector<EntryInfo> files; // when the writer does not format them
        std::string formatted; // when it does
        std::vector<std::string> unreadable;
    };

    Job RootJob()
    {
        Job root;
        root.path = rootPath_;
        root.place = TreePath {rootPath_, {}};
        try {
            root.info = gFSO().GetInfoAt(root.place);
            root.info.isLink = false; // the chosen folder itself is always entered
        } catch (const FsError& error) {
            // The root stays a job, with its error number kept, so the writer still gets a
            // BeginFolder for it.
            root.info.isFolder = true;
            root.info.error = error.number();
            // Listing it fails too and says so; this is only for a folder that can be listed
            // but not looked at.
            if (gFSO().FolderExists(rootPath_))
                outcome_.unreadable.push_back(error.description());
        }
        return root;
    }

    // Lists one folder, on whichever thread gets to it first.
    size_t List(const Job& job, Listed& listed, std::vector<Job>& children, unsigned thread)
    {
        // Each folder opened from its parent, not walked to from the root again.
        const OpenFolders::Use use(folders_, thread);
        WalkedFolder& folder = listed.folder;
        folder.path = job.path;
        folder.info = job.info;
        folder.depth = job.depth;
        if (totals_)
            folder.total = totals_->Of(job.place.relative);
        FolderListing listing;
        try {
            listing = gFSO().ListFolderAt(job.place, ListDetail::Own);
        } catch (const FsError& error) {
            listed.unreadable.push_back(error.description());
            // The first pass may have read this folder even though this listing failed, so its
            // total is marked incomplete here as well. With no children added, the walk treats the
            // folder as a leaf.
            folder.total.complete = false;
            return 1;
        }
        LeaveOut(listing.files, options_.leftOut);
        folder.listed = true;
        folder.fileCount = static_cast<int32_t>(listing.files.size());
        folder.subfolderCount = static_cast<int32_t>(listing.folders.size());
        // A file with an error stays in the listing and in fileCount; only a message is added.
        for (const EntryInfo& file : listing.files) {
            if (file.error != 0)
                listed.unreadable.push_back(
                    DescribeEntryError(JoinPath(job.path, file.name), file.error));
        }
        for (EntryInfo& sub : listing.folders) {
            std::string subPath = JoinPath(job.path, sub.name);
            if (sub.error != 0)
                listed.unreadable.push_back(DescribeEntryError(subPath, sub.error));
            // Without descent the sub-folders are still counted and their errors reported, but the
            // node gets no children. The braces initialise from left to right, so Child reads
            // sub.name before sub is moved from.
            if (options_.includeSubfolders)
                children.push_back(
                    {job.place.Child(sub.name), std::move(subPath), std::move(sub), job.depth + 1});
        }
        // Taken before the files may be moved away below, which would lose their count. The folder
        // itself counts as one: 3 files and 2 sub-folders give 6.
        const size_t held = 1 + listing.files.size() + listing.folders.size();
        if (options_.includeFiles) {
            EntryReading& reading = readings_.Of(thread);
            // Formatting here lets several folders be formatted at once, off the ordered walk. The
            // entries are kept only when the writer declines; Files then gets them.
            if (!writer_.FormatFiles(folder, listing.files, reading, listed.formatted))
                listed.files = std::move(listing.files);
        }
        return held;
    }

    const DirectoryDisplayOptions& options_;
    const ChosenProperties& chosen_;
    DisplayWriter& writer_;
    const RunHooks& hooks_;
    // Must stay above folders_ and readings_, which are built from it: members are initialised in
    // the order of declaration.
    const unsigned threads_;
    const std::string rootPath_;
    std::optional<FolderTotals> totals_;
    OpenFolders folders_;
    Readings readings_;
    // Touched by Run's thread only. List leaves its messages in its own node, so this needs no
    // lock.
    WalkOutcome outcome_;
};

} // namespace

// Switching folders off empties their property list, but the walk still calls BeginFolder for
// them.
ChosenProperties ChooseProperties(const DirectoryDisplayOptions& options)
{
    ChosenProperties chosen;
    if (options.includeFolders)
        chosen.folder = Choose(options.folderProperties);
    if (options.includeFiles)
        chosen.file = Choose(options.fileProperties);
    return chosen;
}

WalkOutcome WalkDisplay(const DirectoryDisplayOptions& options, const ChosenProperties& chosen,
    DisplayWriter& writer, const RunHooks& hooks)
{
    return Walk(options, chosen, writer, hooks).Run();
}

// Works on the text alone. In /data, "a/../b//c/" becomes "/data/a/../b//c/"; the ".." removes a,
// the empty parts are skipped, and "/data/b/c" is returned. An empty path stays empty and does not
// become the current folder.
std::string AbsoluteFolderPath(const std::string& path)
{
    if (path.empty())
        return path;
    // Byte-wise, so a name that is not UTF-8 keeps its bytes.
    std::string full;
    if (path.front() != '/') {
        char buffer[PATH_MAX];
        if (::getcwd(buffer, sizeof buffer))
            full = buffer;
        full += '/';
    }
    full += path;
    // The parts are views into full, which must not change until clean has been built.
    std::vector<std::string_view> parts;
    std::string_view rest(full);
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // At the top there is nothing to remove, so "/../a" gives "/a".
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
