/*
 * Turns what the walk recorded about a folder or a file into the text of one property. The Get
 * methods wrap the Read methods, which empty the caller's text first and then switch on the key,
 * so a case without a value simply writes nothing. Type descriptions and mount points are looked
 * up when first needed and kept in the reader, so even a call that seems to only read can change
 * its state.
 */
#include "dirdisplay/PropertyReader.h"

#include "common/General.h"
#include "common/TextCase.h"
#include "common/Utf8.h"

#include <QStorageInfo>

#include <sys/stat.h>

#include <array>
#include <charconv>
#include <utility>

namespace parvane {

namespace {

// The result points into path and must not outlive it. "/home/docs" gives "docs", a path without a
// slash comes back whole, and "/" gives the empty text.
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
    // A slash at the start is itself the parent: "/home" gives "/", where cutting before the slash
    // would leave nothing. "/home/docs" gives "/home".
    return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
}

void Decimal(int64_t value, std::string& text)
{
    // The longest int64_t text, the lowest negative number, takes 20 characters, so to_chars
    // cannot run out of room and its error code needs no test.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.assign(digits, end);
}

} // namespace

PropertyKey ResolvePropertyKey(std::string_view key)
{
    // The names must be in capitals, because the key is converted to upper case before it is
    // compared. The search goes through them one by one, so their order does not matter.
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

std::string PropertyReader::GetFolderProperty(const WalkedFolder& folder, PropertyKey key)
{
    std::string text;
    ReadFolderProperty(folder, key, text);
    return text;
}

std::string PropertyReader::GetFileProperty(
    const WalkedFolder& folder, const EntryInfo& file, PropertyKey key)
{
    std::string text;
    ReadFileProperty(folder, file, key, text);
    return text;
}

void PropertyReader::ReadFolderProperty(
    const WalkedFolder& folder, PropertyKey key, std::string& text)
{
    // StatProperty appends dates, and several cases below write nothing, so text left from the
    // previous entry would otherwise show up in this one.
    text.clear();
    switch (key) {
    case PropertyKey::Attributes:
    case PropertyKey::DateCreated:
    case PropertyKey::DateLastAccessed:
    case PropertyKey::DateLastModified:
        StatProperty(folder.info, key, text);
        break;
    // A folder that was not listed shows no count, which keeps it apart from a listed folder
    // without files, whose count is 0.
    case PropertyKey::Files:
        if (folder.listed)
            Decimal(folder.fileCount, text);
        break;
    case PropertyKey::Subfolders:
        if (folder.listed)
            Decimal(folder.subfolderCount, text);
        break;
    case PropertyKey::IsRootFolder:
        text = IsRootFolder(folder.path) ? "True" : "False";
        break;
    case PropertyKey::Name:
    case PropertyKey::ShortName:
        text = BaseName(folder.path);
        break;
    case PropertyKey::ParentFolder:
        text = ParentPath(folder.path);
        break;
    case PropertyKey::Path:
    case PropertyKey::ShortPath:
        text = folder.path;
        break;
    case PropertyKey::Size:
        // A total with unread parts is no value.
        if (folder.total.complete)
            Decimal(folder.total.bytes, text);
        break;
    case PropertyKey::Type:
        text = TypeText(BaseName(folder.path), true);
        break;
    // A folder has no extension even when its name holds a dot: "conf.d" gives the empty text.
    case PropertyKey::Extension:
    case PropertyKey::Unknown:
        break;
    }
}

void PropertyReader::ReadFileProperty(
    const WalkedFolder& folder, const EntryInfo& file, PropertyKey key, std::string& text)
{
    text.clear();
    switch (key) {
    case PropertyKey::Attributes:
    case PropertyKey::DateCreated:
    case PropertyKey::DateLastAccessed:
    case PropertyKey::DateLastModified:
        StatProperty(file, key, text);
        break;
    case PropertyKey::Extension:
        text = GetFileExtension(file.name);
        break;
    case PropertyKey::Name:
    case PropertyKey::ShortName:
        text = file.name;
        break;
    case PropertyKey::ParentFolder:
        text = folder.path;
        break;
    case PropertyKey::Path:
    case PropertyKey::ShortPath:
        text = JoinPath(folder.path, file.name);
        break;
    // An empty file shows 0, a file whose stat failed shows nothing.
    case PropertyKey::Size:
        if (file.error == 0)
            Decimal(file.size, text);
        break;
    // A link named "a.txt" is described as a link and not by its extension. When the stat failed,
    // the mode cannot tell the kind, so the name decides.
    case PropertyKey::Type:
        if (file.error == 0 && (file.mode & S_IFMT) != S_IFREG)
            text = KindText(file.mode);
        else
            text = TypeText(file.name, false);
        break;
    // These describe folders, so a file has no value for them.
    case PropertyKey::Files:
    case PropertyKey::IsRootFolder:
    case PropertyKey::Subfolders:
    case PropertyKey::Unknown:
        break;
    }
}

// Expects text to be empty already, since the dates are appended. A regular file with permissions
// 644 has the mode 0100644 in octal, so its Attributes are 33188. A createdNs of 0 stands for a
// missing birth time and matches no branch, while the other two times are written whatever their
// value.
void PropertyReader::StatProperty(const EntryInfo& entry, PropertyKey key, std::string& text)
{
    if (entry.error != 0)
        return;
    if (key == PropertyKey::Attributes)
        Decimal(entry.mode, text);
    else if (key == PropertyKey::DateCreated && entry.createdNs != 0)
        dates_.Append(text, entry.createdNs);
    else if (key == PropertyKey::DateLastAccessed)
        dates_.Append(text, entry.accessedNs);
    else if (key == PropertyKey::DateLastModified)
        dates_.Append(text, entry.modifiedNs);
}

std::string PropertyReader::TypeText(std::string_view name, bool isFolder)
{
    // Looked up by the extension alone (or a name without one, such as README), which keeps
    // the answer the same for every file of a kind and lets it be kept.
    const auto dot = name.rfind('.');
    // The slash cannot occur in a file name, so these keys never meet an extension: a folder has
    // "/", the file README has "/README", and "a.README" has "README". Only the part after the
    // last dot counts, so "x.tar.gz" is looked up as "gz".
    std::string key = isFolder          ? std::string("/")
        : dot == std::string_view::npos ? std::string("/") + std::string(name)
                                        : std::string(name.substr(dot + 1));
    const auto known = types_.find(key);
    if (known != types_.end())
        return known->second;
    // MatchExtension goes by the name alone and reads no file content, which is why the made-up
    // name "x." plus the extension will do.
    QMimeType type;
    if (isFolder)
        type = mimes_.mimeTypeForName(QStringLiteral("inode/directory"));
    else if (dot == std::string_view::npos)
        type = mimes_.mimeTypeForFile(FromUtf8(name), QMimeDatabase::MatchExtension);
    else
        type = mimes_.mimeTypeForFile(
            QStringLiteral("x.") + FromUtf8(key), QMimeDatabase::MatchExtension);
    // The key is moved away here, so this has to come after the lookups that use it.
    return types_.emplace(std::move(key), ToUtf8(type.comment())).first->second;
}

std::string PropertyReader::KindText(uint32_t mode)
{
    // Without the permission bits, all links share one kept text, and so do all pipes. Regular
    // files do not get here, as ReadFileProperty sends them to TypeText.
    const uint32_t kind = mode & S_IFMT;
    const auto known = kinds_.find(kind);
    if (known != kinds_.end())
        return known->second;
    const char* name = kind == S_IFLNK ? "inode/symlink"
        : kind == S_IFIFO              ? "inode/fifo"
        : kind == S_IFSOCK             ? "inode/socket"
        : kind == S_IFBLK              ? "inode/blockdevice"
        : kind == S_IFCHR              ? "inode/chardevice"
                                       : "application/octet-stream";
    const QMimeType type = mimes_.mimeTypeForName(QString::fromLatin1(name));
    return kinds_.emplace(kind, ToUtf8(type.comment())).first->second;
}

bool PropertyReader::IsRootFolder(const std::string& path)
{
    if (path == "/")
        return true;
    // The mounted volumes are read once, at the first path other than "/", and not again: a volume
    // mounted later is not noticed by this reader. Paths are compared as exact text, so one with a
    // slash at its end would not match.
    if (!mountPoints_) {
        mountPoints_.emplace();
        for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
            mountPoints_->insert(ToUtf8(volume.rootPath()));
    }
    return mountPoints_->contains(path);
}

} // namespace parvane
