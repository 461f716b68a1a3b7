#pragma once

#include "common/FileSystem.h"
#include "dirdisplay/DisplayProperties.h"

#include <cstdint>
#include <string>

namespace parvane {

// The outputs, by the index of the window's format option; Json is the command line's own.
enum class DisplayFormat : int { Text = 0, Html = 1, Xml = 2, Json = 3 };

// Everything the document builder needs.
struct DirectoryDisplayOptions {
    std::string rootPath; // the folder to describe, as the user selected it
    bool includeFolders = true; // each folder element carries the checked folder properties
    bool includeSubfolders = true; // descend into sub-folders
    bool includeFiles = true; // a file element for each file
    PropertyList folderProperties; // only the checked entries are used, in list order
    PropertyList fileProperties;
    int16_t xmlType = 0; // 1: properties become attributes; anything else: child elements
    unsigned threads = 0; // the threads that list and read the tree; 0: one per core
    // A file inside the tree that is not part of it: the output's own, while it is written
    // there (by device and inode; none when the inode is 0).
    FileIdentity leftOut;
};

} // namespace parvane
