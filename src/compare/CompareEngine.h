#pragma once
// The comparison engine: walks a source and a target folder tree and gives the sorted result
// rows with their texts, icon keys and possible repairs. No widgets; all file access through
// gFSO().

#include "common/RunHooks.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace parvane {

// Which side's file is newer, with the comparison's time tolerance (CompareOptions).
enum class Newer : uint8_t { Neither, Source, Target };

// Icon keys of the image store used by the comparison rows.
enum class IconKey : uint8_t {
    File,
    FolderOpen,
    ArrowRedR,
    ArrowRedL,
    ArrowYellowDbl,
    ArrowGreenDbl,
    Checkmark
};
const char* IconKeyText(IconKey key); // "File", "FolderOpen", ...

// A row's repair mark in one direction.
enum class FixMark : uint8_t { None, Off, On };
const char* FixMarkText(FixMark mark); // "None", "Off", "On"

// What a row says; its text comes from ResultText.
enum class ResultKind : uint8_t {
    Same, // "" (no flagged difference)
    SourceFileNotInTarget, // "Source file was not found in target folder"
    SourceNewer, // "Source file is newer than target file"
    TargetNewer, // "Target file is newer than source file"
    SizeDiffers, // "Source and target files are different size"
    SourceFolderNotInTarget, // "Sub-folder was not found in target folder"
    TargetFileNotInSource, // "Target file was not found in source folder"
    TargetFolderNotInSource, // "Sub-folder was not found in source folder"
    Unreadable, // an item or folder that could not be read; text names the reason
    NotRegular, // a named pipe, socket or device (or a link to one): never opened
    CounterpartNotRegular, // a file whose counterpart on the other side is one of those
    // With the contents compared (CompareOptions::compareContents), for files of equal size:
    DifferentContent, // "Source and target files have different content"
    SameContentDifferentDates, // "Same content, different dates": the dates alone would flag it
    ChangedDuringComparison, // a file's size changed between the walk and the read
};

// What an Unreadable row could not read.
enum class ReadFailure : uint8_t {
    Folder, // the folder itself could not be listed
    Properties, // the item's properties could not be read
    CounterpartFolder, // the same folder on the other side could not be listed
    CounterpartProperties, // the other side's file could not be read
    Content, // the file could not be read for the comparison of contents
    CounterpartContent, // the other side's file could not be read for it
};
// A folder facing a link to a folder on the other side, or a link swapped in during the run,
// is a Folder or CounterpartFolder failure with errorNumber ELOOP ("it is a symbolic link").

// One result row. Small on purpose: a comparison of a million files keeps a million of them.
struct ComparisonRow {
    std::string displayName;
    IconKey kindIcon = IconKey::File;
    IconKey resultIcon = IconKey::ArrowGreenDbl;
    ResultKind result = ResultKind::Same;
    bool fixed = false; // set by the repair: the text gains " (FIXED)"
    FixMark fixSource = FixMark::None;
    FixMark fixTarget = FixMark::None;
    int32_t errorNumber = 0; // the errno of an Unreadable row
    ReadFailure readFailure = ReadFailure::Folder; // what an Unreadable row could not read
    bool targetSide = false; // made by the target walk: the name refers to the target tree
    Newer newer = Newer::Neither; // a file on both sides: which one is newer

    std::string resultText() const;
};

struct CompareOptions {
    // SRC_NOT_TGT, TGT_NOT_SRC, SRC_NEWER, TGT_NEWER, SRC_SIZE, DIR_IN_SRC, DIR_IN_TGT
    std::array<bool, 7> flags {true, true, true, true, true, true, true};
    bool compareSubfolders = true;
    bool showFullPath = false;
    std::string extensionList; // extensions to exclude, ";"-separated
    std::string prefixList; // name beginnings to exclude, ";"-separated
    // Files of equal size on both sides are read and compared byte by byte: their contents,
    // not their dates, decide the row (off: the rules above alone).
    bool compareContents = false;
    // Modification times this many seconds apart or closer count as equal for the newer rules.
    int64_t timeToleranceSeconds = 0;
    // Times exactly an hour apart (within the tolerance) count as equal: a daylight-saving
    // change, or a file system that keeps local time.
    bool ignoreHourShift = false;
    // Threads of the comparison: the walk's own, and workers listing folders ahead of it and
    // sorting the rows; 0: one per core this process may run on. The rows, their order, the
    // progress texts and where a stop leaves the walk are the same for every count.
    unsigned threads = 0;
    // Names of temporaries that interrupted runs provably left (the history knows them): passed
    // over on both sides like excluded names, so they are never a row nor offered for copying.
    // Called from the comparison's threads at once; null: none.
    std::function<bool(std::string_view name)> isLeftover;
};

// The threads a comparison uses for options.threads.
unsigned CompareThreadCount(unsigned requested);

// Which of two modification times is newer under the options' tolerance and hour shift.
Newer NewerOf(int64_t sourceNs, int64_t targetNs, const CompareOptions& options);

// A number grouped by thousands, as the comparison's texts show counts and bytes: 1,234,567.
std::string GroupedNumber(int64_t value);

// The settings keys of the seven flags, in flag order.
extern const std::array<const char*, 7> kCompareFlagKeys;

struct CompareResult {
    std::vector<ComparisonRow> rows; // sorted by displayName without regard to case (stable)
    std::string extensionList; // the normalised list texts, for the window to show
    std::string prefixList;
    bool cancelled = false; // a stop was asked for: the rows are incomplete
};

// Blanks removed, then one trailing ";" removed.
std::string NormaliseCompareList(std::string_view text);

// Walks the source tree, then the target tree, and returns the rows sorted by display name.
// Both roots must name existing folders (the caller checks). An item or folder that cannot be
// read gets an Unreadable row and the walk goes on. A link to a folder is never entered on
// either side; one facing a real folder gets an Unreadable row and nothing below is compared.
// Progress: "Checking {path}" for every entry of the source walk and for every entry of the
// target walk that it reports or enters, the empty text at the end; the stop token is asked
// after each of these entries (and after excluded ones).
CompareResult CompareFolders(const std::string& sourceRoot, const std::string& targetRoot,
    const CompareOptions& options, const RunHooks& hooks = {});

} // namespace parvane
