// The renamer's request: what a new window starts with, the checks of Set New Names and Rename
// with their messages, and the completion messages.

#include "rename/RenameRequest.h"
#include "TestEnvironment.h"
#include "common/Settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace parvane::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Follows a rename request from its settings through CheckSetNames and CheckRename to the message
// about the finished run. The fixture clears the settings before and after a test, because they
// are stored outside the request and would carry over to the next one. A check returns nothing
// when the user may go on, and a message when not; a message with empty text means stopping
// without showing anything. Questions go through a callback, so the tests can give the answer and
// see what was asked.
class RenameRequestTest : public ::testing::Test {
protected:
    void SetUp() override { ClearSettings(); }
    void TearDown() override { ClearSettings(); }
};

TEST_F(RenameRequestTest, StartsFromTheRememberedExtensionsAndTheDefaults)
{
    RenameRequest fresh = RenameRequest::FromSettings();
    // A value-initialised set of flags means that no known extension is ticked.
    EXPECT_EQ(fresh.extensions.known, decltype(fresh.extensions.known) {});
    EXPECT_EQ(fresh.extensions.other[0], "");
    EXPECT_EQ(fresh.extensions.other[1], "");
    EXPECT_EQ(fresh.prefix, "");
    // The start number is kept as text because its leading zeroes set the width of the numbers.
    EXPECT_EQ(fresh.startNumber, "001");
    EXPECT_FALSE(fresh.preserve);

    // The first argument is an index into kKnownExtensions, while the setting is stored under the
    // extension's name. Reordering that table would change what 9 and 14 mean here, but not what
    // stored settings mean.
    RenameRequest::SaveKnownExtension(9, true); // JPG
    RenameRequest::SaveKnownExtension(14, false); // PNG
    RenameRequest::SaveOtherExtension(1, "tif");
    WriteSetting("Rename", "WMF", "2"); // only 1 ticks a box
    // The raw settings are read to pin down their stored form: unticking writes "0" and does not
    // remove the key.
    EXPECT_EQ(ReadSetting("Rename", "JPG", QString()), "1");
    EXPECT_EQ(ReadSetting("Rename", "PNG", QString()), "0");
    EXPECT_EQ(ReadSetting("Rename", "other1", QString()), "tif");

    // The first request was filled before the settings were written, so a second one has to be
    // loaded to see them.
    const RenameRequest remembered = RenameRequest::FromSettings();
    // JPG must be the one flag set: PNG was stored as "0" and WMF as "2", and both read as
    // unticked.
    for (size_t i = 0; i < kKnownExtensions.size(); ++i)
        EXPECT_EQ(remembered.extensions.known[i], kKnownExtensions[i] == "JPG")
            << kKnownExtensions[i];
    EXPECT_EQ(remembered.extensions.other[1], "tif");
}

TEST_F(RenameRequestTest, SetNamesChecksThePrefixThenTheNumber)
{
    RenameRequest request;
    // A fixed locale keeps the result from depending on the machine that runs the test.
    request.locale = QLocale::c();
    // The prefix is still empty and the number is bad too, so the first refusal shows which check
    // comes first.
    request.startNumber = "x";
    CheckResult refusal = request.CheckSetNames();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->text, "Please specify the prefix for the new filenames.");
    EXPECT_EQ(refusal->icon, MsgIcon::Exclamation);
    EXPECT_EQ(refusal->buttons, MsgButtons::Ok);
    EXPECT_EQ(refusal->focus, "txtPrefix");

    // With the prefix filled in, the check gets as far as the number.
    request.prefix = "Holiday";
    refusal = request.CheckSetNames();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->text,
        "The filename starting number must be a valid number preceeded with the number of zeroes "
        "you desire.");
    EXPECT_EQ(refusal->icon, MsgIcon::Exclamation);
    EXPECT_EQ(refusal->focus, "txtStartNum");

    request.startNumber = "001";
    // No message means the request passed; the leading zeroes do not make the number invalid.
    EXPECT_FALSE(request.CheckSetNames());
}

