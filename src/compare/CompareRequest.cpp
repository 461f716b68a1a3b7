/*
 * Loads a comparison's folders and options from the stored settings, checks the folders before a
 * run, and writes changed options back. FromSettings and the Save functions share one section and
 * must agree on each key and on flags stored as "1" or "0". Check works on the request's own
 * fields: it tests that both folders are given and exist, then compares folder identities rather
 * than path texts, so two spellings of one folder are recognised.
 */
#include "compare/CompareRequest.h"

#include "common/FileSystem.h"
#include "common/Settings.h"
#include "common/Utf8.h"

#include <algorithm>
#include <vector>

namespace parvane {

namespace {

const QString kSection = QStringLiteral("Compare");

QString Read(const char* key, int defaultValue)
{
    return ReadSetting(kSection, QString::fromLatin1(key), defaultValue);
}

std::string ReadText(const char* key)
{
    return ToUtf8(ReadSetting(kSection, QString::fromLatin1(key), QString()));
}

void Write(const char* key, const std::string& value)
{
    WriteSetting(kSection, QString::fromLatin1(key), FromUtf8(value));
}

const char* FlagText(bool on)
{
    return on ? "1" : "0";
}

// A folder as the system knows it, whatever path leads there.
struct FolderIdentity {
    // Inode numbers repeat across file systems, so device and inode must both match.
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FolderIdentity&) const = default;
};

// The folder at path and each folder above it, up to the file system's root. Each step asks for
// "..", which the system resolves after the links on the way, so these are the real parents
// however the path was written (a trailing "/", "..", a link). Stops where a stat fails.
std::vector<FolderIdentity> FolderAndParents(const std::string& path)
{
    // For /a/b the chain is b, a, root. The folder itself stays in front, which FoldersOverlap
    // relies on; the chain is empty when path itself cannot be read.
    std::vector<FolderIdentity> chain;
    std::string at = path;
    for (;;) {
        EntryInfo info;
        try {
            info = gFSO().GetInfo(at);
        } catch (const FsError&) {
            break;
        }
        const FolderIdentity here {info.device, info.inode};
        if (info.error != 0 || (!chain.empty() && chain.back() == here))
            break; // the root is its own parent
        chain.push_back(here);
        at = JoinPath(at, "..");
    }
    return chain;
}

bool Contains(const std::vector<FolderIdentity>& chain, size_t from, const FolderIdentity& folder)
{
    return std::find(chain.begin() + static_cast<std::ptrdiff_t>(std::min(from, chain.size())),
               chain.end(), folder)
        != chain.end();
}

// The question when the two roots are one folder or one lies inside the other, else null.
const char* FoldersOverlap(const std::string& sourceRoot, const std::string& targetRoot)
{
    const std::vector<FolderIdentity> source = FolderAndParents(sourceRoot);
    const std::vector<FolderIdentity> target = FolderAndParents(targetRoot);
    // A folder that could not be read raises no question, and front() below needs a non-empty
    // chain.
    if (source.empty() || target.empty())
        return nullptr;
    if (source.front() == target.front())
        return kSameFolderQuestion;
    // Starting at 1 skips the folder itself and leaves its parents. With source /a and target
    // /a/b, the target's parents are a and the root, so the target lies inside the source.
    if (Contains(target, 1, source.front()))
        return kTargetInsideSourceQuestion;
    if (Contains(source, 1, target.front()))
        return kSourceInsideTargetQuestion;
    return nullptr;
}

} // namespace

CompareRequest CompareRequest::FromSettings()
{
    CompareRequest request;
    request.sourceRoot = ReadText("SourceFolder");
    request.targetRoot = ReadText("TargetFolder");
    CompareOptions& options = request.options;
    for (size_t i = 0; i < kCompareFlagKeys.size(); ++i)
        options.flags[i] = SettingCheckState(Read(kCompareFlagKeys[i], 1)) == 1;
    options.compareSubfolders = SettingCheckState(Read("CompareSubfolders", 1)) == 1;
    options.showFullPath = ShowFullPathSetting();
    options.extensionList = ReadText("Extensions");
    options.prefixList = ReadText("Prefix");
    options.compareContents = SettingCheckState(Read("CompareContents", 0)) == 1;
    options.timeToleranceSeconds = ParseTimeTolerance(ReadText("TimeTolerance")).value_or(0);
    options.ignoreHourShift = SettingCheckState(Read("IgnoreHourShift", 0)) == 1;
    return request;
}

std::optional<int64_t> ParseTimeTolerance(const std::string& text)
{
    // At most ten digits keep stoll clear of overflow, and the digit test keeps it from meeting
    // signs, spaces or letters. Leading zeros pass, so "0005" is 5, while "86401" gets this far
    // and then fails the limit.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != text.npos)
        return std::nullopt;
    const int64_t seconds = std::stoll(text);
    if (seconds > kLongestTimeTolerance)
        return std::nullopt;
    return seconds;
}

CheckResult CompareRequest::Check(const AskQuestion& ask) const
{
    if (sourceRoot.empty())
        return Refusal("Please select the source folder.");
    if (!gFSO().FolderExists(sourceRoot))
        return Refusal("The source folder does not exist.", MsgIcon::Critical);
    if (targetRoot.empty())
        return Refusal("Please select the target folder.");
    if (!gFSO().FolderExists(targetRoot))
        return Refusal("The target folder does not exist.", MsgIcon::Critical);
    // This comes last because the identities are read from folders that must exist. ask is called
    // only for an overlap, and a No still stops the run, through a refusal without a message.
    if (const char* overlap = FoldersOverlap(sourceRoot, targetRoot);
        overlap && !ask(Question(overlap, MsgButtons::YesNo)))
        return Refusal({});
    return std::nullopt;
}

bool ShowFullPathSetting()
{
    return SettingEqualsOne(Read("ShowFullPath", 0));
}

bool ShowFixPlanSetting()
{
    return SettingCheckState(Read("ShowFixPlan", 1)) == 1;
}

void SaveCompareFlag(size_t flag, bool on)
{
    Write(kCompareFlagKeys.at(flag), FlagText(on));
}

void SaveCompareSubfolders(bool on)
{
    Write("CompareSubfolders", FlagText(on));
}

void SaveCompareExtensions(const std::string& typed)
{
    Write("Extensions", typed);
}

void SaveComparePrefix(const std::string& typed)
{
    Write("Prefix", typed);
}

void SaveCompareContents(bool on)
{
    Write("CompareContents", FlagText(on));
}

void SaveTimeTolerance(int64_t seconds)
{
    // seconds should already lie within 0 to kLongestTimeTolerance: 90000 would be stored, but
    // FromSettings would read it back as 0.
    Write("TimeTolerance", std::to_string(seconds));
}

void SaveIgnoreHourShift(bool on)
{
    Write("IgnoreHourShift", FlagText(on));
}

void SaveCompareFolders(const std::string& source, const std::string& target)
{
    if (SettingTrueFalse(Read("SaveFolders", 1))) {
        Write("SourceFolder", source);
        Write("TargetFolder", target);
    } else {
        // Removing the keys, rather than just not writing them, drops folders kept by an earlier
        // close, so the next FromSettings finds none.
        RemoveSetting(kSection, QStringLiteral("SourceFolder"));
        RemoveSetting(kSection, QStringLiteral("TargetFolder"));
    }
}

} // namespace parvane
