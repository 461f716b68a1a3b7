/*
 * Loads, checks and stores the folder of a count and words its outcome for both the window and the
 * command.
 */
#include "count/CountRequest.h"

#include "common/FileSystem.h"
#include "common/Settings.h"
#include "common/Utf8.h"

namespace parvane {

namespace {
const QString kSection = QStringLiteral("Count");
const QString kFolderKey = QStringLiteral("Folder");
} // namespace

CountRequest CountRequest::FromSettings()
{
    CountRequest request;
    request.folder = ToUtf8(ReadSetting(kSection, kFolderKey, QString()));
    return request;
}

CheckResult CountRequest::Check() const
{
    // Tested before the file system is asked, so that a missing choice gets its own message.
    if (folder.empty())
        return Refusal("Please select the folder to count.", MsgIcon::Exclamation, "uctFolder");
    if (!gFSO().FolderExists(folder))
        return Refusal("The folder does not exist.", MsgIcon::Exclamation, "uctFolder");
    return std::nullopt;
}

void CountRequest::SaveToSettings() const
{
    WriteSetting(kSection, kFolderKey, FromUtf8(folder));
}

std::string CountRequest::ClosingText(const CountResult& result)
{
    std::string text
        = std::to_string(result.files) + " files in " + std::to_string(result.folders) + " folders";
    // With 2 files, 1 folder and 1 unreadable the text is "2 files in 1 folders; 1 folders could
    // not be read".
    if (!result.unreadable.empty())
        text += "; " + std::to_string(result.unreadable.size()) + " folders could not be read";
    return text;
}

} // namespace parvane
