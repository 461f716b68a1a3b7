#pragma once
// The image renamer's file list: the files of one folder whose extensions are selected, in the
// order of numbering, each ticked or not and with its planned new name. The list is a plain
// vector so that a model can read any row by index; every change here touches as few rows as
// it can (a move swaps two neighbours, a tick changes one row).

#include "common/FileSystem.h"
#include "common/RunHooks.h"
#include "rename/PhotoFacts.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace parvane {

struct RenameEntry {
    RenameEntry() = default;
    RenameEntry(std::string original, std::string newName = {}, bool checked = true)
        : OriginalName(std::move(original))
        , NewName(std::move(newName))
        , Checked(checked)
    { }

    std::string OriginalName; // the name within the folder, bytes as the file system gives them
    std::string NewName; // the planned new name; empty when none is planned
    bool Checked = true; // takes part in naming and renaming
    PhotoFacts facts; // read when the order or the names need them
};

using RenameList = std::vector<RenameEntry>;

// The extensions the window offers as check boxes, by index; each is also its settings key.
inline constexpr std::array<std::string_view, 20> kKnownExtensions
    = {"BMP", "CAM", "CGM", "DIB", "EMF", "FPX", "GIF", "IMG", "JPEG", "JPG", "KDC", "PCD", "PCX",
        "PIC", "PNG", "PSD", "PSP", "TGA", "TIFF", "WMF"};

// Which files are listed.
struct ExtensionSelection {
    std::array<bool, kKnownExtensions.size()> known {}; // ticked known extensions
    // Two typed texts, each a list of whole extensions separated by ";" ("webp;heic"); an
    // entry "*" lists every file.
    std::array<std::string, 2> other;
};

// Whether a file with this extension (upper case, as GetFileExtension gives it) is listed.
bool IsExtensionSelected(std::string_view extension, const ExtensionSelection& selection);

enum class ListOutcome {
    Unchanged, // no folder given: the list keeps its entries
    Listed,
    FolderUnreadable, // the list is empty; error says why
    Stopped, // the stop token asked for it; the list is empty
};

struct ListResult {
    ListOutcome outcome = ListOutcome::Unchanged;
    std::string error; // FolderUnreadable: the system's description, naming the folder
    std::vector<std::string> skipped; // files that could not be examined, each with the reason
    // The names of the folder's other entries when it was listed (files not listed, sub-folders):
    // with the list, the whole folder, for a clash check made right after the listing.
    std::vector<std::string> otherFiles;
    std::vector<std::string> folders;
};

// Refills the list with the selected files of the folder (never its sub-folders), in the
// layer's fixed listing order, all ticked and without new names. A full listing (one stat an
// entry) gives each entry its size and modification time as well.
ListResult ListImageFiles(const std::string& folder, const ExtensionSelection& selection,
    RenameList& list, const RunHooks& hooks = {}, ListDetail detail = ListDetail::Kinds);

void SetAllChecked(RenameList& list, bool checked);

enum class MoveDirection { Up, Down };

// Moves the entry at row (counted from 0) one place up or down, dropping its new name. Returns
// its new row, or nothing when there is no such row or no place to move to.
std::optional<size_t> MoveEntry(RenameList& list, size_t row, MoveDirection direction);

// Whether any entry, ticked or not, has a new name.
bool HasNewNames(const RenameList& list);

} // namespace parvane
