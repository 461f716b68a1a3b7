#include "compare/CompareRequest.h"

#include "common/FileSystem.h"
#include "common/Settings.h"
#include "common/Utf8.h"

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
    return request;
}

CheckResult CompareRequest::Check() const
{
    if (sourceRoot.empty())
        return Refusal("Please select the source folder.");
    if (!gFSO().FolderExists(sourceRoot))
        return Refusal("The source folder does not exist.", MsgIcon::Critical);
    if (targetRoot.empty())
        return Refusal("Please select the target folder.");
    if (!gFSO().FolderExists(targetRoot))
        return Refusal("The target folder does not exist.", MsgIcon::Critical);
    return std::nullopt;
}

bool ShowFullPathSetting()
{
    return SettingEqualsOne(Read("ShowFullPath", 0));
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

void SaveCompareFolders(const std::string& source, const std::string& target)
{
    if (SettingTrueFalse(Read("SaveFolders", 1))) {
        Write("SourceFolder", source);
        Write("TargetFolder", target);
    } else {
        RemoveSetting(kSection, QStringLiteral("SourceFolder"));
        RemoveSetting(kSection, QStringLiteral("TargetFolder"));
    }
}

} // namespace parvane
