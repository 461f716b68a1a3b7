#include "dirdisplay/PropertyReader.h"

#include "common/General.h"
#include "common/TextCase.h"
#include "common/Utf8.h"

#include <QDate>
#include <QStorageInfo>
#include <QTime>

#include <array>
#include <ctime>
#include <utility>

namespace parvane {

namespace {

std::string_view BaseName(std::string_view path)
{
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string ParentPath(std::string_view path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos || path == "/")
        return {};
    return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
}

// The locale's long time without the zone: Qt's long formats add one ("t"), which the
// document's dates do not carry. Quoted literal text is kept as it is.
QString TimeFormatWithoutZone(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString kept;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        kept += c;
    }
    kept.remove(QStringLiteral("()"));
    kept.remove(QStringLiteral("[]"));
    return kept.simplified();
}

std::string Decimal(int64_t value)
{
    return std::to_string(value);
}

} // namespace

PropertyKey ResolvePropertyKey(std::string_view key)
{
    static const std::array<std::pair<std::string_view, PropertyKey>, 15> kKeys {{
        {"ATTRIBUTES", PropertyKey::Attributes},
        {"DATECREATED", PropertyKey::DateCreated},
        {"DATELASTACCESSED", PropertyKey::DateLastAccessed},
        {"DATELASTMODIFIED", PropertyKey::DateLastModified},
        {"EXTENSION", PropertyKey::Extension},
        {"FILES", PropertyKey::Files},
        {"ISROOTFOLDER", PropertyKey::IsRootFolder},
        {"NAME", PropertyKey::Name},
        {"PARENTFOLDER", PropertyKey::ParentFolder},
        {"PATH", PropertyKey::Path},
        {"SHORTNAME", PropertyKey::ShortName},
        {"SHORTPATH", PropertyKey::ShortPath},
        {"SIZE", PropertyKey::Size},
        {"SUBFOLDERS", PropertyKey::Subfolders},
        {"TYPE", PropertyKey::Type},
    }};
    const std::string upper = ToUpperUtf8(key);
    for (const auto& [name, value] : kKeys) {
        if (upper == name)
            return value;
    }
    return PropertyKey::Unknown;
}

PropertyReader::PropertyReader()
    : timeFormat_(TimeFormatWithoutZone(locale_))
{ }

std::string PropertyReader::GetFolderProperty(const WalkedFolder& folder, PropertyKey key)
{
    const EntryInfo& info = folder.info;
    switch (key) {
    case PropertyKey::Attributes:
    case PropertyKey::DateCreated:
    case PropertyKey::DateLastAccessed:
    case PropertyKey::DateLastModified:
        return StatProperty(info, key);
    case PropertyKey::Files:
        return folder.listed ? Decimal(folder.fileCount) : std::string();
    case PropertyKey::Subfolders:
        return folder.listed ? Decimal(folder.subfolderCount) : std::string();
    case PropertyKey::IsRootFolder:
        return IsRootFolder(folder.path) ? "True" : "False";
    case PropertyKey::Name:
    case PropertyKey::ShortName:
        return std::string(BaseName(folder.path));
    case PropertyKey::ParentFolder:
        return ParentPath(folder.path);
    case PropertyKey::Path:
    case PropertyKey::ShortPath:
        return folder.path;
    case PropertyKey::Size:
        // A link's target is not part of the tree; a total with unread parts is no value.
        return !info.isLink && folder.total.complete ? Decimal(folder.total.bytes) : std::string();
    case PropertyKey::Type:
        return TypeText(BaseName(folder.path), true);
    case PropertyKey::Extension:
    case PropertyKey::Unknown:
        break;
    }
    return {};
}

