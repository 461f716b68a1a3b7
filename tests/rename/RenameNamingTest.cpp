// Naming the ticked entries: the starting number's value and width, the locale's way of writing
// numbers, widening, unticked entries, extensions; patterns, their refusals and the checks of
// the names they make.

#include "rename/RenameNaming.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace parvane::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Entries as they stand after a listing: ticked, without a new name, and with no facts read.
RenameList Ticked(std::initializer_list<const char*> names)
{
    RenameList list;
    for (const char* name : names)
        list.push_back({name, {}, true});
    return list;
}

std::vector<std::string> NewNames(const RenameList& list)
{
    std::vector<std::string> names;
    for (const RenameEntry& entry : list)
        names.push_back(entry.NewName);
    return names;
}

// The two differ in the decimal sign, a point in English and a comma in German, which is what the
// number tests turn on.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);

TEST(RenameNaming, StartingNumberGivesTheFirstNumberAndTheWidth)
{
    // The width is the count of characters typed, signs, blanks and points included, and each
    // number is padded with zeros to it. So "-002" has width 4 and runs -002, -001, 0000, while
    // "2.5" rounds to 2 and is written with three digits as 002. The last row shows that only the
    // start must fit 32 bits: counting goes on beyond 2147483647 without wrapping.
    const struct {
        const char* start;
        std::vector<std::string> names; // of three ticked files a, b, c
    } cases[] = {
        {"001", {"H001", "H002", "H003"}},
        {"007", {"H007", "H008", "H009"}},
        {"7", {"H7", "H8", "H9"}},
        {"10", {"H10", "H11", "H12"}},
        {"0", {"H0", "H1", "H2"}},
        {" 7", {"H07", "H08", "H09"}}, // a blank counts towards the width
        {"+7", {"H07", "H08", "H09"}}, // so does a sign
        {"-2", {"H-2", "H-1", "H00"}},
        {"-002", {"H-002", "H-001", "H0000"}},
        {"98", {"H98", "H99", "H100"}}, // widens instead of repeating H00
        {"2.5", {"H002", "H003", "H004"}}, // halves to even
        {"3.5", {"H004", "H005", "H006"}},
        {"1e2", {"H100", "H101", "H102"}},
        {"2147483647", {"H2147483647", "H2147483648", "H2147483649"}},
    };
    for (const auto& c : cases) {
        RenameList list = Ticked({"a", "b", "c"});
        AssignNewNames(list, "H", c.start, kEnglish);
        EXPECT_THAT(NewNames(list), ElementsAreArray(c.names)) << "start '" << c.start << "'";
    }
}

TEST(RenameNaming, NumberTestFollowsTheLocale)
{
    // Blanks around the number are allowed, blanks inside it are not. Grouping signs are refused,
    // so "1.5" is no number in German, where the point groups thousands. A value can be well
    // formed and still fail: 3000000000 is too large for 32 bits, and 1e999 even for a double.
    const struct {
        const char* text;
        bool english;
        bool german;
    } cases[] = {
        {"001", true, true},
        {"  12  ", true, true},
        {"-5", true, true},
        {"+5", true, true},
        {"1.5", true, false},
        {"1,5", false, true},
        {"1.5e3", true, false},
        {"1,5E-1", false, true},
        {".5", true, false},
        {"5.", true, false},
        {"", false, false},
        {" ", false, false},
        {"abc", false, false},
        {"1a", false, false},
        {"1 2", false, false},
        {"--1", false, false},
        {"1e", false, false},
        {"0x10", false, false},
        {"1,000", false, true}, // a decimal comma in German, nothing in English
        {"3000000000", false, false}, // no 32-bit number
        {"1e999", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseStartNumber(c.text, kEnglish).has_value(), c.english) << c.text;
        EXPECT_EQ(ParseStartNumber(c.text, kGerman).has_value(), c.german) << c.text;
        // The C locale writes numbers with a decimal point too, so it has to agree with the
        // English column in each row.
        EXPECT_EQ(ParseStartNumber(c.text, QLocale::c()).has_value(), c.english) << c.text;
    }
    const auto german = ParseStartNumber("2,5", kGerman);
    ASSERT_TRUE(german);
    // 2,5 lies halfway and goes to the even 2; its width is 3 because the comma counts.
    EXPECT_EQ(german->first, 2);
    EXPECT_EQ(german->width, 3);
}

TEST(RenameNaming, PrefixIsCheckedBeforeTheNumber)
{
    // Both inputs are wrong here, and the prefix is the one reported.
    EXPECT_EQ(CheckNamingInput("", "x", kEnglish), NamingProblem::NoPrefix);
    EXPECT_EQ(CheckNamingInput("", "001", kEnglish), NamingProblem::NoPrefix);
    EXPECT_EQ(CheckNamingInput("H", "x", kEnglish), NamingProblem::NotANumber);
    // Only an empty prefix is missing; a single blank is accepted.
    EXPECT_EQ(CheckNamingInput(" ", "001", kEnglish), NamingProblem::None);
}

