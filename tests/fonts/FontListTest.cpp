// The font list: the names fontconfig's faces get, the cleaning rule, and which faces lack
// characters of a text, over configurations of known fonts.

#include "fonts/FontList.h"
#include "FontFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace parvane::test {
namespace {

using ::testing::ElementsAre;

// Checks the font list from its name rules up to lists loaded from real font files. FaceName joins
// family, style and format into a name such as DejaVu Sans Bold (TrueType), and CleanFontName cuts
// such a name at the parenthesis. LoadFontList reads a configuration written by FontFixture, so
// the faces are known in advance. MissingCharacterCounts then answers with one number per item, in
// list order, or with nullopt when stopped.
TEST(CleanFontName, CutAtTheFirstParenthesisAndTrimmed)
{
    const struct {
        const char* name;
        const char* cleaned;
    } cases[] = {
        {"Arial (TrueType)", "Arial"},
        {"Arial Bold Italic (TrueType)", "Arial Bold Italic"},
        {"Symbol   (TrueType)", "Symbol"},
        {"  Spaced (OpenType)", "Spaced"},
        {"(TrueType)", ""},
        {"Courier 10,12,15", "Courier 10,12,15"},
        {"  Kept whole  ", "  Kept whole  "}, // no "(": not even trimmed
        {"Two (parts) (TrueType)", "Two"},
        {"Tab\t(TrueType)", "Tab\t"}, // only blanks are trimmed
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanFontName(c.name), c.cleaned) << '"' << c.name << '"';
}

TEST(FontNames, TrimAtNullFaceNameAndHeading)
{
    // The length is given because a view made from the bare literal would end at the null: 5
    // letters, the null and 4 more make 10.
    EXPECT_EQ(TrimAtNull(std::string_view("Arial\0junk", 10)), "Arial");
    EXPECT_EQ(TrimAtNull("Arial"), "Arial");
    EXPECT_EQ(TrimAtNull(std::string_view("\0x", 2)), "");

    EXPECT_EQ(FaceName("DejaVu Sans", "Bold", "TrueType"), "DejaVu Sans Bold (TrueType)");
    // Style names that only say regular are left out of the face name, and so is an empty one.
    for (const char* regular : {"Regular", "Book", "normal", "Roman", ""})
        EXPECT_EQ(FaceName("DejaVu Sans", regular, "TrueType"), "DejaVu Sans (TrueType)");
    EXPECT_EQ(FaceName("Fixed", "SemiCondensed", ""), "Fixed SemiCondensed");

    // The & marks the access key of the window's heading; false leaves it out for plain text.
    EXPECT_EQ(FontsHeading(22), "&Fonts - 22");
    EXPECT_EQ(FontsHeading(0, false), "Fonts - 0");
}

TEST(LoadFontList, OneCheckedItemPerFaceInNameOrder)
{
    const FontFixture fonts({"DejaVuSansMono.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans.ttf",
        "DejaVuSansCondensed-Oblique.ttf", "DejaVuSerif-Italic.ttf"});
    const FontList list = LoadFontList(fonts.ConfigFile());
    std::vector<std::string> texts;
    std::vector<std::string> faceNames;
    for (const FontListItem& item : list.items()) {
        texts.push_back(item.text);
        faceNames.push_back(item.faceName);
        EXPECT_TRUE(item.checked) << item.text;
        // rfind with position 0 tests for a prefix: each file must lie in the fixture's folder, so
        // no font of the machine has slipped in.
        EXPECT_EQ(item.file.rfind(fonts.FontFolder(), 0), 0u) << item.file;
    }
    EXPECT_THAT(faceNames,
        ElementsAre("DejaVu Sans (TrueType)", "DejaVu Sans Bold (TrueType)",
            "DejaVu Sans Condensed Oblique (TrueType)", "DejaVu Sans Mono (TrueType)",
            "DejaVu Serif Italic (TrueType)"));
    EXPECT_THAT(texts,
        ElementsAre("DejaVu Sans", "DejaVu Sans Bold", "DejaVu Sans Condensed Oblique",
            "DejaVu Sans Mono", "DejaVu Serif Italic"));
    EXPECT_EQ(list.count(), 5);

    // The face as a font asks for it: family, weight, slant, width.
    std::vector<std::string> shapes;
    // The condensed face keeps the family DejaVu Sans; its width of 87 instead of 100 and its
    // slant set it apart. Weights are on the scale with 400 for regular and 700 for bold, not
    // fontconfig's own 80 and 200.
    for (const FontListItem& item : list.items())
        shapes.push_back(item.family + " " + std::to_string(item.weight)
            + (item.italic ? " i " : " ") + std::to_string(item.width));
    EXPECT_THAT(shapes,
        ElementsAre("DejaVu Sans 400 100", "DejaVu Sans 700 100", "DejaVu Sans 400 i 87",
            "DejaVu Sans Mono 400 100", "DejaVu Serif 400 i 100"));
}

TEST(LoadFontList, TwoFilesOfOneFaceGiveTwoItems)
{
    const FontFixture fonts({"DejaVuSans.ttf"});
    // The copy must be there before the load, which reads the folder. Both files carry the same
    // names inside, and neither is dropped as a duplicate.
    std::filesystem::copy_file(
        fonts.FontFolder() + "/DejaVuSans.ttf", fonts.FontFolder() + "/copy.ttf");
    const FontList list = LoadFontList(fonts.ConfigFile());
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.items()[0].text, "DejaVu Sans");
    EXPECT_EQ(list.items()[1].text, "DejaVu Sans");
}

