#pragma once
// The total size of a folder's sub-tree: all the files below it, links to folders not followed.
// A walk that already lists every folder adds its totals bottom-up with FolderTotal, so no
// sub-tree is read twice; SumFolderSize reads one folder's sub-tree on its own (the details
// windows, a display without sub-folders).

#include "common/RunHooks.h"

#include <cstdint>
#include <string>
#include <vector>

namespace parvane {

struct EntryInfo;
struct TreePath;

// A running total. It stays incomplete once anything below could not be read, so a caller can
// show "no value" rather than a figure that is too small.
struct FolderTotal {
    int64_t bytes = 0;
    bool complete = true;

    void AddFile(const EntryInfo& file); // a file whose properties failed leaves it incomplete
    void Add(const FolderTotal& below) // a sub-folder's own total
    {
        bytes += below.bytes;
        complete = complete && below.complete;
    }
};

struct FolderSizeResult {
    FolderTotal total;
    std::vector<std::string> unreadable; // why each folder or file could not be read
    bool stopped = false; // the stop token ended the sum early; the total is then incomplete
};

// What an entry of a listing whose properties could not be read says, in the file-system layer's
// words: "cannot read the properties of /x/a.txt: Permission denied".
std::string DescribeEntryError(const std::string& path, int error);

// Adds up every file below path. Reports each folder it lists through hooks.progress and checks
// the stop token between folders. Never throws for what it cannot read: that is counted in
// unreadable and leaves the total incomplete.
FolderSizeResult SumFolderSize(const std::string& path, const RunHooks& hooks = {});

// The same for a folder below a chosen one, read without passing through a link.
FolderSizeResult SumFolderSize(const TreePath& folder, const RunHooks& hooks = {});

} // namespace parvane
