#pragma once
// Going over a walked tree in the directory document's order: a folder's properties, then its
// sub-folders (each complete before the next), then its files. The document builder and the
// streamed writers are sinks of the same pass, so they cannot disagree on order or values.

#include "common/RunHooks.h"
#include "dirdisplay/DirectoryWalk.h"
#include "dirdisplay/DisplayOptions.h"
#include "dirdisplay/PropertyReader.h"

#include <string>
#include <vector>

namespace parvane {

// A checked property with its name in the document.
struct ChosenProperty {
    std::string name;
    PropertyKey key = PropertyKey::Unknown;
};

struct ChosenProperties {
    std::vector<ChosenProperty> folder; // empty when folders are not included
    std::vector<ChosenProperty> file;
};

ChosenProperties ChooseProperties(const DirectoryDisplayOptions& options);

// What the walk must read for these options (and no more).
WalkRequest WalkRequestFor(const DirectoryDisplayOptions& options, const ChosenProperties& chosen);

// Receives the document's elements in order; values are parallel to the chosen properties.
class DocumentSink {
public:
    virtual ~DocumentSink() = default;
    // Before the first element: how many folders and files follow.
    virtual void Prepare(size_t folders, size_t files)
    {
        (void)folders;
        (void)files;
    }
    virtual void BeginFolder(const std::vector<std::string>& values) = 0;
    virtual void File(const std::vector<std::string>& values) = 0;
    virtual void EndFolder() = 0;
};

// Feeds the tree to the sink. Each folder's file entries are released once written, so the
// tree and the output are not both held in full. Checks the stop token between folders;
// returns false when it ended early.
bool EmitDocument(DirectoryTree& tree, const ChosenProperties& chosen, bool includeFiles,
    DocumentSink& sink, const RunHooks& hooks);

// The result of a walk and one pass over it.
struct EmittedDocument {
    std::vector<std::string> unreadable; // why each folder or entry could not be read
    bool stopped = false;
};

// Walks the tree the options describe and feeds it to the sink.
EmittedDocument WalkAndEmit(const DirectoryDisplayOptions& options, DocumentSink& sink,
    const ChosenProperties& chosen, const RunHooks& hooks);

} // namespace parvane
