// The matching lines of one file for the window's view: numbers, line ends, case, lines across
// the reading window, very long lines, a limit, and a file that cannot be read.

#include "FaultyFileSystem.h"
#include "TestDir.h"

#include "replace/MatchingLines.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace parvane {
namespace {

SearchSpec Spec(const char* phrase, bool matchCase)
{
    SearchSpec spec;
    spec.phrase = phrase;
    spec.matchCase = matchCase;
    return spec;
}

std::vector<std::string> Shown(const MatchingLines& found)
{
    std::vector<std::string> lines;
    for (const MatchingLine& line : found.lines)
        lines.push_back(
            std::to_string(line.number) + ":" + std::to_string(line.matches) + ":" + line.text);
    return lines;
}

TEST(MatchingLinesTest, NumbersLineEndsAndCase)
{
    test::TestDir dir;
    const std::string file = dir.MakeFile("a.txt", "Foo\r\nbar\nfoo foo\n\nFOO");
    EXPECT_EQ(Shown(FindMatchingLines(file, Spec("foo", false))),
        (std::vector<std::string> {"1:1:Foo", "3:2:foo foo", "5:1:FOO"}));
    EXPECT_EQ(Shown(FindMatchingLines(file, Spec("foo", true))),
        (std::vector<std::string> {"3:2:foo foo"}));
    EXPECT_TRUE(FindMatchingLines(file, Spec("", false)).lines.empty());
}

TEST(MatchingLinesTest, LinesAcrossTheReadingWindowAndVeryLongOnes)
{
    test::TestDir dir;
    // The match straddles the first 64 KiB the reader takes in.
    std::string text(64 * 1024 - 2, 'x');
    text += "needle\nend\n";
    text += std::string(kLongestLine * 2, 'y') + "needle\n";
    const std::string file = dir.MakeFile("b.txt", text);
    const MatchingLines found = FindMatchingLines(file, Spec("NEEDLE", false));
    ASSERT_EQ(found.lines.size(), 2u);
    EXPECT_EQ(found.lines[0].number, 1); // across both the reading window and a piece's cut
    EXPECT_TRUE(found.lines[0].text.ends_with("needle"));
    EXPECT_EQ(found.lines[0].matches, 1);
    EXPECT_EQ(found.lines[1].number, 3); // searched in pieces, still line 3
    EXPECT_LE(found.lines[1].text.size(), kLongestLine);
}

TEST(MatchingLinesTest, AtMostTheLimitAndAReasonWhenUnreadable)
{
    test::TestDir dir;
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += "hit\n";
    const std::string file = dir.MakeFile("c.txt", text);
    const MatchingLines found = FindMatchingLines(file, Spec("hit", false), {}, 3);
    EXPECT_EQ(found.lines.size(), 3u);
    EXPECT_TRUE(found.moreLines);

    test::ScopedFaultyFileSystem fs;
    fs->Fail(test::FsOp::ReadFile, file, EACCES);
    const MatchingLines refused = FindMatchingLines(file, Spec("hit", false));
    EXPECT_TRUE(refused.lines.empty());
    EXPECT_NE(refused.error.find("Permission denied"), std::string::npos) << refused.error;
}

} // namespace
} // namespace parvane