TEST(RenameNaming, UntickedEntriesGetNoNameAndUseNoNumber)
{
    // Only what follows the last dot is the extension, so d.tar.gz yields .GZ and loses its tar. A
    // name with nothing after the dot, like e., gets neither extension nor dot.
    RenameList list = Ticked({"a.jpg", "b.gif", "c.JPG", "noext", "d.tar.gz", "e."});
    // b.gif gets an empty name, and c.JPG takes 002, the number that b.gif would have had.
    list[1].Checked = false;
    AssignNewNames(list, "Holiday", "001", kEnglish);
    EXPECT_THAT(NewNames(list),
        ElementsAre(
            "Holiday001.JPG", "", "Holiday002.JPG", "Holiday003", "Holiday004.GZ", "Holiday005"));
}

TEST(RenameNaming, InvalidInputKeepsTheNames)
{
    RenameList list = Ticked({"a.jpg", "b.jpg"});
    AssignNewNames(list, "H", "1", kEnglish);
    // A refused input returns no changed range and leaves the names of the last good call, H1 and
    // H2, in place.
    EXPECT_FALSE(AssignNewNames(list, "", "1", kEnglish));
    EXPECT_FALSE(AssignNewNames(list, "X", "one", kEnglish));
    EXPECT_THAT(NewNames(list), ElementsAre("H1.JPG", "H2.JPG"));
}

TEST(RenameNaming, UntickingRenumbersOnlyTheRowsFromThere)
{
    RenameList list = Ticked({"a", "b", "c", "d", "e"});
    ASSERT_TRUE(AssignNewNames(list, "H", "1", kEnglish));
    // The result tells which rows changed, so the same input again yields nothing to redraw.
    EXPECT_FALSE(AssignNewNames(list, "H", "1", kEnglish)); // nothing changed

    list[2].Checked = false;
    const auto changed = AssignNewNames(list, "H", "1", kEnglish);
    ASSERT_TRUE(changed);
    // Row 2 goes from H3 to empty, row 3 from H4 to H3 and row 4 from H5 to H4. Both ends of the
    // range are inclusive, and rows 0 and 1 stay out of it.
    EXPECT_EQ(changed->first, 2u);
    EXPECT_EQ(changed->last, 4u);
    EXPECT_THAT(NewNames(list), ElementsAre("H1", "H2", "", "H3", "H4"));
}

// An entry whose facts were read: taken 2021-03-04 05:06:07, 640 x 480 pixels.
RenameEntry Photo(const char* name)
{
    RenameEntry entry(name);
    // The flags say which facts have been read; the length and facts checks further down tell an
    // entry that was never read from one that was.
    entry.facts.read = kNeedFileTimes | kNeedTaken | kNeedDimensions;
    entry.facts.takenFrom = TakenFrom::Exif;
    entry.facts.takenMs = 1614834367000; // 2021-03-04T05:06:07 on its clock
    entry.facts.width = 640;
    entry.facts.height = 480;
    return entry;
}

// The extension case is left at its default, which the first table below shows to be upper case:
// IMG_7.JpG comes out as .JPG.
NamingInput Input(std::string pattern, std::string prefix = "H", std::string start = "001")
{
    NamingInput input;
    input.pattern = std::move(pattern);
    input.prefix = std::move(prefix);
    input.startText = std::move(start);
    input.locale = kEnglish;
    return input;
}

TEST(RenamePatterns, EveryTokenAndTheExtensionCases)
{
    // An empty pattern means prefix and number. {name} stands for the name without its extension,
    // which is added at the end by itself. A closing brace without an opening one is plain text,
    // so "a}b{n}" starting at 1 gives a}b1.
    const struct {
        NamingInput input;
        const char* name; // of IMG_7.JpG, the first ticked entry
    } cases[] = {
        {Input(""), "H001.JPG"},
        {Input("{prefix}_{n}"), "H_001.JPG"},
        {Input("{name}-{n}", "", "7"), "IMG_7-7.JPG"},
        {Input("{date:yyyy-MM-dd_HHmmss}", ""), "2021-03-04_050607.JPG"},
        {Input("{width}x{height} {name}"), "640x480 IMG_7.JPG"},
        {Input("a}b{n}", "", "1"), "a}b1.JPG"},
    };
    for (const auto& c : cases) {
        RenameList list = {Photo("IMG_7.JpG")};
        AssignNewNames(list, c.input);
        EXPECT_EQ(list[0].NewName, c.name) << c.input.pattern;
    }

    RenameList list = {Photo("a.JpG"), Photo("b.tar.GZ"), Photo("noext"), Photo("dot.")};
    const struct {
        ExtensionCase extensionCase;
        std::vector<std::string> names;
    } cases2[] = {
        {ExtensionCase::Upper, {"a.JPG", "b.tar.GZ", "noext", "dot."}},
        {ExtensionCase::Lower, {"a.jpg", "b.tar.gz", "noext", "dot."}},
        {ExtensionCase::Keep, {"a.JpG", "b.tar.GZ", "noext", "dot."}},
    };
    // One list goes through all three cases, which works only because names are built from the
    // original name: after Lower made a.jpg, Keep still has to give a.JpG.
    for (const auto& c : cases2) {
        NamingInput input = Input("{name}");
        input.extensionCase = c.extensionCase;
        AssignNewNames(list, input);
        EXPECT_THAT(NewNames(list), ElementsAreArray(c.names));
    }
}

