/*
 * Carries a rename request between the settings, the naming checks and the messages shown to the
 * user. FromSettings fills a request from stored values, and the Save functions write single
 * values back under the same keys. Naming gathers the fields that make up the names; both the
 * CheckSetNames overloads and FactsNeeded work from it. The checks return nothing when the run may
 * go on, a refusal with the field to correct when it may not, and a message without text when the
 * user answered no. After a run, CompletionMessage turns its counts and reasons into one report.
 */
#include "rename/RenameRequest.h"

#include "common/Settings.h"
#include "common/Utf8.h"
#include "rename/RenameNaming.h"

namespace parvane {

namespace {

// Stored values are found by these words, so changing one leaves what was saved under it unread.
const QString kSection = QStringLiteral("Rename");
const QString kOrderKey = QStringLiteral("Order");
const QString kThumbnailsKey = QStringLiteral("Thumbnails");

// Index 0 gives "other0". FromSettings and SaveOtherExtension share this so that both use the same
// key.
QString OtherKey(size_t index)
{
    return QStringLiteral("other%1").arg(index);
}

// The most sentences of a list a message shows; the rest are counted.
constexpr size_t kMostListed = 20;

// Each line goes on a row of its own below the text: 25 lines give the first 20 and "... and 5
// more." The pointers must not be null.
void AppendList(std::string& text, const std::vector<const std::string*>& lines)
{
    for (size_t i = 0; i < lines.size() && i < kMostListed; ++i)
        text.append("\n").append(*lines[i]);
    if (lines.size() > kMostListed)
        text.append("\n... and ")
            .append(std::to_string(lines.size() - kMostListed))
            .append(" more.");
}

// "1 file", "2 files".
std::string Count(size_t count, std::string_view one, std::string_view many = {})
{
    std::string text = std::to_string(count) + " ";
    if (count == 1)
        return text.append(one);
    // Without a plural of its own the word takes an "s", also for zero ("0 files"); "existing
    // copy" has to pass "existing copies".
    return many.empty() ? text.append(one).append("s") : text.append(many);
}

const char* Has(size_t count)
{
    return count == 1 ? " has" : " have";
}

} // namespace

// Only the extensions, the order and the thumbnails come from the settings; the other fields keep
// the values a new request starts with.
RenameRequest RenameRequest::FromSettings()
{
    RenameRequest request;
    for (size_t i = 0; i < kKnownExtensions.size(); ++i)
        request.extensions.known[i]
            = SettingCheckState(ReadSetting(kSection, FromUtf8(kKnownExtensions[i]), 0)) == 1;
    for (size_t k = 0; k < request.extensions.other.size(); ++k)
        request.extensions.other[k] = ToUtf8(ReadSetting(kSection, OtherKey(k), QString()));
    // A missing or unknown word gives the listing's own order instead of an error.
    request.order = OrderFromWord(ToUtf8(ReadSetting(kSection, kOrderKey, QString())))
                        .value_or(RenameOrder::Name);
    request.thumbnails = SettingCheckState(ReadSetting(kSection, kThumbnailsKey, 0)) == 1;
    return request;
}

void RenameRequest::SaveThumbnails(bool shown)
{
    WriteSetting(kSection, kThumbnailsKey, shown ? QStringLiteral("1") : QStringLiteral("0"));
}

void RenameRequest::SaveOrder(RenameOrder order)
{
    WriteSetting(kSection, kOrderKey, FromUtf8(OrderWord(order)));
}

// The extension itself is the key, as in FromSettings. An index outside the known extensions makes
// at() throw before anything is written.
void RenameRequest::SaveKnownExtension(size_t index, bool ticked)
{
    WriteSetting(kSection, FromUtf8(kKnownExtensions.at(index)),
        ticked ? QStringLiteral("1") : QStringLiteral("0"));
}

void RenameRequest::SaveOtherExtension(size_t index, const std::string& text)
{
    WriteSetting(kSection, OtherKey(index), FromUtf8(text));
}

// The checks and FactsNeeded see the naming fields only through this copy, so a field added to
// NamingInput has to be set here too or it keeps its default.
NamingInput RenameRequest::Naming() const
{
    NamingInput input;
    input.prefix = prefix;
    input.startText = startNumber;
    input.pattern = pattern;
    input.extensionCase = extensionCase;
    input.locale = locale;
    return input;
}

// The facts for sorting and those for the names are joined, so one reading can serve both. The
// cast is there because | on two uint8_t values gives an int.
uint8_t RenameRequest::FactsNeeded() const
{
    return static_cast<uint8_t>(FactsFor(order) | FactsFor(Naming()));
}

// Full is asked for by just the two orders whose FactsFor is kNeedFileTimes; what the pattern
// needs has no bearing on it.
ListDetail RenameRequest::ListingDetail() const
{
    return order == RenameOrder::Modified || order == RenameOrder::Size ? ListDetail::Full
                                                                        : ListDetail::Kinds;
}

namespace {

// The refusal for a naming problem, or nothing for None.
CheckResult NamingRefusal(const NamingCheck& check, bool patterned)
{
    // A name that is too long can come from either way of naming, so the field to correct depends
    // on which one is in use; the other problems name their field outright.
    const char* const field = patterned ? "txtPattern" : "txtPrefix";
    // A NUL arrives as an empty detail and is put into words, as it cannot be shown in a message.
    const auto forbidden = [](const std::string& detail) {
        return detail == "/" ? std::string("\"/\"") : std::string("a NUL character");
    };
    constexpr const char* kTokens = "{prefix}, {n}, {name}, {date:FORMAT}, {width}, {height}";
    // There is no default case, so a compiler can warn when a new NamingProblem has no message
    // here.
    switch (check.problem) {
    case NamingProblem::None:
        return std::nullopt;
    case NamingProblem::NoPrefix:
        return Refusal(
            "Please specify the prefix for the new filenames.", MsgIcon::Exclamation, "txtPrefix");
    case NamingProblem::NotANumber:
        return Refusal("The filename starting number must be a valid number preceeded with the "
                       "number of zeroes you desire.",
            MsgIcon::Exclamation, "txtStartNum");
    case NamingProblem::PrefixSlash:
        return Refusal(
            "The prefix holds " + forbidden(check.detail) + ", which a file name cannot hold.",
            MsgIcon::Exclamation, "txtPrefix");
    case NamingProblem::PatternSlash:
        return Refusal(
            "The pattern holds " + forbidden(check.detail) + ", which a file name cannot hold.",
            MsgIcon::Exclamation, "txtPattern");
    case NamingProblem::UnknownToken:
        return Refusal("The pattern holds " + check.detail
                + ", which is not one of its tokens: " + kTokens + ".",
            MsgIcon::Exclamation, "txtPattern");
    case NamingProblem::OpenBrace:
        return Refusal("The pattern has a \"{\" without its closing \"}\".", MsgIcon::Exclamation,
            "txtPattern");
    case NamingProblem::DateSlash:
        return Refusal("The pattern's " + check.detail
                + " would put \"/\" in the names, which a file name cannot hold.",
            MsgIcon::Exclamation, "txtPattern");
    case NamingProblem::TooLong:
        // size() counts bytes, as the limit does, not characters: a name of 100 letters that take
        // two bytes each in UTF-8 is reported as 200.
        return Refusal("The new name " + check.detail + " would be "
                + std::to_string(check.detail.size())
                + " bytes long; the file system allows at most " + std::to_string(check.most) + ".",
            MsgIcon::Exclamation, field);
    case NamingProblem::NoDate:
        return Refusal("The pattern needs the date " + check.detail
                + " was taken or modified, which could not be read.",
            MsgIcon::Exclamation, "txtPattern");
    case NamingProblem::NoDimensions:
        return Refusal("The pattern needs the width and height of " + check.detail
                + ", which could not be read.",
            MsgIcon::Exclamation, "txtPattern");
    }
    return std::nullopt;
}

} // namespace

// Looks at the input alone, before there are names, so it can neither find a name too long nor ask
// about hidden files.
CheckResult RenameRequest::CheckSetNames() const
{
    return NamingRefusal(CheckNamingInput(Naming()), !pattern.empty());
}

CheckResult RenameRequest::CheckSetNames(
    const RenameList& list, const AskQuestion& ask, size_t maxNameLength) const
{
    const NamingCheck check = CheckNewNames(list, Naming(), maxNameLength);
    if (CheckResult refusal = NamingRefusal(check, !pattern.empty()))
        return refusal;
    // Asked only once the names have passed, so the user is not questioned about names that would
    // be refused anyway. On a no, the message without text still stops the caller, as it is not
    // nullopt, but gives it nothing to show.
    if (check.hidden
        && !ask(Question("The new names begin with \".\", so most file managers and listings "
                         "will hide these files. Give them these names all the same?",
            MsgButtons::YesNo)))
        return CheckMessage {{}, MsgIcon::None, MsgButtons::Ok, {}};
    return std::nullopt;
}

CheckResult RenameRequest::CheckRename(const RenameList& list, const AskQuestion& ask) const
{
    // Comes before the question, so that nobody confirms a run with nothing in it.
    if (!HasNewNames(list))
        return Refusal("There is nothing to rename!");
    if (!ask(Question("Are you sure you want to rename these files?", MsgButtons::YesNo)))
        return CheckMessage {{}, MsgIcon::None, MsgButtons::Ok, {}};
    return std::nullopt;
}

CheckMessage RenameRequest::FolderUnreadableMessage()
{
    return Refusal("Cannot access specified folder.", MsgIcon::Critical);
}

CheckMessage RenameRequest::FolderNoAnswerMessage(const std::string& folder)
{
    // The count is taken as milliseconds, and the division drops the fraction: 5500 would read as
    // 5 seconds.
    const auto seconds = kListingTimeLimit.count() / 1000;
    return Refusal("The folder " + folder + " did not answer within " + std::to_string(seconds)
            + (seconds == 1 ? " second" : " seconds")
            + "; the drive it is on may not be reachable.",
        MsgIcon::Exclamation);
}

CheckMessage RenameRequest::CompletionMessage(const RenameRunResult& result)
{
    CheckMessage message {{}, MsgIcon::Information, MsgButtons::Ok, {}};
    // A refused run is reported by its problems alone and returns here, before the counts are
    // looked at.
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
    // Points into result, which outlives the message being built, so the reasons are not copied
    // until they are listed.
    std::vector<const std::string*> failures;
    size_t notReached = 0;
    for (const EntryResult& entry : result.entries) {
        // Entries not reached are only counted, while those outside the run, renamed or unchanged
        // are passed over. Whatever outcome is left counts as a failure and has its reason listed,
        // so a new harmless outcome must be added to this test.
        if (entry.outcome == RenameOutcome::NotReached)
            ++notReached;
        else if (entry.outcome != RenameOutcome::NotInRun && entry.outcome != RenameOutcome::Renamed
            && entry.outcome != RenameOutcome::Unchanged)
            failures.push_back(&entry.reason);
    }
    std::string& text = message.text;
    if (result.outcome == RunOutcome::Stopped)
        text = "The renaming was stopped.\n\n";
    if (result.preserve && result.renamed + result.unchanged > 0)
        text += "Files have been renamed and can be found in the 'Renamed Files' sub-folder.\n\n";
    // With 3 of 3 renamed this gives "3 files have been renamed."; with 2 of 5, "2 of 5 files have
    // been renamed." In the second form the verb follows the ticked count, hence "0 of 1 file
    // has".
    if (result.renamed == result.ticked)
        text += Count(result.renamed, "file") + Has(result.renamed) + " been renamed.";
    else
        text += std::to_string(result.renamed) + " of " + Count(result.ticked, "file")
            + Has(result.ticked) + " been renamed.";
    // Unchanged files are not part of the renamed count. When originals are preserved they are
    // still copied, under their own name; in place there was nothing to do for them, so the
    // wording differs.
    if (result.unchanged > 0)
        text += " " + Count(result.unchanged, "file")
            + (result.preserve
                    ? (result.unchanged == 1 ? " was" : " were") + std::string(" copied under ")
                        + (result.unchanged == 1 ? "its" : "their") + " own name."
                    : (result.unchanged == 1 ? " already had its new name."
                                             : " already had their new names."));
    if (result.replaced > 0)
        text += " " + Count(result.replaced, "existing copy", "existing copies") + " in '"
            + kRenamedFilesFolder + "' " + (result.replaced == 1 ? "was" : "were") + " replaced.";
    if (notReached > 0)
        text += " " + Count(notReached, "file") + (notReached == 1 ? " was" : " were")
            + " not reached.";
    if (!failures.empty()) {
        text += "\n\nThese could not be renamed:";
        AppendList(text, failures);
    }
    // A stopped run gets the warning icon even when no entry failed.
    if (result.outcome != RunOutcome::Done || !failures.empty())
        message.icon = MsgIcon::Exclamation;
    return message;
}

} // namespace parvane
