/*
 * Runs a whole comparison and turns its row codes into text. CompareFolders cleans the exclusion
 * lists, lets the walk fill the rows while an optional content feed reads pairs of equal size,
 * settles those pairs, and sorts last. Rows hold only enums, flags and an errno; resultText builds
 * the wording on each call, so a later change to a row shows at once. NewerOf decides dates by the
 * options' tolerance and hour shift, and the remaining helpers format numbers and name enum
 * values.
 */
#include "compare/CompareEngine.h"

#include "common/Cores.h"
#include "common/ErrorText.h"

#include "compare/CompareContent.h"
#include "compare/CompareSort.h"
#include "compare/CompareWalk.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>
#include <thread>

namespace parvane {

// The position is the meaning: CompareOptions::flags is indexed in this same order, and the
// content comparison reads flags[2] and flags[3] as the two newer rules. Reordering one without
// the other would attach a setting to the wrong rule.
const std::array<const char*, 7> kCompareFlagKeys = {
    "SRC_NOT_TGT",
    "TGT_NOT_SRC",
    "SRC_NEWER",
    "TGT_NEWER",
    "SRC_SIZE",
    "DIR_IN_SRC",
    "DIR_IN_TGT",
};

// There is no default case, so a compiler can warn when a new key has no text; a value outside the
// enum gives the empty string.
const char* IconKeyText(IconKey key)
{
    switch (key) {
    case IconKey::File:
        return "File";
    case IconKey::FolderOpen:
        return "FolderOpen";
    case IconKey::ArrowRedR:
        return "ArrowRedR";
    case IconKey::ArrowRedL:
        return "ArrowRedL";
    case IconKey::ArrowYellowDbl:
        return "ArrowYellowDbl";
    case IconKey::ArrowGreenDbl:
        return "ArrowGreenDbl";
    case IconKey::Checkmark:
        return "Checkmark";
    }
    return "";
}

const char* FixMarkText(FixMark mark)
{
    switch (mark) {
    case FixMark::None:
        return "None";
    case FixMark::Off:
        return "Off";
    case FixMark::On:
        return "On";
    }
    return "";
}

namespace {

// Relies on targetSide to turn "own" and "other" into source and target: a CounterpartContent
// failure on a source-side row names the target file.
std::string UnreadableText(const ComparisonRow& row)
{
    const bool isFile = row.kindIcon == IconKey::File;
    // A row stands for both sides: each text says which one could not be read.
    const std::string own = row.targetSide ? "target" : "source";
    const char* other = row.targetSide ? "source" : "target";
    std::string text;
    switch (row.readFailure) {
    case ReadFailure::Folder:
        text = "Could not read the " + own + " folder";
        break;
    case ReadFailure::Properties:
        text = "Could not read the " + own
            + (isFile ? " file's properties" : " folder's properties");
        break;
    case ReadFailure::CounterpartFolder:
        text = std::string("Could not read the ") + other + " folder";
        break;
    case ReadFailure::CounterpartProperties:
        text = std::string("Could not read the ") + other + " file's properties";
        break;
    case ReadFailure::Content:
        text = "Could not read the " + own + " file";
        break;
    case ReadFailure::CounterpartContent:
        text = std::string("Could not read the ") + other + " file";
        break;
    }
    text += ": ";
    // A folder is never listed through a link: ELOOP is the link itself, not a loop of them.
    const bool folderFailure = row.readFailure == ReadFailure::Folder
        || row.readFailure == ReadFailure::CounterpartFolder;
    // Limited to folder failures because files are opened through links, where ELOOP can be a real
    // loop and keeps its system text.
    if (folderFailure && row.errorNumber == ELOOP)
        text += "it is a symbolic link";
    else
        text += ErrorText(row.errorNumber);
    return text;
}

} // namespace

std::string ComparisonRow::resultText() const
{
    std::string text;
    switch (result) {
    case ResultKind::Same:
        break;
    case ResultKind::SourceFileNotInTarget:
        text = "Source file was not found in target folder";
        break;
    case ResultKind::SourceNewer:
        text = "Source file is newer than target file";
        break;
    case ResultKind::TargetNewer:
        text = "Target file is newer than source file";
        break;
    case ResultKind::SizeDiffers:
        text = "Source and target files are different size";
        break;
    case ResultKind::SourceFolderNotInTarget:
        text = "Sub-folder was not found in target folder";
        break;
    case ResultKind::TargetFileNotInSource:
        text = "Target file was not found in source folder";
        break;
    case ResultKind::TargetFolderNotInSource:
        text = "Sub-folder was not found in source folder";
        break;
    case ResultKind::Unreadable:
        text = UnreadableText(*this);
        break;
    case ResultKind::NotRegular:
        text = "Not a regular file: not compared";
        break;
    case ResultKind::CounterpartNotRegular:
        // targetSide says which tree the row's own name is from, so the item that is not regular
        // lies on the opposite side.
        text = targetSide ? "The source is not a regular file: not compared"
                          : "The target is not a regular file: not compared";
        break;
    case ResultKind::DifferentContent:
        text = "Source and target files have different content";
        break;
    case ResultKind::SameContentDifferentDates:
        text = "Same content, different dates";
        break;
    case ResultKind::ChangedDuringComparison:
        text = "The file changed during the comparison: compare again";
        break;
    }
    // Added after the switch so that it follows the text of whatever kind the row has.
    if (fixed)
        text += " (FIXED)";
    return text;
}

// Spaces go first, so a separator followed by spaces still counts as trailing: "a; b; " becomes
// "a;b;" and then "a;b". Only one separator is dropped, so "a;;" keeps one; spaces inside an entry
// go too.
std::string NormaliseCompareList(std::string_view text)
{
    std::string normalised;
    normalised.reserve(text.size());
    for (const char c : text) {
        if (c != ' ')
            normalised += c;
    }
    if (!normalised.empty() && normalised.back() == ';')
        normalised.pop_back();
    return normalised;
}

Newer NewerOf(int64_t sourceNs, int64_t targetNs, const CompareOptions& options)
{
    constexpr int64_t kSecond = 1'000'000'000;
    constexpr int64_t kHour = 3600 * kSecond;
    constexpr int64_t kLongest = int64_t {1} << 32; // seconds: over a century
    // Clamping turns a negative tolerance into zero and keeps the product within int64_t: 2^32
    // seconds is about 4.3e18 ns, below the limit of about 9.2e18.
    const int64_t tolerance
        = std::clamp<int64_t>(options.timeToleranceSeconds, 0, kLongest) * kSecond;
    // Without a tolerance or a shift the times are compared exactly as the file system keeps
    // them; the difference is only taken once one of those asks for it.
    if (sourceNs == targetNs)
        return Newer::Neither;
    if (tolerance > 0 || options.ignoreHourShift) {
        const int64_t apart = sourceNs > targetNs ? sourceNs - targetNs : targetNs - sourceNs;
        if (apart <= tolerance)
            return Newer::Neither;
        // The tolerance widens the hour on both sides: with 2 seconds, gaps from 3598 to 3602
        // seconds count as equal, while 3603 still has a newer side.
        if (options.ignoreHourShift && apart >= kHour - tolerance && apart <= kHour + tolerance)
            return Newer::Neither;
    }
    return sourceNs > targetNs ? Newer::Source : Newer::Target;
}

std::string GroupedNumber(int64_t value)
{
    std::string digits = std::to_string(value);
    const int first = digits.starts_with('-') ? 1 : 0;
    // Works from the right, so an insertion never shifts the positions still to come: 1234567 gets
    // commas at 4 and then 1. Stopping at first keeps a comma from following the sign: -123456
    // becomes -123,456.
    for (int at = static_cast<int>(digits.size()) - 3; at > first; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

unsigned CompareThreadCount(unsigned requested)
{
    return requested > 0 ? requested : UsableCores();
}

CompareResult CompareFolders(const std::string& sourceRoot, const std::string& targetRoot,
    const CompareOptions& options, const RunHooks& hooks)
{
    CompareResult result;
    result.extensionList = NormaliseCompareList(options.extensionList);
    result.prefixList = NormaliseCompareList(options.prefixList);

    // The feed keeps references to these options, so this copy is declared before it and outlives
    // it, also when an exception unwinds.
    CompareOptions normalised = options;
    normalised.extensionList = result.extensionList;
    normalised.prefixList = result.prefixList;
    const unsigned threads = CompareThreadCount(options.threads);
    // The contents are read side by side with the walk, as it finds the pairs.
    std::optional<ContentFeed> contents;
    if (normalised.compareContents)
        contents.emplace(sourceRoot, targetRoot, normalised, threads, hooks);
    // A null feed leaves the rows to the walk's own rules.
    result.cancelled = !WalkTrees(sourceRoot, targetRoot, normalised, threads, hooks, result.rows,
        contents ? &*contents : nullptr);
    // After a stopped walk Finish is skipped, and the feed's destructor ends its workers on
    // return; they never touch the rows themselves.
    if (!result.cancelled && contents)
        result.cancelled = !contents->Finish(result.rows);

    // Must come after Finish, which finds its rows by the index they had during the walk.
    SortComparisonRows(result.rows, threads);
    hooks.Report({});
    return result;
}

} // namespace parvane