std::string PropertyReader::GetFileProperty(
    const WalkedFolder& folder, const EntryInfo& file, PropertyKey key)
{
    switch (key) {
    case PropertyKey::Attributes:
    case PropertyKey::DateCreated:
    case PropertyKey::DateLastAccessed:
    case PropertyKey::DateLastModified:
        return StatProperty(file, key);
    case PropertyKey::Extension:
        return GetFileExtension(file.name);
    case PropertyKey::Name:
    case PropertyKey::ShortName:
        return file.name;
    case PropertyKey::ParentFolder:
        return folder.path;
    case PropertyKey::Path:
    case PropertyKey::ShortPath:
        return JoinPath(folder.path, file.name);
    case PropertyKey::Size:
        return file.error == 0 ? Decimal(file.size) : std::string();
    case PropertyKey::Type:
        return TypeText(file.name, false);
    case PropertyKey::Files:
    case PropertyKey::IsRootFolder:
    case PropertyKey::Subfolders:
    case PropertyKey::Unknown:
        break;
    }
    return {};
}

std::string PropertyReader::StatProperty(const EntryInfo& entry, PropertyKey key)
{
    if (entry.error != 0)
        return {};
    switch (key) {
    case PropertyKey::Attributes:
        return Decimal(entry.mode);
    case PropertyKey::DateCreated:
        return entry.createdNs != 0 ? DateText(entry.createdNs) : std::string();
    case PropertyKey::DateLastAccessed:
        return DateText(entry.accessedNs);
    case PropertyKey::DateLastModified:
        return DateText(entry.modifiedNs);
    default:
        return {};
    }
}

std::string PropertyReader::DateText(int64_t nanoseconds)
{
    constexpr int64_t kBillion = 1000000000;
    const int64_t seconds = nanoseconds / kBillion - (nanoseconds % kBillion < 0 ? 1 : 0);
    const time_t when = static_cast<time_t>(seconds);
    struct tm local { };
    if (!::localtime_r(&when, &local))
        return {};
    const int32_t day = ((local.tm_year + 1900) * 16 + local.tm_mon + 1) * 32 + local.tm_mday;
    auto date = dates_.find(day);
    if (date == dates_.end()) {
        const QDate value(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
        date = dates_.emplace(day, ToUtf8(locale_.toString(value, QLocale::ShortFormat))).first;
    }
    const int32_t second = (local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec;
    if (second == 0)
        return date->second; // midnight: the date alone
    auto time = times_.find(second);
    if (time == times_.end()) {
        const QTime value(local.tm_hour, local.tm_min, local.tm_sec);
        time = times_.emplace(second, ToUtf8(locale_.toString(value, timeFormat_))).first;
    }
    std::string text;
    text.reserve(date->second.size() + 1 + time->second.size());
    text.append(date->second).append(" ").append(time->second);
    return text;
}

std::string PropertyReader::TypeText(std::string_view name, bool isFolder)
{
    // Looked up by the extension alone (or a name without one, such as README), which keeps
    // the answer the same for every file of a kind and lets it be kept.
    const auto dot = name.rfind('.');
    std::string key = isFolder          ? std::string("/")
        : dot == std::string_view::npos ? std::string("/") + std::string(name)
                                        : std::string(name.substr(dot + 1));
    const auto known = types_.find(key);
    if (known != types_.end())
        return known->second;
    QMimeType type;
    if (isFolder)
        type = mimes_.mimeTypeForName(QStringLiteral("inode/directory"));
    else if (dot == std::string_view::npos)
        type = mimes_.mimeTypeForFile(FromUtf8(name), QMimeDatabase::MatchExtension);
    else
        type = mimes_.mimeTypeForFile(
            QStringLiteral("x.") + FromUtf8(key), QMimeDatabase::MatchExtension);
    return types_.emplace(std::move(key), ToUtf8(type.comment())).first->second;
}

bool PropertyReader::IsRootFolder(const std::string& path)
{
    if (path == "/")
        return true;
    if (!mountPoints_) {
        mountPoints_.emplace();
        for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
            mountPoints_->insert(ToUtf8(volume.rootPath()));
    }
    return mountPoints_->contains(path);
}

} // namespace parvane