TEST(RenamePatterns, WhatIsWrongWithTheInputInOrder)
{
    // The detail is the part at fault: the whole token with its braces, or the slash. Tokens are
    // case-sensitive, and a slash inside a date format is refused even when quoted. A NUL counts
    // as a slash, since neither can stand in a file name; those strings are built with an explicit
    // length, or they would end at the NUL.
    const struct {
        NamingInput input;
        NamingProblem problem;
        const char* detail;
    } cases[] = {
        {Input("{foo}"), NamingProblem::UnknownToken, "{foo}"},
        {Input("{Prefix}{n}"), NamingProblem::UnknownToken, "{Prefix}"},
        {Input("{date:}"), NamingProblem::UnknownToken, "{date:}"},
        {Input("{n"), NamingProblem::OpenBrace, ""},
        {Input("a/{n}"), NamingProblem::PatternSlash, "/"},
        {Input(std::string("a\0{n}", 5)), NamingProblem::PatternSlash, ""},
        {Input("{date:yyyy/MM}"), NamingProblem::DateSlash, "{date:yyyy/MM}"},
        {Input("{date:yyyy'/'MM}"), NamingProblem::DateSlash, "{date:yyyy'/'MM}"},
        {Input("", "a/b"), NamingProblem::PrefixSlash, "/"},
        {Input("", std::string("a\0b", 3)), NamingProblem::PrefixSlash, ""},
        {Input("", "", "x"), NamingProblem::NoPrefix, ""},
        {Input("", "H", "x"), NamingProblem::NotANumber, ""},
        // what the names do not use is not checked
        {Input("{name}", "", "x"), NamingProblem::None, ""},
        {Input("{name}", "a/b"), NamingProblem::None, ""},
        {Input("{date:dd.MM.yyyy}"), NamingProblem::None, ""},
    };
    for (const auto& c : cases) {
        const NamingCheck check = CheckNamingInput(c.input);
        EXPECT_EQ(check.problem, c.problem) << c.input.pattern << " / " << c.input.prefix;
        EXPECT_EQ(check.detail, c.detail) << c.input.pattern;
        // and the names stay as they are
        RenameList list = {{"a.jpg", "Kept.JPG", true}};
        if (c.problem != NamingProblem::None)
            EXPECT_FALSE(AssignNewNames(list, c.input));
        else
            AssignNewNames(list, c.input);
        // Equal on both sides means that the old name survives exactly when the input is refused,
        // and that a good input does replace it.
        EXPECT_EQ(list[0].NewName == "Kept.JPG", c.problem != NamingProblem::None);
    }
}

TEST(RenamePatterns, TheNamesAreCheckedForLengthFactsAndHiding)
{
    RenameList list = {Photo("a.jpg"), Photo("b.jpg")};
    // Holiday001.JPG is 7 + 3 + 4 = 14 characters, just at the limit, which is inclusive. One more
    // letter makes 15 and is refused, with the name and the limit reported.
    NamingCheck check = CheckNewNames(list, Input("", "Holiday"), 14);
    EXPECT_EQ(check.problem, NamingProblem::None);
    check = CheckNewNames(list, Input("", "Holidays"), 14);
    EXPECT_EQ(check.problem, NamingProblem::TooLong);
    EXPECT_EQ(check.detail, "Holidays001.JPG");
    EXPECT_EQ(check.most, 14u);

    // A single ticked entry without a date is enough to refuse the pattern, though a.jpg has one.
    list[1].facts = {}; // never read
    EXPECT_EQ(CheckNewNames(list, Input("{date:yyyy}")).problem, NamingProblem::NoDate);
    list[1].facts.read = kNeedTaken | kNeedDimensions;
    // This time the file was tried and could not be read, which leaves no width. The detail gives
    // the original name, so the user can find the file.
    list[1].facts.readable = false;
    check = CheckNewNames(list, Input("{width}"));
    EXPECT_EQ(check.problem, NamingProblem::NoDimensions);
    EXPECT_EQ(check.detail, "b.jpg");
    list[1].Checked = false; // only ticked entries count
    EXPECT_EQ(CheckNewNames(list, Input("{width}")).problem, NamingProblem::None);

    // Hidden is a field of its own beside the problem. It is set when a new name starts with a
    // dot, whether that comes from the prefix or from the pattern's own text.
    EXPECT_FALSE(CheckNewNames(list, Input("")).hidden);
    for (const char* prefix : {".", "..", ".H"})
        EXPECT_TRUE(CheckNewNames(list, Input("", prefix)).hidden) << prefix;
    EXPECT_TRUE(CheckNewNames(list, Input(".{name}")).hidden);
}

} // namespace
} // namespace parvane::test
