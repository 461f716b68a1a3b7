#pragma once
// The directory document written out as it is made, without a tree in memory: as XML (the
// text libxml2 saves for the same document, indented by two blanks, no declaration) and as
// JSON (an object per folder with its properties, then "folders" and "files" arrays when those
// are included; every value a string).

#include "common/RunHooks.h"
#include "dirdisplay/DisplayOptions.h"
#include "dirdisplay/DocumentEmitter.h"

#include <string>

namespace parvane {

struct StreamedDocument {
    std::string text;
    EmittedDocument emitted;
};

StreamedDocument WriteDirectoryXml(const DirectoryDisplayOptions& options, const RunHooks& hooks);
StreamedDocument WriteDirectoryJson(const DirectoryDisplayOptions& options, const RunHooks& hooks);

} // namespace parvane
