// The exclusion lists: how typed texts are normalised, and which files and folders they keep
// out of both walks.

#include "CompareTestTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace parvane::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(CompareExclusion, NormaliseRemovesBlanksAndOneTrailingSemicolon)
{
    const std::pair<const char*, const char*> cases[] = {
        {"bak ; tmp ;", "bak;tmp"},
        {"a;;", "a;"},
        {"", ""},
        {" ", ""},
        {";", ""},
        {"a; ;b", "a;;b"},
        {"~", "~"},
    };
    for (const auto& [typed, normalised] : cases)
        EXPECT_EQ(NormaliseCompareList(typed), normalised) << "typed: '" << typed << "'";
}

struct ExclusionTrees : TwoTrees {
    ExclusionTrees()
    {
        for (const char* side : {"src/", "tgt/"}) {
            const std::string s = side;
            Make(s + "keep.txt");
            Make(s + "x.BAK");
            Make(s + "y.tmp");
            Make(s + "a.tmp.txt");
            Make(s + "noext");
            Make(s + "dot.");
            Make(s + "~report.doc");
            Make(s + "École.txt");
            Make(s + "old.bak/inner.txt");
            Make(s + "~cache/inner.txt");
            Make(s + "sub/z.bak");
            Make(s + "sub/keep2.txt");
        }
        // Only on one side, so a row would show if the exclusion missed them.
        Make("src/sub/only.tmp");
        Make("tgt/old.bak/only.txt");
        Make("tgt/~cache2/");
    }

    std::vector<std::string> Names(const std::string& extensions, const std::string& prefixes)
    {
        CompareOptions options;
        options.extensionList = extensions;
        options.prefixList = prefixes;
        const CompareResult result = CompareFolders(source, target, options);
        std::vector<std::string> names;
        for (const ComparisonRow& row : result.rows)
            names.push_back(row.displayName);
        return names;
    }
};

TEST(CompareExclusion, ExtensionsAndPrefixesApplyToFilesAndFoldersOnBothSides)
{
    ExclusionTrees t;
    CompareOptions options;
    options.extensionList = "bak ; tmp ;";
    options.prefixList = "~";
    const CompareResult result = CompareFolders(t.source, t.target, options);
    EXPECT_EQ(result.extensionList, "bak;tmp");
    EXPECT_EQ(result.prefixList, "~");
    std::vector<std::string> names;
    for (const ComparisonRow& row : result.rows)
        names.push_back(row.displayName);
    // Letters beyond ASCII sort after the ASCII ones.
    EXPECT_THAT(names,
        ElementsAre(
            "/a.tmp.txt", "/dot.", "/keep.txt", "/noext", "/sub", "/sub/keep2.txt", "/École.txt"));
}

TEST(CompareExclusion, EntriesMatchWithoutRegardToCase)
{
    ExclusionTrees t;
    // A prefix beyond ASCII, and an entry with a "." that matches no extension.
    EXPECT_THAT(t.Names(".tmp;TXT;DOC;BAK", "é;SU;NO"),
        ElementsAre("/dot.", "/y.tmp", "/~cache", "/~cache2"));
}

TEST(CompareExclusion, EmptyEntries)
{
    ExclusionTrees t;
    // An empty prefix begins every name.
    EXPECT_THAT(t.Names("", ";x"), IsEmpty());
    // An empty extension is every name without one, folders included.
    EXPECT_THAT(t.Names(";bak;doc;tmp;txt", ""), IsEmpty());
    EXPECT_THAT(t.Names("bak;;", ""),
        ElementsAre("/a.tmp.txt", "/keep.txt", "/y.tmp", "/~report.doc", "/École.txt"));
    // Empty lists exclude nothing.
    EXPECT_EQ(t.Names("", "").size(), 18u);
}

} // namespace
} // namespace parvane::test
