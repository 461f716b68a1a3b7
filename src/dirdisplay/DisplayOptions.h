#pragma once

#include "dirdisplay/DisplayProperties.h"

#include <cstdint>
#include <string>

namespace parvane {

// Everything the document builder needs.
struct DirectoryDisplayOptions {
    std::string rootPath; // the folder to describe, as the user selected it
    bool includeFolders = true; // each folder element carries the checked folder properties
    bool includeSubfolders = true; // descend into sub-folders
    bool includeFiles = true; // a file element for each file
    PropertyList folderProperties; // only the checked entries are used, in list order
    PropertyList fileProperties;
    int16_t xmlType = 0; // 1: properties become attributes; anything else: child elements
};

} // namespace parvane