TEST(LoadFontList, NoFontsOrNoConfigurationGiveAnEmptyList)
{
    const FontFixture none({});
    EXPECT_EQ(LoadFontList(none.ConfigFile()).count(), 0);
    const FontList missing = LoadFontList(none.FontFolder() + "/no-such.conf");
    EXPECT_EQ(missing.count(), 0);
    // An empty list gives an empty vector, not the nullopt of a stopped run.
    EXPECT_EQ(missing.MissingCharacterCounts("abc"), std::vector<int>());
}

TEST(MissingCharacterCounts, DistinctDrawnCharactersTheFaceLacks)
{
    const FontFixture fonts({"DejaVuSans.ttf", "DejaVuSansMono.ttf", "DejaVuMathTeXGyre.ttf"});
    const FontList list = LoadFontList(fonts.ConfigFile());
    ASSERT_EQ(list.count(), 3);
    ASSERT_EQ(list.items()[0].text, "DejaVu Math TeX Gyre");

    // Blanks, line ends and repeats of a character lacked once count once or not at all.
    EXPECT_THAT(*list.MissingCharacterCounts("Ab c\r\n\t1"), ElementsAre(0, 0, 0));
    EXPECT_THAT(*list.MissingCharacterCounts("\xe6\xbc\xa2\xe5\xad\x97\xe6\xbc\xa2 x"), // 漢字漢
        ElementsAre(2, 2, 2));
    // Cyrillic: the two text faces have it, the mathematics face does not.
    EXPECT_THAT(*list.MissingCharacterCounts("\xd0\x96\xd0\xb6"), ElementsAre(2, 0, 0)); // Жж
    EXPECT_THAT(*list.MissingCharacterCounts(""), ElementsAre(0, 0, 0));

    std::stop_source stop;
    stop.request_stop();
    RunHooks hooks;
    hooks.stop = stop.get_token();
    EXPECT_EQ(list.MissingCharacterCounts("x", hooks), std::nullopt);

    EXPECT_EQ(LacksTooltip(12), "Lacks 12 of the sample's characters");
    EXPECT_EQ(LacksTooltip(0), "");

    // The characters themselves, each once in the order they come, for the faces asked about.
    const std::vector<const FontListItem*> faces {&list.items()[0], &list.items()[2]};
    EXPECT_THAT(*list.MissingCharacters("\xd0\x96x\xd0\xb6\xd0\x96\n", faces),
        ElementsAre(U"\u0416\u0436", U""));
    EXPECT_EQ(list.MissingCharacters("x", faces, hooks), std::nullopt);
}

TEST(FontList, TheNoteOfWhatAFaceLacks)
{
    EXPECT_EQ(LacksNote(U""), "");
    EXPECT_EQ(LacksNote(U"\u03a9"), "Lacks 1 character: \u03a9");
    // The first eight; a blank (asked of the face as a no-break space) by its code.
    EXPECT_EQ(LacksNote(U"ab cdefghij"), "Lacks 11 characters: a b U+00A0 c d e f g ...");
}

} // namespace
} // namespace parvane::test
