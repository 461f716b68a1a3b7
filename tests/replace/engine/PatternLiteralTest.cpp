// The literal a pattern's matches must hold, and the search that looks for it first: the
// counts and new bytes are exactly those of the library searching the whole text itself.

#include "replace/PatternLiteral.h"
#include "TextReader.h"
#include "replace/PatternMatcher.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>

namespace parvane {
namespace {

TEST(PatternLiteral, ThePatternsReadAndTheOnesLeftAlone)
{
    const std::optional<std::string> none;
    const struct {
        const char* pattern;
        bool caseless;
        std::optional<std::string> literal;
    } cases[] = {
        {"\\b\\w+ing\\b", true, "ing"},
        {"(\\w+)@example\\.com", true, "@example.com"},
        {"colou?r", true, "colo"},
        {"ab+c", false, "ab"}, // and "bc": the first of the longest
        {"abc{2}de", false, "abc"},
        {"(?:x|y)FOO[0-9]", true, "foo"},
        {"FOO", false, "FOO"},
        {"mask", true, "ma"}, // caseless k and s also match the Kelvin sign and the long s
        {"(?<user>\\w+)@(?<host>\\w+)\\.org", true, ".org"},
        {"\\d{3}-\\d{4}", true, none}, // one character
        {"[a-z]+ing", true, "ing"},
        {"[-a]ing[\\w-]", true, "ing"},
        {"\\p{L}+ing\\p{Nd}", true, "ing"},
        {"(?<!\\w)ing(?=[A-Z])", true, "ing"},
        {"é\\.tld", true, ".tld"},
        {"cat|dog", true, none}, // no literal every match holds
        {"(cat|dog)food", true, "food"},
        // Matches that may reach past a line, or anchors a line would change: never.
        {"foo\\nbar", true, none},
        {"foo\\s+bar", true, none},
        {"foo[^x]bar", true, none},
        {"foo\\Wbar", true, none},
        {"^foo", true, none},
        {"foo$", true, none},
        {"foo\\z", true, none},
        {"(?m)^foo", true, none},
        {"(?s)foo.bar", true, none},
        {"(?i)foo", false, none},
        {"foo\\x0abar", true, none},
        {"[\\t-z]foo", true, none},
        {"foo[[:space:]]", true, none},
        {"(foo)\\1", true, none},
        {"foo\\Kbar", true, none},
        {"\\Qfoo\\E", true, none},
        {"foo(?R)?", true, none},
        {"foo\\Rbar", true, none},
        {"foo\\P{L}", true, none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LineBoundLiteral(c.pattern, c.caseless), c.literal) << c.pattern;
}

// The library's own search of the whole text, with the options the matcher uses: the count of
// matches and the text with each replaced.
struct Result {
    int64_t count = 0;
    std::string replaced;
    bool operator==(const Result&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Result& result)
{
    return out << result.count << " matches, " << result.replaced.size() << " bytes";
}

Result Library(const SearchSpec& spec, const std::string& text)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_UCP;
    if (!spec.matchCase)
        options |= PCRE2_CASELESS;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(spec.phrase.data()),
        spec.phrase.size(), options, &error, &offset, nullptr);
    EXPECT_NE(code, nullptr);
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
    Result result;
    const auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    for (size_t from = 0, kept = 0;;) {
        if (pcre2_match(code, subject, text.size(), from, 0, data, nullptr) < 0) {
            result.replaced += text.substr(kept);
            break;
        }
        const size_t* groups = pcre2_get_ovector_pointer(data);
        ++result.count;
        result.replaced += text.substr(kept, groups[0] - kept) + "[";
        if (pcre2_get_ovector_count(data) > 1 && groups[2] != PCRE2_UNSET)
            result.replaced += text.substr(groups[2], groups[3] - groups[2]);
        result.replaced += "]";
        kept = from = groups[1];
    }
    pcre2_match_data_free(data);
    pcre2_code_free(code);
    return result;
}

Result Ours(const SearchSpec& spec, const std::string& text, size_t window)
{
    WindowedSearch search(window);
    Result result;
    size_t at = 0;
    result.count = search.Count(*MakeTextMatcher(spec), test::TextReader(text, at));
    StringSink sink(result.replaced);
    at = 0;
    search.Replace(*MakeTextMatcher(spec), test::TextReader(text, at), sink);
    return result;
}

// Lines of words that hold the literals now and then, beside words beyond ASCII, line ends of
// both kinds, bytes that are not UTF-8 and a line longer than a window.
std::string Corpus()
{
    const char* words[] = {"sing", "Singing", "RING", "ingot", "ping-pong", "café", "naïve", "éing",
        "ſing", "bringé", "ann@example.com", "x@EXAMPLE.COM", "@example.com", "colour", "COLOR",
        "col", "abbbc", "ing", "_ing_",
        "\xff"
        "ing",
        "2ing", "ingé", "string", "Ä", "ing\r"};
    std::mt19937 random(7);
    std::string text;
    while (text.size() < 200000) {
        const size_t words_ = random() % 12;
        for (size_t w = 0; w < words_; ++w) {
            text += words[random() % std::size(words)];
            text += random() % 5 == 0 ? "" : " ";
        }
        text += random() % 9 == 0 ? "\r\n" : "\n";
        if (text.size() > 100000 && text.size() < 100300)
            text += std::string(70000, 'g') + "ing king\n"; // one line over a small window
    }
    return text;
}

TEST(PatternLiteral, TheSearchOfTheLinesThatHoldTheLiteralFindsEveryMatch)
{
    const std::string text = Corpus();
    const struct {
        const char* pattern;
        bool matchCase;
    } patterns[] = {
        {"\\b\\w+ing\\b", false},
        {"\\b\\w+ing\\b", true},
        {"(\\w+)@example\\.com", false},
        {"colou?r", false},
        {"(?<!\\w)ing(\\w*)", false},
        {"ing(?=\\w)", false},
        {"[a-z]+ing", false},
        {".{2}ing", false},
        {"\\Sing", false},
        {"ab+c", false},
        {"(?:ab)*ing\\b", false},
        {"\\w{2,}ing", false},
        // Without the library's Unicode rules a class of one case would take both.
        {"[[:upper:]]ing", false},
        {"[[:lower:]]ING", false},
    };
    for (const auto& p : patterns) {
        SCOPED_TRACE(p.pattern);
        SearchSpec spec;
        spec.phrase = p.pattern;
        spec.replacement = "[$1]";
        if (std::string(p.pattern).find('(') == std::string::npos
            || std::string(p.pattern).starts_with("(?:"))
            spec.replacement = "[]";
        spec.regex = true;
        spec.matchCase = p.matchCase;
        ASSERT_TRUE(LineBoundLiteral(spec.phrase, !spec.matchCase)); // the literal's search
        const Result library = Library(spec, text);
        EXPECT_GT(library.count, 100);
        for (const size_t window : {size_t {61}, size_t {4093}, WindowedSearch::kWindow})
            EXPECT_EQ(Ours(spec, text, window), library) << "window " << window;
    }
}

} // namespace
} // namespace parvane