TEST_F(RenameRequestTest, SetNamesRefusesNamesNoFileCanHaveAndAsksBeforeHidingFiles)
{
    RenameRequest request;
    request.locale = QLocale::c();
    request.prefix = "Holiday";
    const RenameList list = {{"a.jpg"}, {"b.jpg"}};
    std::vector<std::string> asked;
    bool answer = false;
    // The callback captures the answer by reference, so the test can switch from No to Yes without
    // building a new one.
    const AskQuestion ask = [&](const CheckMessage& question) {
        asked.push_back(question.text);
        EXPECT_EQ(question.buttons, MsgButtons::YesNo);
        return answer;
    };
    // The field most is the longest name allowed, in bytes. In the last case Holiday, 001 and .JPG
    // make 7 + 3 + 4 = 14 bytes, over the limit of 12. A slash typed between tokens and one that a
    // date format would produce get different messages.
    const struct {
        const char* prefix;
        const char* pattern;
        size_t most;
        const char* text;
        const char* focus;
    } cases[] = {
        {"Hol/iday", "", 255, "The prefix holds \"/\", which a file name cannot hold.",
            "txtPrefix"},
        {"H", "{n}/{name}", 255, "The pattern holds \"/\", which a file name cannot hold.",
            "txtPattern"},
        {"H", "{nr}", 255,
            "The pattern holds {nr}, which is not one of its tokens: {prefix}, {n}, {name}, "
            "{date:FORMAT}, {width}, {height}.",
            "txtPattern"},
        {"H", "{date:dd/MM/yyyy} {n}", 255,
            "The pattern's {date:dd/MM/yyyy} would put \"/\" in the names, which a file name "
            "cannot hold.",
            "txtPattern"},
        {"Holiday", "", 12,
            "The new name Holiday001.JPG would be 14 bytes long; the file system allows at most "
            "12.",
            "txtPrefix"},
    };
    // One request serves all the cases, so both the prefix and the pattern are set each time and
    // nothing is left from the case before.
    for (const auto& c : cases) {
        request.prefix = c.prefix;
        request.pattern = c.pattern;
        const CheckResult refusal = request.CheckSetNames(list, ask, c.most);
        ASSERT_TRUE(refusal) << c.text;
        EXPECT_EQ(refusal->text, c.text);
        EXPECT_EQ(refusal->icon, MsgIcon::Exclamation);
        EXPECT_EQ(refusal->focus, c.focus);
    }
    // These refusals are final and must not come with a question.
    EXPECT_TRUE(asked.empty());

    // With an empty pattern the names are again made of the prefix and the number.
    request.pattern.clear();
    request.prefix = "Holiday";
    EXPECT_FALSE(request.CheckSetNames(list, ask, 255));
    // With the number added, these prefixes give names such as .001.JPG and ..001.JPG. They are
    // valid but hidden, so the user is asked instead of refused.
    for (const char* hidden : {".", ".."}) {
        request.prefix = hidden;
        // The record is emptied for each prefix, because the match below expects exactly one
        // question.
        asked.clear();
        answer = false;
        const CheckResult no = request.CheckSetNames(list, ask, 255);
        ASSERT_TRUE(no);
        EXPECT_EQ(no->text, ""); // end quietly
        EXPECT_THAT(asked,
            ::testing::ElementsAre("The new names begin with \".\", so most file managers and "
                                   "listings will hide these files. Give them these names all "
                                   "the same?"));
        answer = true;
        EXPECT_FALSE(request.CheckSetNames(list, ask, 255));
    }
}

TEST_F(RenameRequestTest, RenameNeedsNewNamesThenAsks)
{
    const RenameRequest request;
    std::vector<CheckMessage> asked;
    bool answer = false;
    const AskQuestion ask = [&](const CheckMessage& question) {
        asked.push_back(question);
        return answer;
    };
    // The entry is ticked but has no new name, so the check must refuse before it asks for
    // confirmation.
    RenameList list = {{"a.jpg", "", true}};
    CheckResult refusal = request.CheckRename(list, ask);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->text, "There is nothing to rename!");
    EXPECT_EQ(refusal->icon, MsgIcon::Exclamation);
    EXPECT_TRUE(asked.empty());

    list[0].NewName = "H001.JPG";
    refusal = request.CheckRename(list, ask);
    // An assertion is used because the lines below index the first question.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Are you sure you want to rename these files?");
    EXPECT_EQ(asked[0].icon, MsgIcon::Question);
    EXPECT_EQ(asked[0].buttons, MsgButtons::YesNo);
    ASSERT_TRUE(refusal); // No: end quietly
    EXPECT_EQ(refusal->text, "");

    // Only a Yes lets the check return without a message.
    answer = true;
    EXPECT_FALSE(request.CheckRename(list, ask));
}

TEST_F(RenameRequestTest, TheFolderMessage)
{
    const CheckMessage message = RenameRequest::FolderUnreadableMessage();
    EXPECT_EQ(message.text, "Cannot access specified folder.");
    EXPECT_EQ(message.icon, MsgIcon::Critical);
    // The message is built from the path alone; no folder is opened and nothing is waited for
    // here.
    const CheckMessage silent = RenameRequest::FolderNoAnswerMessage("/mnt/far");
    EXPECT_EQ(silent.text,
        "The folder /mnt/far did not answer within 2 seconds; the drive it is on may not be "
        "reachable.");
    EXPECT_EQ(silent.icon, MsgIcon::Exclamation);
}

// Builds a run result whose counts follow from its entries, so a case cannot contradict itself.
// For renamed, unchanged, renamed it gives ticked 2, renamed 2 and unchanged 1. The number of
// replaced copies is passed in because no entry outcome shows it, and the run's own outcome stays
// at its default.
RenameRunResult Result(bool preserve, std::vector<EntryResult> entries, size_t replaced = 0)
{
    RenameRunResult result;
    result.preserve = preserve;
    result.entries = std::move(entries);
    result.replaced = replaced;
    for (const EntryResult& entry : result.entries) {
        // An unchanged file is counted on its own and not as ticked, so it does not raise the
        // total in "1 of 2 files".
        result.ticked += entry.outcome != RenameOutcome::NotInRun
            && entry.outcome != RenameOutcome::Unchanged;
        result.renamed += entry.outcome == RenameOutcome::Renamed;
        result.unchanged += entry.outcome == RenameOutcome::Unchanged;
    }
    return result;
}

