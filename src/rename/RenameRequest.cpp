/*
 * Keeps the extension selection in the settings, decides whether naming or renaming may go ahead,
 * and words the outcome of a run. The checks share one convention: an empty result means go on, a
 * message means stop. They change neither the request nor the list. The completion text is built
 * from the run's counts and the reasons of its entries, with long lists cut short.
 */
#include "rename/RenameRequest.h"

#include "common/Settings.h"
#include "common/Utf8.h"
#include "rename/RenameNaming.h"

namespace parvane {

namespace {

const QString kSection = QStringLiteral("Rename");

QString OtherKey(size_t index)
{
    // Gives "other0" and "other1". Loading and saving both build the key here, so they cannot
    // drift apart.
    return QStringLiteral("other%1").arg(index);
}

// The most sentences of a list a message shows; the rest are counted.
constexpr size_t kMostListed = 20;

// The lines are pointers to strings held elsewhere, which must live until the call returns. With
// 25 lines, 20 are written, then "... and 5 more."
void AppendList(std::string& text, const std::vector<const std::string*>& lines)
{
    for (size_t i = 0; i < lines.size() && i < kMostListed; ++i)
        text.append("\n").append(*lines[i]);
    if (lines.size() > kMostListed)
        text.append("\n... and ")
            .append(std::to_string(lines.size() - kMostListed))
            .append(" more.");
}

std::string Files(size_t count)
{
    return count == 1 ? "file" : "files";
}

} // namespace

RenameRequest RenameRequest::FromSettings()
{
    RenameRequest request;
    // The default of 0 leaves an extension unticked until it has been saved as ticked. The prefix
    // and starting number are not read here.
    for (size_t i = 0; i < kKnownExtensions.size(); ++i)
        request.extensions.known[i]
            = SettingCheckState(ReadSetting(kSection, FromUtf8(kKnownExtensions[i]), 0)) == 1;
    // Without a saved value the field is empty, and an empty typed extension selects no files.
    for (size_t k = 0; k < request.extensions.other.size(); ++k)
        request.extensions.other[k] = ToUtf8(ReadSetting(kSection, OtherKey(k), QString()));
    return request;
}

void RenameRequest::SaveKnownExtension(size_t index, bool ticked)
{
    // at() throws for an index outside the table instead of writing under a wrong key.
    WriteSetting(kSection, FromUtf8(kKnownExtensions.at(index)),
        ticked ? QStringLiteral("1") : QStringLiteral("0"));
}

void RenameRequest::SaveOtherExtension(size_t index, const std::string& text)
{
    WriteSetting(kSection, OtherKey(index), FromUtf8(text));
}

CheckResult RenameRequest::CheckSetNames() const
{
    // One problem is reported at a time: with both inputs bad, the prefix message comes first and
    // the number's only once a prefix is given.
    switch (CheckNamingInput(prefix, startNumber, locale)) {
    case NamingProblem::NoPrefix:
        return Refusal(
            "Please specify the prefix for the new filenames.", MsgIcon::Exclamation, "txtPrefix");
    case NamingProblem::NotANumber:
        return Refusal("The filename starting number must be a valid number preceeded with the "
                       "number of zeroes you desire.",
            MsgIcon::Exclamation, "txtStartNum");
    case NamingProblem::None:
        break;
    }
    return std::nullopt;
}

CheckResult RenameRequest::CheckRename(const RenameList& list, const AskQuestion& ask) const
{
    // Comes before the question, so nobody is asked to confirm a renaming that has nothing to do.
    if (!HasNewNames(list))
        return Refusal("There is nothing to rename!");
    // A "no" returns a message without text, not an empty result, which the caller would take as
    // permission to rename.
    if (!ask(Question("Are you sure you want to rename these files?", MsgButtons::YesNo)))
        return CheckMessage {{}, MsgIcon::None, MsgButtons::Ok, {}};
    return std::nullopt;
}

CheckMessage RenameRequest::FolderUnreadableMessage()
{
    return Refusal("Cannot access specified folder.", MsgIcon::Critical);
}

CheckMessage RenameRequest::CompletionMessage(const RenameRunResult& result)
{
    CheckMessage message {{}, MsgIcon::Information, MsgButtons::Ok, {}};
    // A refused run renamed nothing, so its problems are listed and the counts below are skipped.
    if (result.outcome == RunOutcome::Refused) {
        message.text = "Nothing has been renamed:";
        std::vector<const std::string*> lines;
        for (const std::string& problem : result.problems)
            lines.push_back(&problem);
        AppendList(message.text, lines);
        message.icon = MsgIcon::Exclamation;
        message.focus = "lvwFiles";
        return message;
    }
    std::vector<const std::string*> failures;
    size_t notReached = 0;
    for (const EntryResult& entry : result.entries) {
        // Entries not reached are only counted, and those not in the run are left out; any other
        // outcome but Renamed puts its reason in the list.
        if (entry.outcome == RenameOutcome::NotReached)
            ++notReached;
        else if (entry.outcome != RenameOutcome::NotInRun
            && entry.outcome != RenameOutcome::Renamed)
            failures.push_back(&entry.reason);
    }
    std::string& text = message.text;
    if (result.outcome == RunOutcome::Stopped)
        text = "The renaming was stopped.\n\n";
    if (result.preserve && result.renamed > 0)
        text += "Files have been renamed and can be found in the 'Renamed Files' sub-folder.\n\n";
    // The verb follows the number before "file": 1 of 3 gives "1 of 3 files have been renamed.", 0
    // of 1 gives "0 of 1 file has been renamed."
    if (result.renamed == result.ticked)
        text += std::to_string(result.renamed) + " " + Files(result.renamed)
            + (result.renamed == 1 ? " has" : " have") + " been renamed.";
    else
        text += std::to_string(result.renamed) + " of " + std::to_string(result.ticked) + " "
            + Files(result.ticked) + (result.ticked == 1 ? " has" : " have") + " been renamed.";
    if (notReached > 0)
        text += " " + std::to_string(notReached) + " " + Files(notReached)
            + (notReached == 1 ? " was" : " were") + " not reached.";
    if (!failures.empty()) {
        text += "\n\nThese could not be renamed:";
        AppendList(text, failures);
    }
    // A stopped run gets the exclamation icon even when no entry failed.
    if (result.outcome != RunOutcome::Done || !failures.empty())
        message.icon = MsgIcon::Exclamation;
    return message;
}

} // namespace parvane
