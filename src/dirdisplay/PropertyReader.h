#pragma once
// The value texts of folder and file properties, read from what the walk found. Every value is
// text: numbers in decimal without grouping, dates in the user's locale (the short date, a
// blank, the long time; no time at midnight), True/False, and the empty text for no value (an
// unknown key, a property that could not be read, the parent of "/").
//
// Properties the platform does not have are given their nearest meaning here: Attributes is
// st_mode in decimal, ShortName and ShortPath are the name and the path, Type is the
// description of the type the name's extension stands for, DateCreated the birth time where
// the file system keeps one, IsRootFolder whether the folder is "/" or a mount point. An entry
// that is not a regular file (a link, a pipe, a socket, a device) has the type of its kind.

#include "dirdisplay/DateTexts.h"
#include "dirdisplay/DisplayWalk.h"

#include <QMimeDatabase>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace parvane {

enum class PropertyKey : uint8_t {
    Unknown,
    Attributes,
    DateCreated,
    DateLastAccessed,
    DateLastModified,
    Extension,
    Files,
    IsRootFolder,
    Name,
    ParentFolder,
    Path,
    ShortName,
    ShortPath,
    Size,
    Subfolders,
    Type,
};

// The key of a property list entry, compared without regard to case.
PropertyKey ResolvePropertyKey(std::string_view key);

// Reads property texts. It keeps the texts it has made (dates, types) for the next entries, so
// one reader serves one display and is used on one thread.
class PropertyReader {
public:
    std::string GetFolderProperty(const WalkedFolder& folder, PropertyKey key);
    std::string GetFileProperty(const WalkedFolder& folder, const EntryInfo& file, PropertyKey key);

    // The same into text (replaced), which keeps its room from one entry to the next.
    void ReadFolderProperty(const WalkedFolder& folder, PropertyKey key, std::string& text);
    void ReadFileProperty(
        const WalkedFolder& folder, const EntryInfo& file, PropertyKey key, std::string& text);

private:
    // The properties of the one stat: attributes and the three times (none when it failed).
    void StatProperty(const EntryInfo& entry, PropertyKey key, std::string& text);
    std::string TypeText(std::string_view name, bool isFolder);
    std::string KindText(uint32_t mode);
    bool IsRootFolder(const std::string& path);

    DateTexts dates_;
    QMimeDatabase mimes_;
    std::unordered_map<std::string, std::string> types_; // by extension, or by a bare name
    std::unordered_map<uint32_t, std::string> kinds_; // by the type bits of st_mode
    std::optional<std::set<std::string>> mountPoints_;
};

// What reads property texts on one thread: its reader, and room for one entry's values that keeps
// its size from one entry to the next.
struct EntryReading {
    PropertyReader reader;
    std::vector<std::string> values;
};

} // namespace parvane
