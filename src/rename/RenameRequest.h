#pragma once
// The image renamer's request: what the renamer window starts with, its input checks with their
// messages, and the closing texts. The window and parvane-cli rename both go through it.

#include "common/ToolRequest.h"
#include "rename/RenameList.h"
#include "rename/RenameNaming.h"
#include "rename/RenameOrder.h"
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
    std::string pattern; // empty: the prefix and the number
    ExtensionCase extensionCase = ExtensionCase::Upper;
    RenameOrder order = RenameOrder::Name;
    bool thumbnails = false; // the window shows small pictures of the files

    // The remembered extension choices, order and thumbnails (section "Rename"), an empty prefix
    // and pattern, "001", upper-case extensions, no preserve.
    static RenameRequest FromSettings();

    // The window keeps the extension choices and the order as they change.
    static void SaveKnownExtension(size_t index, bool ticked);
    static void SaveOtherExtension(size_t index, const std::string& text);
    static void SaveOrder(RenameOrder order);
    static void SaveThumbnails(bool shown);

    NamingInput Naming() const;
    // The facts of the files that the order and the names need (ReadPhotoFacts).
    uint8_t FactsNeeded() const;
    // How the folder is listed: with sizes and times when the order needs them.
    ListDetail ListingDetail() const;

    // Before Set New Names, on the input alone: the prefix, the starting number, the prefix's
    // characters, the pattern.
    CheckResult CheckSetNames() const;
    // The same, then the names the list would get: a name longer than the file system allows
    // (maxNameLength), a file lacking what its name needs; then, when some new name would be
    // hidden (it begins with "."), the question whether to go on. A No gives a message with an
    // empty text (end quietly).
    CheckResult CheckSetNames(
        const RenameList& list, const AskQuestion& ask, size_t maxNameLength) const;

    // Before Rename: something to rename, then the confirmation. A No gives a message with an
    // empty text (end quietly).
    CheckResult CheckRename(const RenameList& list, const AskQuestion& ask) const;

    // The folder cannot be listed.
    static CheckMessage FolderUnreadableMessage();
    // The folder did not answer within the listing's time limit.
    static CheckMessage FolderNoAnswerMessage(const std::string& folder);

    // After RenameFiles: what was renamed, what could not be and why (or why nothing was).
    static CheckMessage CompletionMessage(const RenameRunResult& result);
};

} // namespace parvane
