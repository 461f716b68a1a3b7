#pragma once
// One comparison as the window and the command line ask for it: the two folders and the options,
// the values a new comparison window starts with, the folder checks in their order with their
// messages, and what the window remembers.

#include "common/ToolRequest.h"
#include "compare/CompareEngine.h"

#include <cstdint>
#include <optional>
#include <string>

namespace parvane {

struct CompareRequest {
    std::string sourceRoot; // as the folder selector shows it
    std::string targetRoot;
    CompareOptions options;

    // What a new comparison window starts with: the remembered folders and options ("Compare"
    // section), the built-in defaults where nothing is stored; showFullPath as it reads now.
    static CompareRequest FromSettings();

    // The four folder checks in order (source empty, source missing, target empty, target
    // missing); the first that fails. Then, when the two are one folder or one lies inside the
    // other, asks whether to compare them all the same (a No ends quietly).
    CheckResult Check(const AskQuestion& ask = AgreeToEverything) const;
};

// Read at the start of each comparison: full paths shown when "ShowFullPath" is exactly 1.
bool ShowFullPathSetting();
// Read at each Fix: the plan of the repair is shown first unless "ShowFixPlan" is 0 (on by
// default; the options dialog sets it).
bool ShowFixPlanSetting();

// What the window writes as the user changes an option.
void SaveCompareFlag(size_t flag, bool on); // under the flag's key (kCompareFlagKeys)
void SaveCompareSubfolders(bool on);
void SaveCompareExtensions(const std::string& typed);
void SaveComparePrefix(const std::string& typed);
void SaveCompareContents(bool on); // "CompareContents"
void SaveTimeTolerance(int64_t seconds); // "TimeTolerance"
void SaveIgnoreHourShift(bool on); // "IgnoreHourShift"

// A time tolerance as typed or stored: whole seconds, 0 to kLongestTimeTolerance; nothing for
// anything else (the stored value then counts as 0).
inline constexpr int64_t kLongestTimeTolerance = 86'400;
std::optional<int64_t> ParseTimeTolerance(const std::string& text);
// When the window closes: the folders are kept while "SaveFolders" is on, else removed.
void SaveCompareFolders(const std::string& source, const std::string& target);

// The questions when the two folders overlap: the same folder, or one inside the other.
inline constexpr const char* kSameFolderQuestion
    = "The source and target are the same folder. Do you want to compare it with itself?";
inline constexpr const char* kTargetInsideSourceQuestion
    = "The target folder lies inside the source folder. Do you want to compare them anyway?";
inline constexpr const char* kSourceInsideTargetQuestion
    = "The source folder lies inside the target folder. Do you want to compare them anyway?";

// The status text of a comparison that found nothing.
inline constexpr const char* kNothingToCompareText = "No files or folders were found to compare.";

} // namespace parvane
