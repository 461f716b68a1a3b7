// The preview's changes are what the replace writes: the file after a real replace is the
// original with each previewed change's old lines put back as its new lines, line numbers and
// all, over corpora where case folding, the read window and line ends could make them differ.

#include "RecordingProgress.h"
#include "TestDir.h"
#include "replace/LineChanges.h"
#include "replace/PhraseMatcher.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace parvane::test {
namespace {

// The text's lines, each with its line end.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    // Each line keeps its own line end and the last may have none: "a\nb" gives "a\n" and "b",
    // "a\n" gives just "a\n", and an empty text gives no lines. Joining the lines gives the text
    // back byte for byte.
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(at, next - at));
        at = next;
    }
    return lines;
}

// Each case previews a one-file folder, then replaces in it for real and rebuilds the expected
// result from the original lines and the previewed changes.
TEST(PreviewTest, ThePreviewShowsExactlyWhatTheReplaceWrites)
{
    const auto spec = [](const char* phrase, const char* replacement, bool matchCase = false,
                          bool regex = false) {
        SearchSpec s;
        s.phrase = phrase;
        s.replacement = replacement;
        s.matchCase = matchCase;
        s.regex = regex;
        return s;
    };
    // Short lines, and the phrase where the first read window ends.
    std::string acrossWindow;
    // Lines of 100 bytes fill the text until at most 100 bytes of the window are left. The run of
    // y then ends at kWindow - 2, so "fo" is the window's last two bytes and the final "o" is the
    // first byte past it.
    while (acrossWindow.size() + 100 < WindowedSearch::kWindow)
        acrossWindow += std::string(99, 'x') + "\n";
    acrossWindow += std::string(WindowedSearch::kWindow - 2 - acrossWindow.size(), 'y');
    acrossWindow += "foo\nline after\n";
    // In UTF-8 Ⱥ takes two bytes and its lower case ⱥ three, so an offset into lowered text is not
    // an offset into the original. The split literal in that group stops the hex escape from
    // taking in the "e" that follows.
    const struct {
        const char* what;
        std::string text;
        SearchSpec spec;
    } cases[] = {
        {"case folding", "Foo one\nfoo two FOO\nnone\nfOo", spec("foo", "bar")},
        {"match case", "Foo one\nfoo two FOO\n", spec("foo", "bar", true)},
        {"the phrase across the read window's edge", acrossWindow, spec("foo", "BAR")},
        {"characters whose length changes when lowered",
            "\xe2\x84\xaa"
            "elvin and kelvin\nȺ grows: ⱥ Ⱥ\n",
            spec("kelvin", "K")},
        {"characters whose length changes, the other way", "Ⱥ x\nⱥ y\n", spec("ⱥ", "a")},
        {"CR LF lines", "a foo\r\nb\r\nfoo c\r\n", spec("foo", "bar")},
        {"an empty replacement", "foo\nxfoox\nfoofoo\n", spec("foo", "")},
        {"a match over a line end", "one foo\nbar two\nfoo\nbar",
            spec("foo\\nbar", "-", false, true)},
        {"a replacement with line ends", "a foo b\n", spec("foo", "1\\n2", false, true)},
        {"no line end at the end", "last foo", spec("foo", "bar")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestDir dir;
        dir.MakeFile("f.txt", c.text);
        RecordingProgress listing;
        colFiles files;
        ScanFolder(dir.path(), {"txt"}, {}, false, files, listing);
        ASSERT_EQ(files.Count(), 1);
        // The preview has to come before RunEngine, which rewrites the same file; afterwards the
        // old text would be gone. Item counts from 1.
        const FileChanges preview = PreviewChanges(files.Item(1), c.spec);
        ASSERT_TRUE(preview.error.empty()) << preview.error;
        ASSERT_FALSE(preview.changes.empty());

        RunOutcome run;
        RunEngine(run, dir.path(), "txt", "", false, c.spec.phrase, c.spec.replacement,
            ReplaceMode::FindAndReplace,
            EngineOptions {1, c.spec.matchCase, c.spec.regex, false, false, false});
        const std::vector<std::string> after = Lines(dir.Read("f.txt"));

        // The original with every change made as the preview shows it.
        const std::vector<std::string> before = Lines(c.text);
        std::vector<std::string> made;
        size_t next = 0; // the next original line, from 0
        for (const ChangedLines& change : preview.changes) {
            ASSERT_FALSE(change.cut);
            // oldFirst counts from 1 and next from 0, hence the + 1: with oldFirst 3 the lines at
            // 0 and 1 are copied unchanged and next stops at 2.
            for (; static_cast<int64_t>(next) + 1 < change.oldFirst; ++next)
                made.push_back(before[next]);
            // The rebuilt lines so far fix the number of the next one, so a change that joins two
            // lines into one must lower the newFirst of the changes after it.
            EXPECT_EQ(static_cast<int64_t>(made.size()) + 1, change.newFirst);
            std::string old;
            for (const std::string& line : Lines(change.oldText)) {
                // The old lines come from the original, not from the preview, and next moves past
                // them so that they are not copied again as unchanged.
                old += before[next++];
                EXPECT_EQ(line, before[next - 1]);
            }
            EXPECT_EQ(old, change.oldText);
            for (const std::string& line : Lines(change.newText)) {
                // Stops the test before after is indexed past its end, should the preview show
                // more lines than were written.
                ASSERT_LT(made.size(), after.size());
                EXPECT_EQ(line, after[made.size()]) << "the new line " << made.size() + 1;
                made.push_back(line);
            }
            // The marks stand on the matches and on what replaced them.
            for (const auto& [from, to] : change.newMarks)
                EXPECT_LE(to, change.newText.size());
            // One mark for each match on both sides, even where the replacement is empty.
            EXPECT_EQ(change.oldMarks.size(), change.newMarks.size());
        }
        for (; next < before.size(); ++next)
            made.push_back(before[next]);
        // Catches what the loop cannot: a line the replace changed without the preview showing it,
        // or written lines left over at the end.
        EXPECT_EQ(made, after);
    }
}

TEST(PreviewTest, ALinkOutOfTheFolderHasNothingToShow)
{
    TestDir top;
    top.MakeFile("outside.txt", "foo");
    top.MakeFolder("tree");
    // The target is relative to the link's own folder, so it leads out of tree to a file that does
    // hold "foo": the empty preview is due to the link, not to a lack of matches.
    std::filesystem::create_symlink("../outside.txt", top("tree/l.txt"));
    RecordingProgress listing;
    colFiles files;
    ScanFolder(top("tree"), {"txt"}, {}, false, files, listing);
    SearchSpec spec;
    spec.phrase = "foo";
    spec.replacement = "bar";
    const FileChanges preview = PreviewChanges(files.Item(1), spec);
    EXPECT_TRUE(preview.changes.empty());
    EXPECT_TRUE(preview.error.empty());
    EXPECT_EQ(UnifiedDiff(files.Item(1), spec), "");
}

} // namespace
} // namespace parvane::test
