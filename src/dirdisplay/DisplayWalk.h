#pragma once
// The walk of a directory display: the tree the options describe, handed to a writer folder by
// folder in the document's order, as it is read. Folders are listed, and the files of each
// formatted, ahead of the walk on the run's threads (TreePrefetch); the writer receives them in
// the one-thread order, so the output, the progress texts and the messages about what could not
// be read are the same for every number of threads. Nothing of the tree is held beyond the
// folders on the way down and what the threads read ahead.
//
// Every entry is listed as itself with one stat that does not follow links: a symbolic link (to
// a file, a folder or nothing) and a pipe, socket or device are files with their own
// properties, never opened or entered. Folder sizes, which a folder's line needs before anything
// below it, are added up by a first pass over the tree when they are shown.

#include "common/FileSystem.h"
#include "common/FolderSize.h"
#include "common/RunHooks.h"
#include "dirdisplay/DisplayOptions.h"

#include <cstdint>
#include <string>
#include <vector>

namespace parvane {

class PropertyReader;

// One folder of the walk, as a writer gets it.
struct WalkedFolder {
    std::string path; // full path
    EntryInfo info; // the folder's own properties (from its parent's listing)
    int depth = 0; // 0 for the chosen folder
    bool listed = false; // its entries could be read
    int32_t fileCount = 0; // entries directly in it that are not folders (when listed)
    int32_t subfolderCount = 0;
    FolderTotal total; // everything below it; complete only when all of it was read, and only
                       // added up when folder sizes are shown
};

enum class PropertyKey : uint8_t;

// A checked property: its name in the document and its heading (the name the window shows).
struct ChosenProperty {
    std::string name;
    std::string heading;
    PropertyKey key;
};

struct ChosenProperties {
    std::vector<ChosenProperty> folder; // empty when folders are not included
    std::vector<ChosenProperty> file; // empty when files are not included
};

ChosenProperties ChooseProperties(const DirectoryDisplayOptions& options);

// What reads the property texts on one thread: its reader and room for one entry's values.
struct EntryReading;

// Receives the document folder by folder.
class DisplayWriter {
public:
    virtual ~DisplayWriter() = default;

    // Whether a folder's files come before its sub-folders (the text and HTML outputs) rather
    // than after them (the document).
    virtual bool FilesFirst() const { return false; }

    // Formats the files of a folder into text, on the thread that listed the folder, several
    // threads at once (reading is that thread's own). A writer that needs the entries
    // themselves returns false and gets them in Files.
    virtual bool FormatFiles(const WalkedFolder& folder, const std::vector<EntryInfo>& files,
        EntryReading& reading, std::string& text) const
    {
        (void)folder, (void)files, (void)reading, (void)text;
        return false;
    }

    // On the walk's thread, in document order. Files is called for every folder when files
    // are included: with the entries, or with what FormatFiles made of them.
    virtual void BeginFolder(const WalkedFolder& folder, EntryReading& reading) = 0;
    virtual void Files(const WalkedFolder& folder, const std::vector<EntryInfo>& files,
        std::string_view formatted, EntryReading& reading)
        = 0;
    virtual void EndFolder(const WalkedFolder& folder) = 0;
};

struct WalkOutcome {
    std::vector<std::string> unreadable; // why each folder or entry could not be read
    bool stopped = false; // the stop token ended the walk; the output is incomplete
    size_t folders = 0; // folder elements written
    size_t files = 0; // file elements written
};

// Walks the tree the options describe into the writer, on options.threads threads (0: one per
// core). Reports each folder it reaches through hooks.progress and checks the stop token
// between folders. Never throws for what it cannot read; an exception from the writer ends
// the walk and is thrown on.
WalkOutcome WalkDisplay(const DirectoryDisplayOptions& options, const ChosenProperties& chosen,
    DisplayWriter& writer, const RunHooks& hooks);

// The absolute form of a path the user gave, cleaned ("/a/b/" and "/a/./b" give "/a/b"); links
// are not resolved.
std::string AbsoluteFolderPath(const std::string& path);

} // namespace parvane
