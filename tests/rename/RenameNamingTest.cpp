// Naming the ticked entries: the starting number's value and width, the locale's way of writing
// numbers, widening, unticked entries, extensions.

#include "rename/RenameNaming.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace parvane::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Each entry starts ticked with an empty new name, so a test that needs an unticked row clears
// Checked itself. The braces fill the original name, the new name and the tick, in that order.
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

// Both locales are fixed here so that the results don't depend on the settings of the machine
// running the tests.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);

TEST(RenameNaming, StartingNumberGivesTheFirstNumberAndTheWidth)
{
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
        // The length of the start text, as typed, is the least width of the written number, sign
        // included. " 7" has two characters, so 8 becomes 08; "-002" has four, so zero becomes
        // 0000; "2.5" has three and rounds to 2, giving 002. Counting also goes past the 32-bit
        // limit that the starting number itself must respect.
        AssignNewNames(list, "H", c.start, kEnglish);
        EXPECT_THAT(NewNames(list), ElementsAreArray(c.names)) << "start '" << c.start << "'";
    }
}

TEST(RenameNaming, NumberTestFollowsTheLocale)
{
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
        // The C locale is held to the English column: it too reads a dot as the decimal sign and
        // refuses "1,000".
        EXPECT_EQ(ParseStartNumber(c.text, QLocale::c()).has_value(), c.english) << c.text;
    }
    const auto german = ParseStartNumber("2,5", kGerman);
    // This must be an ASSERT, because the next lines dereference the optional.
    ASSERT_TRUE(german);
    // 2,5 lies halfway between 2 and 3 and goes to the even 2. The width is 3 because the comma
    // counts as a typed character.
    EXPECT_EQ(german->first, 2);
    EXPECT_EQ(german->width, 3);
}

TEST(RenameNaming, PrefixIsCheckedBeforeTheNumber)
{
    EXPECT_EQ(CheckNamingInput("", "x", kEnglish), NamingProblem::NoPrefix);
    EXPECT_EQ(CheckNamingInput("", "001", kEnglish), NamingProblem::NoPrefix);
    EXPECT_EQ(CheckNamingInput("H", "x", kEnglish), NamingProblem::NotANumber);
    // A single blank passes as a prefix; the prefix is refused when it is empty.
    EXPECT_EQ(CheckNamingInput(" ", "001", kEnglish), NamingProblem::None);
}

TEST(RenameNaming, UntickedEntriesGetNoNameAndUseNoNumber)
{
    RenameList list = Ticked({"a.jpg", "b.gif", "c.JPG", "noext", "d.tar.gz", "e."});
    list[1].Checked = false;
    AssignNewNames(list, "Holiday", "001", kEnglish);
    // The new extension starts at the last dot and is upper-cased, so d.tar.gz keeps just .GZ,
    // while noext and "e." get none. Since b.gif is unticked, c.JPG takes 002.
    EXPECT_THAT(NewNames(list),
        ElementsAre(
            "Holiday001.JPG", "", "Holiday002.JPG", "Holiday003", "Holiday004.GZ", "Holiday005"));
}

TEST(RenameNaming, InvalidInputKeepsTheNames)
{
    RenameList list = Ticked({"a.jpg", "b.jpg"});
    // This valid call sets names first, so that the two refused calls have something they could
    // wrongly overwrite.
    AssignNewNames(list, "H", "1", kEnglish);
    // An empty result also means that nothing changed, so the names themselves are compared below
    // as well.
    EXPECT_FALSE(AssignNewNames(list, "", "1", kEnglish));
    EXPECT_FALSE(AssignNewNames(list, "X", "one", kEnglish));
    EXPECT_THAT(NewNames(list), ElementsAre("H1.JPG", "H2.JPG"));
}

TEST(RenameNaming, UntickingRenumbersOnlyTheRowsFromThere)
{
    RenameList list = Ticked({"a", "b", "c", "d", "e"});
    ASSERT_TRUE(AssignNewNames(list, "H", "1", kEnglish));
    EXPECT_FALSE(AssignNewNames(list, "H", "1", kEnglish)); // nothing changed

    list[2].Checked = false;
    const auto changed = AssignNewNames(list, "H", "1", kEnglish);
    ASSERT_TRUE(changed);
    // The range is zero-based and includes its last row. Row 2 loses H3, row 3 goes from H4 to H3
    // and row 4 from H5 to H4; rows 0 and 1 keep their names and stay outside it.
    EXPECT_EQ(changed->first, 2u);
    EXPECT_EQ(changed->last, 4u);
    EXPECT_THAT(NewNames(list), ElementsAre("H1", "H2", "", "H3", "H4"));
}

} // namespace
} // namespace parvane::test
