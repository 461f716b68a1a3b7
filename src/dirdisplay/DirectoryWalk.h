#pragma once
// Reading the tree a directory display describes: every folder listed once (one stat per
// entry), the folder totals added bottom-up, what could not be read kept with the reason. The
// document, the XML writer and the JSON writer all go over the result, so the file system is
// read the same way whatever the output.

#include "common/FileSystem.h"
#include "common/FolderSize.h"
#include "common/RunHooks.h"

#include <cstdint>
#include <string>
#include <vector>

namespace parvane {

// One folder of the walk, in depth-first order (a folder before everything below it).
struct WalkedFolder {
    std::string path; // full path
    TreePath place; // the same below the root, to be read without passing a link
    EntryInfo info; // the folder's own properties (from its parent's listing)
    bool listed = false; // its entries could be read
    int32_t fileCount = 0; // entries directly in it (when listed)
    int32_t subfolderCount = 0;
    FolderTotal total; // everything below it (complete only when all of it could be read)
    std::vector<EntryInfo> files; // kept only when the files are shown
    std::vector<uint32_t> subfolders; // indices of its sub-folders, when they are walked
};

struct WalkRequest {
    std::string rootPath; // as the user gave it; made absolute for the folders' paths
    bool descend = true; // walk the sub-folders
    bool keepFiles = true; // keep each folder's file entries
    bool needTotals = false; // sizes of folders: without descend, the sub-folders are summed
    bool needFolderCreated = false; // birth times, which a listing does not give (a stat each)
    bool needFileCreated = false;
};

struct DirectoryTree {
    std::vector<WalkedFolder> folders; // [0] is the root
    std::vector<std::string> unreadable; // why each folder or entry could not be read
    bool stopped = false; // the stop token ended the walk; the tree is incomplete
};

// Reports each folder it lists through hooks.progress and checks the stop token between
// folders. Never throws for what it cannot read.
DirectoryTree ReadDirectoryTree(const WalkRequest& request, const RunHooks& hooks);

// The absolute form of a path the user gave, cleaned ("/a/b/" and "/a/./b" give "/a/b"); links
// are not resolved.
std::string AbsoluteFolderPath(const std::string& path);

} // namespace parvane
