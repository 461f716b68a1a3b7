#pragma once
// The directory document: root "directory_display" (attributes style, then path) holding the
// "folder" element of the chosen folder; a folder holds its properties, then one "folder" per
// sub-folder, then one "file" per file; a file holds its properties. Properties are attributes
// (xmlType 1) or child elements (any other xmlType), named by DocumentName, in list order.

#include "common/RunHooks.h"
#include "dirdisplay/DisplayOptions.h"
#include "dirdisplay/DisplayWalk.h"
#include "dirdisplay/XmlDocument.h"

#include <optional>
#include <string>
#include <vector>

namespace parvane {

struct DirectoryDocumentResult {
    XmlDocument document;
    std::vector<std::string> unreadable; // why each folder or entry could not be read; the
                                         // elements are there with what could be read
    bool stopped = false; // the stop token ended the run; the document is incomplete
};

// Walks the tree and builds its document. Values are put in as every page shows them
// (common/Escaping.h); with a text separator, as fields of the text output protected for the
// text stylesheet (TextFields.h).
DirectoryDocumentResult BuildDirectoryDocument(const DirectoryDisplayOptions& options,
    const RunHooks& hooks = {}, const std::optional<std::string>& textSeparator = std::nullopt);

// Appends one "folder" element with its properties to parent and returns it.
xmlNode* AddFolderNode(xmlDoc* document, xmlNode* parent,
    const std::vector<ChosenProperty>& properties, const std::vector<std::string>& values,
    int16_t xmlType);

// Appends one "file" element with its properties to parent.
void AddFileNode(xmlDoc* document, xmlNode* parent, const std::vector<ChosenProperty>& properties,
    const std::vector<std::string>& values, int16_t xmlType);

// The root's "style" attribute.
inline const char* DocumentStyle(int16_t xmlType)
{
    return xmlType == 0 ? "element" : "attribute";
}

} // namespace parvane
