/*
 * Carries the choices for a directory display between the stored settings and the options the
 * display runs on. FromSettings rebuilds a request, merging each stored property list with its
 * catalogue, and SaveToSettings writes the lists in the form RestorePropertyList reads back.
 * Options copies the values without testing them, so Check has to come first; it returns the first
 * refusal that applies, or nullopt. The message functions at the end word the problems met while a
 * display is made.
 */
#include "dirdisplay/DirDisplayRequest.h"

#include "common/Settings.h"
#include "common/TextCase.h"
#include "common/Utf8.h"

#include <algorithm>
#include <cmath>

namespace parvane {

namespace {

const QString kSection = QStringLiteral("DirectoryDisplay");

std::string Read(const char* key, const QString& defaultValue = QString())
{
    return ToUtf8(ReadSetting(kSection, QString::fromLatin1(key), defaultValue));
}

bool ReadCheckBox(const char* key)
{
    // Only state 1 counts as on; any other state the setting yields reads as off.
    return SettingCheckState(ReadSetting(kSection, QString::fromLatin1(key), 1)) == 1;
}

void Write(const char* key, const std::string& value)
{
    WriteSetting(kSection, QString::fromLatin1(key), FromUtf8(value));
}

const char* CheckText(bool on)
{
    return on ? "1" : "0";
}

// Keys are the same whatever their case, so "Size" and "SIZE" name one property in the lists and
// in the selection.
bool SameKey(std::string_view a, std::string_view b)
{
    return CompareNoCase(a, b) == 0;
}

bool HasKey(const PropertyList& list, std::string_view key)
{
    return std::any_of(list.begin(), list.end(),
        [key](const DisplayProperty& entry) { return SameKey(entry.key, key); });
}

// The ";"-separated pieces of a stored text, one ";" at its end dropped first.
std::vector<std::string_view> Pieces(std::string_view text)
{
    // The pieces point into the caller's text, which must outlive them. "a;b;" gives "a" and "b",
    // while "a;;b" gives an empty piece in the middle that the callers have to cope with.
    std::vector<std::string_view> pieces;
    if (text.empty())
        return pieces;
    if (text.back() == ';')
        text.remove_suffix(1);
    while (true) {
        const size_t semicolon = text.find(';');
        pieces.push_back(text.substr(0, semicolon));
        if (semicolon == std::string_view::npos)
            break;
        text.remove_prefix(semicolon + 1);
    }
    return pieces;
}

// The stored "XmlType", read as a whole number.
int16_t XmlTypeOf(const QString& stored)
{
    bool ok = false;
    const double value = stored.trimmed().toDouble(&ok);
    // The range is tested before the cast, which could not hold more: "40000" gives 0, as do text
    // and infinity.
    if (!ok || !std::isfinite(value) || std::abs(value) > 32767)
        return 0;
    // In the default rounding mode a half goes to the even neighbour: "2.5" gives 2 and "3.5"
    // gives 4.
    return static_cast<int16_t>(std::nearbyint(value));
}

int CountChecked(const PropertyList& list)
{
    return static_cast<int>(std::count_if(
        list.begin(), list.end(), [](const DisplayProperty& entry) { return entry.checked; }));
}

} // namespace

DirDisplayRequest DirDisplayRequest::FromSettings()
{
    DirDisplayRequest request;
    const std::string format = Read("DisplayFormat");
    // Compared as text, so "1" is accepted but "01" is not. Without a match formatIndex keeps its
    // initial value.
    for (int index = 0; index <= static_cast<int>(DisplayFormat::Xml); ++index) {
        if (format == std::to_string(index))
            request.formatIndex = index;
    }
    request.includeFolders = ReadCheckBox("FolderInclude");
    request.includeFiles = ReadCheckBox("FileInclude");
    request.includeSubfolders = ReadCheckBox("FolderSubs");
    request.folderProperties = RestorePropertyList(
        Read("FolderInfo"), Read("FolderSelected"), FolderPropertyCatalogue());
    request.fileProperties
        = RestorePropertyList(Read("FileInfo"), Read("FileSelected"), FilePropertyCatalogue());
    request.ReadOutputSettings();
    return request;
}

// SaveToSettings writes neither of these two values, so saving a request leaves them as they are
// stored.
void DirDisplayRequest::ReadOutputSettings()
{
    xmlType = XmlTypeOf(ReadSetting(kSection, QStringLiteral("XmlType"), 0));
    textDelimiter = Read("TextDelimiter", QStringLiteral("\t"));
}

bool DirDisplayRequest::SaveFormValues()
{
    return SettingEqualsOne(ReadSetting(kSection, QStringLiteral("SaveFormValues"), 1));
}

// Does not look at SaveFormValues itself; a caller that honours that setting must ask it first.
// The folder is not stored either.
void DirDisplayRequest::SaveToSettings() const
{
    Write("DisplayFormat", std::to_string(formatIndex));
    Write("FolderInfo", EncodePropertyList(folderProperties));
    Write("FolderSelected", EncodeSelection(folderProperties));
    Write("FolderInclude", CheckText(includeFolders));
    Write("FolderSubs", CheckText(includeSubfolders));
    Write("FileInfo", EncodePropertyList(fileProperties));
    Write("FileSelected", EncodeSelection(fileProperties));
    Write("FileInclude", CheckText(includeFiles));
}

// Never uses the question it is offered: each finding here is a refusal. The order matters, since
// only the first one is reported.
CheckResult DirDisplayRequest::Check(const AskQuestion&) const
{
    if (folder.empty())
        return Refusal("Please select the directory that you wish to display");
    if (formatIndex == -1)
        return Refusal("Please select the display format", MsgIcon::Exclamation, "optFormat_0");
    if (!includeFolders && !includeFiles)
        return Refusal("You must include either folders, files, or both");
    // A list counts only while its kind is included: with folders off, a folder list without a
    // tick passes.
    if (includeFolders && CountChecked(folderProperties) == 0)
        return Refusal("Please identify the folder data to include in the display");
    if (includeFiles && CountChecked(fileProperties) == 0)
        return Refusal("Please identify the file data to include in the display");
    return std::nullopt;
}

// formatIndex and textDelimiter are not passed on here, so whoever writes the output takes them
// from the request.
DirectoryDisplayOptions DirDisplayRequest::Options() const
{
    DirectoryDisplayOptions options;
    options.rootPath = folder;
    options.includeFolders = includeFolders;
    options.includeSubfolders = includeSubfolders;
    options.includeFiles = includeFiles;
    options.folderProperties = folderProperties;
    options.fileProperties = fileProperties;
    options.xmlType = xmlType;
    return options;
}

// Gives "name|key;" for each entry in list order. Nothing is escaped, so a name may hold neither
// "|" nor ";", and a key no ";", or the entry comes back different.
std::string EncodePropertyList(const PropertyList& list)
{
    std::string text;
    for (const DisplayProperty& entry : list)
        text.append(entry.displayName).append("|").append(entry.key).append(";");
    return text;
}

std::string EncodeSelection(const PropertyList& list)
{
    std::string text;
    for (const DisplayProperty& entry : list) {
        if (entry.checked)
            text.append(entry.key).append(";");
    }
    return text;
}

// The stored list decides order and names, the catalogue fills the gaps, and the selection sets
// the ticks last. With "B|b;" stored, a catalogue of a and b, and "a;" selected, the result is b
// unticked, then a ticked. A stored key that the catalogue lacks is kept.
PropertyList RestorePropertyList(
    std::string_view storedList, std::string_view storedSelection, const PropertyList& catalogue)
{
    PropertyList list;
    for (const std::string_view piece : Pieces(storedList)) {
        const size_t bar = piece.find('|');
        if (bar == std::string_view::npos)
            continue;
        const std::string_view name = piece.substr(0, bar);
        const std::string_view key = piece.substr(bar + 1);
        // The first entry of a key wins. A name whose document form is no XML name is dropped too;
        // if the catalogue has its key, the loop below brings it back under the catalogue's name.
        if (name.empty() || key.empty() || HasKey(list, key) || !IsXmlName(DocumentName(name)))
            continue;
        list.push_back({std::string(name), std::string(key), false});
    }
    for (const DisplayProperty& entry : catalogue) {
        if (!HasKey(list, entry.key))
            list.push_back({entry.displayName, entry.key, false});
    }
    const std::vector<std::string_view> selected = Pieces(storedSelection);
    for (DisplayProperty& entry : list) {
        entry.checked = std::any_of(selected.begin(), selected.end(),
            [&entry](std::string_view key) { return SameKey(entry.key, key); });
    }
    return list;
}

NoticeMessage XslFailureMessage(const XslFailure& failure)
{
    return {kXmlApplyXslTitle, XslFailureText(failure), MsgIcon::Critical};
}

NoticeMessage UnreadablePathsMessage(const std::vector<std::string>& unreadable)
{
    std::string text = "Some folders or files could not be read. The display shows what could be "
                       "read of them:";
    // Keeps the message box to a readable length: three paths beyond the limit end the list with
    // "... and 3 more."
    const size_t listed = std::min(unreadable.size(), kListedProblems);
    for (size_t i = 0; i < listed; ++i)
        text.append("\n").append(unreadable[i]);
    if (unreadable.size() > listed)
        text.append("\n... and ")
            .append(std::to_string(unreadable.size() - listed))
            .append(" more.");
    return {std::string(), text, MsgIcon::Exclamation};
}

NoticeMessage WriteFailedMessage(const std::string& description)
{
    return {std::string(), "The directory display could not be written: " + description,
        MsgIcon::Exclamation};
}

} // namespace parvane
