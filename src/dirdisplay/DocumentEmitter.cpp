/*
 * Turns the options into the lists of properties to print, derives from those the least the walk
 * has to read, and then hands the walked tree to a sink, folder by folder, as plain texts. The
 * choice has to be made first, since the walk request depends on it. A sink gets values without
 * names and matches them by position, so it must be built on the same chosen lists as the pass.
 * The pass uses the tree up: file entries are gone once their folder has ended.
 */
#include "dirdisplay/DocumentEmitter.h"

#include <algorithm>

namespace parvane {

namespace {

std::vector<ChosenProperty> Choose(const PropertyList& list)
{
    std::vector<ChosenProperty> chosen;
    for (const DisplayProperty& entry : list) {
        if (entry.checked)
            chosen.push_back({DocumentName(entry.displayName), ResolvePropertyKey(entry.key)});
    }
    return chosen;
}

bool Uses(const std::vector<ChosenProperty>& chosen, PropertyKey key)
{
    return std::any_of(chosen.begin(), chosen.end(),
        [key](const ChosenProperty& property) { return property.key == key; });
}

} // namespace

ChosenProperties ChooseProperties(const DirectoryDisplayOptions& options)
{
    ChosenProperties chosen;
    if (options.includeFolders)
        chosen.folder = Choose(options.folderProperties);
    if (options.includeFiles)
        chosen.file = Choose(options.fileProperties);
    return chosen;
}

WalkRequest WalkRequestFor(const DirectoryDisplayOptions& options, const ChosenProperties& chosen)
{
    WalkRequest walk;
    walk.rootPath = options.rootPath;
    walk.descend = options.includeSubfolders;
    walk.keepFiles = options.includeFiles;
    // A list is empty when its side is not included, so a total or a creation time is asked for
    // only when its text will be printed.
    walk.needTotals = Uses(chosen.folder, PropertyKey::Size);
    walk.needFolderCreated = Uses(chosen.folder, PropertyKey::DateCreated);
    walk.needFileCreated = Uses(chosen.file, PropertyKey::DateCreated);
    return walk;
}

bool EmitDocument(DirectoryTree& tree, const ChosenProperties& chosen, bool includeFiles,
    DocumentSink& sink, const RunHooks& hooks)
{
    PropertyReader reader;
    std::vector<std::string> folderValues(chosen.folder.size());
    std::vector<std::string> fileValues(chosen.file.size());
    size_t files = 0;
    for (const WalkedFolder& folder : tree.folders)
        files += folder.files.size();
    sink.Prepare(tree.folders.size(), includeFiles ? files : 0);
    struct Frame {
        uint32_t index;
        size_t nextSub;
    };
    std::vector<Frame> stack;
    const auto begin = [&](uint32_t index) {
        const WalkedFolder& folder = tree.folders[index];
        for (size_t i = 0; i < chosen.folder.size(); ++i)
            reader.ReadFolderProperty(folder, chosen.folder[i].key, folderValues[i]);
        sink.BeginFolder(folderValues);
        stack.push_back({index, 0});
    };
    // Index 0 is where the pass starts, so the tree must hold at least one folder.
    begin(0);
    while (!stack.empty()) {
        Frame& top = stack.back();
        WalkedFolder& folder = tree.folders[top.index];
        if (top.nextSub < folder.subfolders.size()) {
            // A stop leaves the open folders without their EndFolder, so the sink's output is then
            // incomplete.
            if (hooks.StopRequested())
                return false;
            // The index is advanced before begin, because begin pushes onto the stack and may move
            // its frames, which leaves top dangling. With sub-folders 3 and 5, all of 3 is
            // emitted, then all of 5, and only then the files of this folder.
            const uint32_t sub = folder.subfolders[top.nextSub++];
            begin(sub);
            continue;
        }
        if (includeFiles) {
            for (const EntryInfo& file : folder.files) {
                for (size_t i = 0; i < chosen.file.size(); ++i)
                    reader.ReadFileProperty(folder, file, chosen.file[i].key, fileValues[i]);
                sink.File(fileValues);
            }
        }
        // Swapping with an empty vector gives the memory back, where clear() would keep the
        // capacity.
        std::vector<EntryInfo>().swap(folder.files);
        sink.EndFolder();
        stack.pop_back();
    }
    return true;
}

EmittedDocument WalkAndEmit(const DirectoryDisplayOptions& options, DocumentSink& sink,
    const ChosenProperties& chosen, const RunHooks& hooks)
{
    DirectoryTree tree = ReadDirectoryTree(WalkRequestFor(options, chosen), hooks);
    EmittedDocument emitted;
    emitted.unreadable = std::move(tree.unreadable);
    // A stopped walk skips the pass altogether, so the sink then receives no calls.
    emitted.stopped
        = tree.stopped || !EmitDocument(tree, chosen, options.includeFiles, sink, hooks);
    return emitted;
}

} // namespace parvane
