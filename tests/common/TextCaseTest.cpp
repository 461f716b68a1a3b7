#include "common/TextCase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace parvane {
namespace {

TEST(TextCaseTest, ChangesCaseOfEveryCharacterAndKeepsInvalidBytes)
{
    const struct {
        std::string text, lower, upper;
    } cases[] = {
        {"Hello, World 42", "hello, world 42", "HELLO, WORLD 42"},
        {"R\xC3\xA9sum\xC3\x89", "r\xC3\xA9sum\xC3\xA9", "R\xC3\x89SUM\xC3\x89"}, // Résumé
        {"\xCE\xA3\xCF\x83", "\xCF\x83\xCF\x83", "\xCE\xA3\xCE\xA3"}, // Σσ
        {"stra\xC3\x9F"
         "e",
            "stra\xC3\x9F"
            "e",
            "STRA\xC3\x9F"
            "E"}, // ß has no one-to-one upper case
        {"\xC8\xBA", "\xE2\xB1\xA5", "\xC8\xBA"}, // Ⱥ lower-cases to three bytes
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"}, // beyond the BMP
        {"A\xFF"
         "B\xC3",
            "a\xFF"
            "b\xC3",
            "A\xFF"
            "B\xC3"}, // stray and cut-short bytes
        {"\xC0\xC1\xED\xA0\x80Z", "\xC0\xC1\xED\xA0\x80z",
            "\xC0\xC1\xED\xA0\x80Z"}, // overlong, surrogate
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToLowerUtf8(c.text), c.lower) << c.text;
        EXPECT_EQ(ToUpperUtf8(c.text), c.upper) << c.text;
    }
}

TEST(TextCaseTest, ComparesWithoutRegardToCase)
{
    EXPECT_EQ(CompareNoCase("R\xC3\xA9sum\xC3\xA9.TXT", "R\xC3\x89SUM\xC3\x89.txt"), 0);
    EXPECT_LT(CompareNoCase("a", "B"), 0);
    EXPECT_LT(CompareNoCase("B", "c"), 0);
    EXPECT_LT(CompareNoCase("ab", "ABC"), 0);
    EXPECT_LT(CompareNoCase("z", "\xC3\xA9"), 0); // by code point
    // A byte that is not UTF-8 never equals a character, whatever its value.
    EXPECT_NE(CompareNoCase("\x80", "\xC2\x80"), 0);
    EXPECT_GT(CompareNoCase("\xFF", "\xF4\x8F\xBF\xBF"), 0);
}

TEST(TextCaseTest, TextsFirstDifferingInsideACharacterCompareByThatCharacter)
{
    // Equal bytes before the difference, which lies in the second byte of a character.
    EXPECT_EQ(CompareNoCase("/dir/\xC3\xA9t\xC3\xA9", "/dir/\xC3\x89t\xC3\x89"), 0); // é, É
    EXPECT_GT(CompareNoCase("/dir/\xC3\xA9", "/dir/\xC3\xA8"), 0); // é after è
    EXPECT_LT(CompareNoCase("/dir/\xC3\xA9", "/dir/\xC3"), 0); // a cut character is no character
    EXPECT_LT(CompareNoCase("/dir/\xC3\xA9", "/dir/\xC3\xA9x"), 0);
    EXPECT_LT(CompareNoCase("\x80\x80"
                            "a",
                  "\x80\x80"
                  "B"),
        0); // after bytes that are not UTF-8
    EXPECT_EQ(CompareNoCase("/dir/Ab", "/dir/aB"), 0);
}

TEST(TextCaseTest, NameLessIsAStrictWeakOrder)
{
    const std::vector<std::string> names = {
        "a",
        "A",
        "b",
        "B",
        "ab",
        "Ab",
        "aB",
        "",
        "\xC3\xA9",
        "\xC3\x89",
        "e",
        "\xFF",
        "\x80",
        "\xC2\x80",
        "a\xFF",
        "A\xFF",
        "_",
        "[",
        "Z",
        "z",
        "10",
        "9",
        "\xC3",
    };
    for (const auto& a : names) {
        EXPECT_FALSE(NameLess(a, a));
        for (const auto& b : names) {
            if (a != b) {
                EXPECT_NE(NameLess(a, b), NameLess(b, a)) << a << " / " << b; // total on distinct
            }
            for (const auto& c : names) {
                if (NameLess(a, b) && NameLess(b, c)) {
                    EXPECT_TRUE(NameLess(a, c)) << a << " < " << b << " < " << c;
                }
            }
        }
    }
    std::vector<std::string> sorted = {"c", "B", "a", "C", "b"};
    std::sort(sorted.begin(), sorted.end(), NameLess);
    EXPECT_EQ(sorted, (std::vector<std::string> {"a", "B", "b", "C", "c"}));
}

} // namespace
} // namespace parvane
