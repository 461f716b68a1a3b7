// Counting and replacing without regard to case, on the bytes of a file.

#include "replace/PhraseMatcher.h"
#include "TextReader.h"
#include "common/General.h"
#include "common/TextCase.h"
#include "replace/ByteSearch.h"
#include "replace/ReplaceEngine.h"

#include <QChar>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

namespace parvane {
namespace {

TEST(ReplaceText, CutsTheOriginalBytes)
{
    const struct {
        const char* text;
        const char* phrase;
        const char* replacement;
        const char* expected;
    } cases[] = {
        {"Foo foo FOO", "foo", "Bar", "Bar Bar Bar"},
        {"aaa", "aa", "b", "ba"},
        {"foo", "o", "oo", "foooo"}, // the replacement is never searched again
        {"one\r\ntwo\rthree\nTWO\r\n", "two", "2", "one\r\n2\rthree\n2\r\n"},
        {"a\xff"
         "b\xc3(\xff",
            "\xff", "-", "a-b\xc3(-"}, // bytes that are not UTF-8 compare exactly and stay
        {"\xff\xfe FOO", "foo", "x", "\xff\xfe x"},
        {"Über und über", "ÜBER", "x", "x und x"},
        {"\xe2\x84\xaa"
         "elvin kelvin KELVIN",
            "kelvin", "K", "K K K"}, // the Kelvin sign lowers to a one-byte k
        {"Ⱥ zz Ⱥ ZZ", "zz", "y", "Ⱥ y Ⱥ y"}, // Ⱥ grows from two bytes to three when lowered
        {"Ω ohm ω", "ω", "w", "w ohm w"}, // the Ohm sign shrinks from three bytes to two
        {"ⱥȺ", "ⱥ", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceText(c.text, c.phrase, c.replacement), c.expected) << c.text;
}

// The counts and replacements of the matcher against the plain definitions, on random texts
// made of characters that fold in every awkward way, long enough for the block-wise search.
TEST(PhraseMatcher, AgreesWithLowerCasedComparison)
{
    const std::vector<std::string> pieces = {
        "a",
        "A",
        "b",
        "B",
        " ",
        "\n",
        "\r",
        "Ü",
        "ü",
        "ß",
        "ẞ",
        "\xe2\x84\xaa",
        "k",
        "İ",
        "i",
        "Ⱥ",
        "ⱥ",
        "\xe2\x84\xa6",
        "ω",
        "\xff",
        "\x80",
        "z",
    };
    std::mt19937 random(20261218);
    const auto pick
        = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    for (int round = 0; round < 4000; ++round) {
        // Characters from a few pieces only, so that phrases occur often.
        std::vector<std::string> alphabet;
        for (int k = 0; k < 3; ++k)
            alphabet.push_back(pieces[pick(pieces.size())]);
        std::vector<std::string> chars(pick(140));
        for (std::string& ch : chars)
            ch = alphabet[pick(alphabet.size())];
        std::string phrase;
        for (size_t k = 1 + pick(4); k > 0; --k)
            phrase += alphabet[pick(alphabet.size())];
        std::string text;
        for (const std::string& ch : chars)
            text += ch;

        PhraseMatcher matcher(phrase);
        const std::string lowered = ToLowerUtf8(text);
        const std::string target = ToLowerUtf8(phrase);
        ASSERT_EQ(matcher.Count(text), CountOccurrences(lowered, target))
            << text << " / " << phrase;

        // Replacing by hand: the lowered copy character by character, searched from the left.
        std::string expected;
        size_t at = 0; // in lowered
        size_t next = 0; // the first character not yet copied
        std::vector<size_t> loweredStart;
        for (const std::string& ch : chars) {
            loweredStart.push_back(at);
            at += ToLowerUtf8(ch).size();
        }
        loweredStart.push_back(at);
        int64_t replaced = 0;
        for (size_t hit = lowered.find(target); hit != std::string::npos;
             hit = lowered.find(target, hit + target.size())) {
            size_t first = next;
            while (loweredStart[first] < hit)
                ++first;
            size_t end = first;
            while (loweredStart[end] < hit + target.size())
                ++end;
            ASSERT_EQ(loweredStart[first], hit);
            for (; next < first; ++next)
                expected += chars[next];
            expected += "<>";
            next = end;
            ++replaced;
        }
        for (; next < chars.size(); ++next)
            expected += chars[next];
        std::string out;
        PhraseMatcher replacing(phrase, false, Replacement("<>", false, false));
        StringSink sink(out);
        ASSERT_EQ(replacing.Replace(text, sink), replaced) << text << " / " << phrase;
        ASSERT_EQ(out, expected) << text << " / " << phrase;
    }
}

// Texts made of awkward pieces, read through windows of a few bytes, so that every kind of
// character and match meets a window's edge: the counts and the rewritten bytes must be those
// of the whole text at once, with and without matching case.
TEST(WindowedSearch, GivesWhatTheWholeTextGives)
{
    const std::vector<std::string> pieces
        = {"a", "A", "b", " ", "\r\n", "Ü", "ü", "ß", "\xe2\x84\xaa", "k", "K", "Ⱥ", "ⱥ",
            "\xe2\x84\xa6", "ω", "\xff", "\x80", "\xc3", "\xe2\x84", "€"};
    std::mt19937 random(20261219);
    const auto pick
        = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    for (int round = 0; round < 6000; ++round) {
        std::vector<std::string> alphabet;
        for (int k = 0; k < 3; ++k)
            alphabet.push_back(pieces[pick(pieces.size())]);
        std::string text;
        for (size_t n = pick(60); n > 0; --n)
            text += alphabet[pick(alphabet.size())];
        std::string phrase;
        for (size_t k = 1 + pick(3); k > 0; --k)
            phrase += alphabet[pick(alphabet.size())];
        const bool matchCase = round % 4 == 3;
        const size_t window = 1 + pick(9);
        const std::string replacement = round % 2 ? "<>" : "";

        PhraseMatcher whole(phrase, matchCase, Replacement(replacement, false, false));
        std::string expected;
        StringSink wholeSink(expected);
        whole.Replace(text, wholeSink);

        PhraseMatcher matcher(phrase, matchCase, Replacement(replacement, false, false));
        WindowedSearch search(window);
        size_t at = 0;
        ASSERT_EQ(search.Count(matcher, test::TextReader(text, at)), whole.Count(text))
            << testing::PrintToString(text) << " / " << testing::PrintToString(phrase) << " window "
            << window;
        std::string out;
        const BlockWriter::Write write = [&out](std::string_view bytes) { out.append(bytes); };
        BlockWriter sink(write, window);
        at = 0;
        if (search.HoldsWholeText())
            search.ReplaceHeld(matcher, sink);
        else
            search.Replace(matcher, test::TextReader(text, at), sink);
        sink.Finish();
        ASSERT_EQ(out, expected) << testing::PrintToString(text) << " / "
                                 << testing::PrintToString(phrase) << " window " << window;
    }
}

// The filtered search against a plain one, on texts long enough for its 16- and 32-byte steps,
// with needles whose rare bytes fall anywhere (repeated bytes, letters of both cases).
TEST(ByteSearch, FindsWhatAPlainSearchFinds)
{
    std::mt19937 random(20261220);
    const auto pick
        = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    const std::string alphabet = "aAbBqQzZ  .\n\xc3\xbc";
    for (int round = 0; round < 3000; ++round) {
        std::string text(pick(130), ' ');
        for (char& c : text)
            c = alphabet[pick(alphabet.size())];
        std::string needle(1 + pick(round % 3 ? 4 : 40), ' ');
        for (char& c : needle)
            c = alphabet[pick(alphabet.size())];
        const bool fold = round % 2 == 0;
        if (fold)
            for (char& c : needle)
                c = static_cast<char>(kAsciiLower[static_cast<unsigned char>(c)]);
        const std::string searched = fold ? ToLowerUtf8(text) : text; // ASCII letters only
        const ByteSearch search(needle, fold);
        for (size_t from = 0; from <= text.size(); from += 1 + pick(20))
            ASSERT_EQ(search.Find(text, from), searched.find(needle, from))
                << testing::PrintToString(text) << " / " << testing::PrintToString(needle);
    }
}

TEST(PhraseMatcher, MatchCaseFindsOnlyTheExactBytes)
{
    PhraseMatcher exact("Foo", true, Replacement("Bar", false, false));
    EXPECT_EQ(exact.Count("Foo foo FOO Foo"), 2);
    std::string out;
    StringSink sink(out);
    EXPECT_EQ(exact.Replace("Foo foo FOO Foo", sink), 2);
    EXPECT_EQ(out, "Bar foo FOO Bar");
    EXPECT_EQ(ReplaceText("Über über", "über", "x", true), "Über x");
}

// The in-place search of an ASCII phrase relies on this: no character beyond ASCII lowers to
// ASCII but the Kelvin sign.
TEST(CaseFold, OnlyTheKelvinSignLowersToAscii)
{
    std::vector<char32_t> found;
    for (char32_t c = 0x80; c < 0x110000; ++c)
        if ((c < 0xD800 || c > 0xDFFF) && QChar::toLower(c) < 0x80)
            found.push_back(c);
    EXPECT_EQ(found, std::vector<char32_t> {0x212A});
    EXPECT_TRUE(HasCharacterLoweredToAscii("x\xe2\x84\xaay"));
}

} // namespace
} // namespace parvane
