#pragma once
// The image renamer's request: what the renamer window starts with, its input checks with their
// messages, and the closing texts. The window and parvane-cli rename both go through it.

#include "common/ToolRequest.h"
#include "rename/RenameList.h"
#include "rename/RenameRun.h"

#include <QLocale>
#include <string>

namespace parvane {

struct RenameRequest {
    std::string folder;
    ExtensionSelection extensions;
    std::string prefix;
    std::string startNumber = "001";
    bool preserve = false;
    QLocale locale; // how the starting number is read

    // The remembered extension choices (section "Rename"), an empty prefix, "001", no preserve.
    static RenameRequest FromSettings();

    // The window keeps the extension choices as they change.
    static void SaveKnownExtension(size_t index, bool ticked);
    static void SaveOtherExtension(size_t index, const std::string& text);

    // Before Set New Names: the prefix, then the starting number.
    CheckResult CheckSetNames() const;

    // Before Rename: something to rename, then the confirmation. A No gives a message with an
    // empty text (end quietly).
    CheckResult CheckRename(const RenameList& list, const AskQuestion& ask) const;

    // The folder cannot be listed.
    static CheckMessage FolderUnreadableMessage();

    // After RenameFiles: what was renamed, what could not be and why (or why nothing was).
    static CheckMessage CompletionMessage(const RenameRunResult& result);
};

} // namespace parvane