TEST_F(RenameRequestTest, CompletionSaysHowManyWereRenamedAndWhichWereNot)
{
    const EntryResult renamed {RenameOutcome::Renamed, {}};
    const EntryResult skipped {RenameOutcome::NotInRun, {}};
    const EntryResult same {RenameOutcome::Unchanged, {}};
    // The reason is expected word for word in the message.
    const EntryResult failed {RenameOutcome::Failed, "cannot move /f/b to /f/B: Permission denied"};
    // The noun follows the total, hence "0 of 1 file" but "1 of 2 files". An unchanged file
    // already had its name in place, whereas with preserve it was copied under its own name. Once
    // a file has failed, the icon becomes an exclamation and the opening sentence about the
    // sub-folder is dropped.
    const struct {
        RenameRunResult result;
        const char* text;
        MsgIcon icon;
    } cases[] = {
        {Result(false, {renamed, skipped, renamed}), "2 files have been renamed.",
            MsgIcon::Information},
        {Result(false, {renamed}), "1 file has been renamed.", MsgIcon::Information},
        {Result(false, {same, renamed}),
            "1 file has been renamed. 1 file already had its new name.", MsgIcon::Information},
        {Result(true, {renamed, same, renamed}, 2),
            "Files have been renamed and can be found in the 'Renamed Files' sub-folder.\n\n"
            "2 files have been renamed. 1 file was copied under its own name. 2 existing copies "
            "in 'Renamed Files' were replaced.",
            MsgIcon::Information},
        {Result(true, {renamed}, 1),
            "Files have been renamed and can be found in the 'Renamed Files' sub-folder.\n\n"
            "1 file has been renamed. 1 existing copy in 'Renamed Files' was replaced.",
            MsgIcon::Information},
        {Result(true, {renamed, renamed}),
            "Files have been renamed and can be found in the 'Renamed Files' sub-folder.\n\n"
            "2 files have been renamed.",
            MsgIcon::Information},
        {Result(false, {renamed, failed}),
            "1 of 2 files have been renamed.\n\nThese could not be renamed:\n"
            "cannot move /f/b to /f/B: Permission denied",
            MsgIcon::Exclamation},
        {Result(true, {failed}),
            "0 of 1 file has been renamed.\n\nThese could not be renamed:\n"
            "cannot move /f/b to /f/B: Permission denied",
            MsgIcon::Exclamation},
    };
    for (const auto& c : cases) {
        const CheckMessage message = RenameRequest::CompletionMessage(c.result);
        EXPECT_EQ(message.text, c.text);
        EXPECT_EQ(message.icon, c.icon) << c.text;
        EXPECT_EQ(message.buttons, MsgButtons::Ok);
    }
}

TEST_F(RenameRequestTest, CompletionOfAStoppedOrRefusedRunAndALongList)
{
    // Files not reached count as ticked, which gives 1 of 3. Their reasons are left out of the
    // text, which only says how many there were.
    RenameRunResult stopped = Result(false,
        {{RenameOutcome::Renamed, {}}, {RenameOutcome::NotReached, "b was not reached."},
            {RenameOutcome::NotReached, "c was not reached."}});
    stopped.outcome = RunOutcome::Stopped;
    EXPECT_EQ(RenameRequest::CompletionMessage(stopped).text,
        "The renaming was stopped.\n\n1 of 3 files have been renamed. 2 files were not reached.");

    // A refused run has no entries, so its message comes from the problems alone.
    RenameRunResult refused;
    refused.outcome = RunOutcome::Refused;
    refused.problems = {"X is already the name of a file that is not being renamed."};
    const CheckMessage refusal = RenameRequest::CompletionMessage(refused);
    EXPECT_EQ(refusal.text,
        "Nothing has been renamed:\nX is already the name of a file that is not being renamed.");
    EXPECT_EQ(refusal.icon, MsgIcon::Exclamation);
    EXPECT_EQ(refusal.focus, "lvwFiles");

    std::vector<EntryResult> many;
    // Failures are numbered 0 to 24 and the message lists the first 20, so 19 is the last one
    // shown and 5 are summed up. The line about the rest must follow it directly.
    for (int i = 0; i < 25; ++i)
        many.push_back({RenameOutcome::Failed, "failure " + std::to_string(i)});
    const std::string text = RenameRequest::CompletionMessage(Result(false, many)).text;
    EXPECT_THAT(text, HasSubstr("failure 19\n... and 5 more."));
    EXPECT_THAT(text, Not(HasSubstr("failure 20")));
}

} // namespace
} // namespace parvane::test
