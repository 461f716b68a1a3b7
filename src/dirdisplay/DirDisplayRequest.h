#pragma once
// One directory display as the window and parvane-cli make it: what the window starts with
// (the "DirectoryDisplay" settings, then the built-in defaults), the stored forms of the two
// property lists, the Display checks in their order with their messages, and the messages
// after a run.

#include "common/Messages.h"
#include "common/ToolRequest.h"
#include "dirdisplay/DisplayOptions.h"
#include "dirdisplay/DisplayOutput.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace parvane {

// The window's caption, the title of its messages.
inline constexpr const char* kDirDisplayCaption = "Directory Display";

struct DirDisplayRequest {
    std::string folder; // the chosen folder; empty until one is chosen
    int formatIndex = -1; // the window's format option (DisplayFormat); -1 when none is chosen
    bool includeFolders = true;
    bool includeSubfolders = true;
    bool includeFiles = true;
    PropertyList folderProperties = FolderPropertyCatalogue(); // in output order, with checks
    PropertyList fileProperties = FilePropertyCatalogue();
    int16_t xmlType = 0; // the XML form: 1 attributes, else elements
    std::string textDelimiter = "\t"; // as stored ("CHR-9", ";", ...): see DecodeTextDelimiter

    // What the window starts with: the format, the three check boxes and both lists from the
    // settings store, and the output settings.
    static DirDisplayRequest FromSettings();

    // Re-reads "XmlType" and "TextDelimiter", which the options dialog may have changed since
    // the window opened; the output step reads them when Display is pressed.
    void ReadOutputSettings();

    // "SaveFormValues" equals 1: the window saves its values when it closes.
    static bool SaveFormValues();

    // Writes DisplayFormat, FolderInfo, FolderSelected, FolderInclude, FolderSubs, FileInfo,
    // FileSelected and FileInclude, in that order.
    void SaveToSettings() const;

    // The Display checks in their order; the first that fails is returned. There are no
    // questions: ask is never called.
    CheckResult Check(const AskQuestion& ask = AgreeToEverything) const;

    DirectoryDisplayOptions Options() const;
    DisplayFormat Format() const { return static_cast<DisplayFormat>(formatIndex); }
    std::string Delimiter() const { return DecodeTextDelimiter(textDelimiter); }
};

// The stored form of a list: every entry as "{display name}|{key};" in list order.
std::string EncodePropertyList(const PropertyList& list);

// The stored selection: the key of every checked entry followed by ";".
std::string EncodeSelection(const PropertyList& list);

// A list as the window restores it: the stored entries in their order, then the catalogue's
// entries the stored list lacks, in catalogue order; checked exactly when the key is in the
// stored selection (nothing checked when none is stored). A stored entry without "|", with an
// empty name or key, with a key already in the list or with a name that cannot name a document
// property is skipped. Keys are compared without regard to case.
PropertyList RestorePropertyList(
    std::string_view storedList, std::string_view storedSelection, const PropertyList& catalogue);

// A message after the run; an empty title is the window's caption.
struct NoticeMessage {
    std::string title;
    std::string text;
    MsgIcon icon = MsgIcon::Exclamation;
};

// The stylesheet failed (shown before the empty output is opened).
NoticeMessage XslFailureMessage(const XslFailure& failure);

// What could not be read (shown after the output is opened); at most kListedProblems lines and
// a count of the rest.
inline constexpr size_t kListedProblems = 20;
NoticeMessage UnreadablePathsMessage(const std::vector<std::string>& unreadable);

// The output file could not be written.
NoticeMessage WriteFailedMessage(const std::string& description);

} // namespace parvane
