// Regular expressions, whole words and preserved case: each case's count and new bytes as
// written here, for the whole text at once and for the text read through windows of every small
// size (so every match meets a window's edge), which must agree exactly.

#include "replace/PatternMatcher.h"
#include "TextReader.h"
#include "replace/PhraseMatcher.h"
#include "replace/ReplaceRequest.h"

#include <cstring>
#include <gtest/gtest.h>

namespace parvane {
namespace {

// Runs each search twice, once on the whole text with a bare matcher and once through a
// WindowedSearch fed by a reader, and compares the two Results with each other or with values
// written by hand. Whole and Windowed make those Results from a SearchSpec, which Pattern or a
// small lambda fills in. The later tests leave this pairing: one checks how long a match may grow,
// one calls InCaseOf directly, and the last sends whole requests through Check to see which are
// refused and with what message.
struct Result {
    int64_t count = 0;
    std::string replaced;
    // Compares the count and the bytes together, so a right count with wrong bytes still fails a
    // single EXPECT_EQ.
    bool operator==(const Result&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Result& result)
{
    // PrintToString quotes and escapes the text, which keeps line ends and bytes such as 0xff
    // readable in a failure message.
    return out << result.count << " / " << testing::PrintToString(result.replaced);
}

// Counts and replaces through windows of `window` bytes.
Result Windowed(const SearchSpec& spec, const std::string& text, size_t window)
{
    // The same search object does the count and then the replacement, so the second pass must not
    // be disturbed by what the first left in it.
    WindowedSearch search(window);
    Result result;
    size_t at = 0;
    result.count = search.Count(*MakeTextMatcher(spec), test::TextReader(text, at));
    StringSink sink(result.replaced);
    // The reader keeps its place in this variable, so it goes back to 0 before the text is read a
    // second time.
    at = 0;
    search.Replace(*MakeTextMatcher(spec), test::TextReader(text, at), sink);
    return result;
}

Result Whole(const SearchSpec& spec, const std::string& text)
{
    Result result;
    // Counting and replacing each get a matcher of their own, so nothing one pass remembers can
    // change the other.
    result.count = MakeTextMatcher(spec)->Count(text);
    StringSink sink(result.replaced);
    MakeTextMatcher(spec)->Replace(text, sink);
    return result;
}

SearchSpec Pattern(std::string phrase, std::string replacement)
{
    // Fields not set here keep their defaults, and the cases below rely on that: case is ignored
    // unless a case sets matchCase.
    SearchSpec spec;
    spec.phrase = std::move(phrase);
    spec.replacement = std::move(replacement);
    spec.regex = true;
    return spec;
}

TEST(PatternMatcher, PatternsGiveTheSameMatchesInWindowsAsWhole)
{
    const auto words = [](std::string phrase, std::string replacement) {
        // The regex flag stays off, so the phrase is taken literally and only the whole-word rule
        // is under test.
        SearchSpec spec;
        spec.phrase = std::move(phrase);
        spec.replacement = std::move(replacement);
        spec.wholeWord = true;
        return spec;
    };
    // Takes the spec by value and returns the changed copy, which lets a table row adjust one flag
    // inline. The lambdas passed in capture nothing, as the conversion to a plain function pointer
    // requires.
    const auto also = [](SearchSpec spec, void (*change)(SearchSpec&)) {
        change(spec);
        return spec;
    };
    const struct {
        const char* what;
        SearchSpec spec;
        std::string text;
        // The count need not equal the number of replacements. For the whole-word phrase "a a" in
        // "a a a" the count is 2, since matches start at bytes 0 and 2, but replacing resumes
        // after the first match and gives "X a".
        Result expected;
    } cases[] = {
        {"a literal with a class", Pattern("colou?r", "X"), "Colour color COLOR colr",
            {3, "X X X colr"}},
        {"a class and a repeat", Pattern("[0-9]+", "#"), "a1b22c333", {3, "a#b#c#"}},
        {"the start of the text only", Pattern("^foo", "X"), "foo\nfoo", {1, "X\nfoo"}},
        {"the start of every line", Pattern("(?m)^foo", "X"), "foo\nfoo\n xfoo",
            {2, "X\nX\n xfoo"}},
        {"the end of the text", Pattern("foo\\z", "X"), "foo\nfoo", {1, "foo\nX"}},
        {"alternation", Pattern("cat|dog", "pet"), "Cat dog bird", {2, "pet pet bird"}},
        {"groups", Pattern("(\\w+)@example\\.com", "$1@example.org"),
            "ann@example.com, bo@example.com.", {2, "ann@example.org, bo@example.org."}},
        {"named groups", Pattern("(?<user>\\w+)@(?<host>\\w+)", "${host}:${user}"), "ann@home",
            {1, "home:ann"}},
        {"the whole match, a dollar, a newline and a tab", Pattern("\\d+", "[$0$$]\\n\\t"), "a12",
            {1, "a[12$]\n\t"}},
        {"look-behind and look-ahead", Pattern("(?<=\\$)\\d+(?= )", "N"), "$10 and 20 and $30 ",
            {2, "$N and 20 and $N "}},
        {"Unicode case folding", Pattern("émile", "E"), "ÉMILE Émile émile EMILE",
            {3, "E E E EMILE"}},
        {"Greek sigma in each of its forms", Pattern("σ", "s"), "Σσς", {3, "sss"}},
        {"matching case", also(Pattern("Foo", "x"), [](SearchSpec& s) { s.matchCase = true; }),
            "Foo foo FOO", {1, "x foo FOO"}},
        {"a match across lines", Pattern("foo\\r?\\nbar", "X"), "foo\r\nbar foo\nbar", {2, "X X"}},
        {"bytes that are not UTF-8 match nothing", Pattern("a.b", "X"),
            "a\xff"
            "b acb",
            {1,
                "a\xff"
                "b X"}},
        {"a whole word at the start and the end", words("cat", "dog"), "cat concat cat",
            {2, "dog concat dog"}},
        {"next to letters beyond ASCII", words("cat", "dog"), "écat cat. catÉ cat_ 1cat",
            {1, "écat dog. catÉ cat_ 1cat"}},
        {"a whole-word phrase counts its overlaps", words("a a", "X"), "a a a", {2, "X a"}},
        {"a whole-word pattern",
            also(Pattern("\\w+ing", "V"), [](SearchSpec& s) { s.wholeWord = true; }),
            "sing singer string", {2, "V singer V"}},
        {"preserved case of a phrase",
            [] {
                // Built without the regex flag, so preserved case is checked for a literal phrase
                // as well as for the pattern in the next row.
                SearchSpec spec;
                spec.phrase = "colour";
                spec.replacement = "color";
                spec.preserveCase = true;
                return spec;
            }(),
            "colour Colour COLOUR cOLOUR", {4, "color Color COLOR color"}},
        {"preserved case of a pattern",
            also(Pattern("colou?r", "hue"), [](SearchSpec& s) { s.preserveCase = true; }),
            "Color COLOUR color", {3, "Hue HUE hue"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A spec that is refused would make the comparisons below meaningless, so the whole test
        // stops here and shows the refusal's text.
        ASSERT_TRUE(CheckSearchSpec(c.spec, true).text.empty())
            << CheckSearchSpec(c.spec, true).text;
        EXPECT_EQ(Whole(c.spec, c.text), c.expected);
        for (size_t window = 1; window <= 12; ++window)
            ASSERT_EQ(Windowed(c.spec, c.text, window), c.expected) << "window " << window;
    }
}

// Many copies of the cases' texts in one long text, in windows of the real size and odd sizes,
// so matches meet the edge of a real window too.
TEST(PatternMatcher, ALongTextInRealWindowsGivesTheWholeTextsMatches)
{
    std::string text;
    // Each turn adds exactly one match for each of the four patterns below. The growing number
    // also changes the length of a turn, so matches drift against the window edges instead of
    // meeting them at a fixed rhythm.
    for (int i = 0; text.size() < 3 * WindowedSearch::kWindow; ++i)
        text += "Colour " + std::to_string(i) + " ann@example.com café\r\nfoo\nbar ";
    for (const SearchSpec& spec : {Pattern("colou?r \\d+", "c"), Pattern("(\\w+)@example", "$1!"),
             Pattern("foo\\nbar", "-"), Pattern("\\b\\w+é\\b", "x")}) {
        SCOPED_TRACE(spec.phrase);
        const Result whole = Whole(spec, text);
        // Two empty results would also be equal, so this makes sure the pattern really matches
        // before the comparison counts for anything.
        EXPECT_GT(whole.count, 1000);
        // The sizes are spelled as size_t because a braced list in a range-for needs elements of
        // one type.
        for (const size_t window : {WindowedSearch::kWindow, size_t {4093}, size_t {65537}})
            EXPECT_EQ(Windowed(spec, text, window), whole);
    }
}

TEST(PatternMatcher, LongMatchesAreFoundUpToTheirLimit)
{
    const std::string filler(600 * 1024, 'a');
    // A match of 600 KiB runs over several windows and is found; one of 1.2 MiB is not.
    const std::string text = "<" + filler + ">" + "<" + filler + filler + ">";
    // The pattern must reach the closing bracket, so no shorter part of the second run can match
    // in its place.
    const SearchSpec spec = Pattern("<a+>", "[]");
    EXPECT_EQ(Windowed(spec, text, WindowedSearch::kWindow).count, 1);
    // The run that is too long must come out byte for byte, not be dropped or cut.
    EXPECT_EQ(
        Windowed(spec, text, WindowedSearch::kWindow).replaced, "[]<" + filler + filler + ">");
    // A pattern that could go on for ever over 3 MiB without ever matching ends.
    EXPECT_EQ(
        Windowed(Pattern("a[^z]*z", ""), std::string(3 * 1024 * 1024, 'a'), WindowedSearch::kWindow)
            .count,
        0);
}

TEST(PatternMatcher, PreservedCase)
{
    // A match wholly in capitals raises the whole replacement, and a single capital counts as
    // that: "X" turns "abc" into "ABC". A capital followed by small letters raises only the first
    // letter, even one of two bytes as in "Éclat". Other mixtures such as "cOLOUR", and matches
    // without letters, leave the replacement as typed.
    const struct {
        const char* matched;
        const char* replacement;
        const char* expected;
    } cases[] = {
        {"COLOUR", "color", "COLOR"},
        {"Colour", "color", "Color"},
        {"colour", "color", "color"},
        {"cOLOUR", "color", "color"},
        {"X", "abc", "ABC"},
        {"Été", "summer", "Summer"},
        {"ÉTÉ", "été", "ÉTÉ"},
        {"123", "abc", "abc"},
        {"Colour", "éclat", "Éclat"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InCaseOf(c.matched, c.replacement), c.expected) << c.matched;
}

// The refusals, in the request's order, with the field that gets the focus.
TEST(PatternMatcher, PatternsThatCannotBeUsedAreRefused)
{
    const struct {
        const char* phrase;
        const char* replacement;
        ReplaceMode mode;
        // The position in a message is where the pattern broke off: "(colour" has 7 characters and
        // the missing parenthesis is reported at character 7.
        const char* message;
        const char* focus;
    } cases[] = {
        {"(colour", "x", ReplaceMode::FindOnly,
            "The phrase is not a valid regular expression: missing closing parenthesis at "
            "character 7.",
            "txtFind"},
        {"a[", "x", ReplaceMode::FindAndReplace,
            "The phrase is not a valid regular expression: missing terminating ] for character "
            "class at character 2.",
            "txtFind"},
        {"x*", "y", ReplaceMode::FindOnly, "The phrase must not match empty text.", "txtFind"},
        {"\\b", "y", ReplaceMode::FindAndReplace, "The phrase must not match empty text.",
            "txtFind"},
        {"(a)", "$2", ReplaceMode::FindAndReplace,
            "The replacement names a group the phrase does not have: $2.", "txtReplace"},
        {"(?<w>a)", "${v}", ReplaceMode::FindAndReplace,
            "The replacement names a group the phrase does not have: ${v}.", "txtReplace"},
    };
    for (const auto& c : cases) {
        ReplaceRequest request;
        // Folder and extensions are filled in so that the refusal comes from the phrase or the
        // replacement.
        request.folder = "/";
        request.extensions = "txt";
        request.findPhrase = c.phrase;
        request.replacement = c.replacement;
        request.mode = c.mode;
        request.regex = true;
        const CheckResult refusal = request.Check(AgreeToEverything);
        // Stops before the result is dereferenced below, which needs a refusal to be present.
        ASSERT_TRUE(refusal) << c.phrase;
        EXPECT_EQ(refusal->text, c.message);
        EXPECT_EQ(refusal->focus, c.focus);
    }
    // With a pattern the phrase and its replacement may be the same text.
    ReplaceRequest same;
    same.folder = "/";
    same.extensions = "txt";
    // As a pattern, "(a)" finds a plain "a" and writes "(a)", so equal strings still change the
    // text.
    same.findPhrase = same.replacement = "(a)";
    same.mode = ReplaceMode::FindAndReplace;
    same.regex = true;
    EXPECT_FALSE(same.Check(AgreeToEverything));
    // Nothing else in the request changes, so the refusal that follows is due to the phrase now
    // being literal, where replacing it with itself would do nothing.
    same.regex = false;
    EXPECT_EQ(
        same.Check(AgreeToEverything)->text, "Your find and replace text strings are the same.");
}

} // namespace
} // namespace parvane
