#pragma once
// The image renamer's file list: the files of one folder whose extensions are selected, in the
// order of numbering, each ticked or not and with its planned new name. The list is a plain
// vector so that a model can read any row by index; every change here touches as few rows as
// it can (a move swaps two neighbours, a tick changes one row).

#include "common/FileSystem.h"
#include "common/RunHooks.h"
#include "rename/PhotoFacts.h"

#include <array>
#include <chrono>
#include <cstdint>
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
    uint64_t inode = 0; // the entry's own inode as the listing found it; 0: not known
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
    NoAnswer, // the folder did not answer within the time limit; the list is empty
    Stopped, // the stop token asked for it; the list is empty
};

// The longest a listing waits for its folder, as the drive list waits for a mount: a folder on
// a mount that does not answer is reported instead of holding the run.
inline constexpr std::chrono::milliseconds kListingTimeLimit {2000};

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
// entry) gives each entry its size and modification time as well. The folder is read on a
// thread of its own, waited for at most timeLimit: a folder that does not answer by then is
// NoAnswer, and while that read has not come back, a new listing of the same folder is
// NoAnswer at once (a hanging mount never gets a second thread).
ListResult ListImageFiles(const std::string& folder, const ExtensionSelection& selection,
    RenameList& list, const RunHooks& hooks = {}, ListDetail detail = ListDetail::Kinds,
    std::chrono::milliseconds timeLimit = kListingTimeLimit);

// Whether a listing of the folder has not come back yet (it may hang on a dead mount).
bool ListingOutstanding(const std::string& folder);

void SetAllChecked(RenameList& list, bool checked);

enum class MoveDirection { Up, Down };

// Moves the entry at row (counted from 0) one place up or down, dropping its new name. Returns
// its new row, or nothing when there is no such row or no place to move to.
std::optional<size_t> MoveEntry(RenameList& list, size_t row, MoveDirection direction);

// Moves the entry at row to the place `to` (both counted from 0; the entries between move by
// one), dropping its new name, as a drag and drop does. Returns `to`, or nothing when either is
// outside the list or they are the same.
std::optional<size_t> MoveEntryTo(RenameList& list, size_t row, size_t to);

// Whether any entry, ticked or not, has a new name.
bool HasNewNames(const RenameList& list);

} // namespace parvane
