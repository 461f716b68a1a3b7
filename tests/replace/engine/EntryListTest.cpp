// The entry lists of a run and the record collection.

#include "replace/ReplaceEngine.h"

#include <gtest/gtest.h>

namespace parvane {
namespace {

using Entries = std::vector<std::string>;

// A blank is dropped even inside an entry, so "my file" becomes "myfile". Only one trailing
// separator goes, and it goes before the split: ";" leaves an empty text and so no entries, while
// ";;" leaves ";", which splits into two empty ones.
TEST(ParseValueList, LowersDropsBlanksAndOneTrailingSeparator)
{
    const struct {
        const char* text;
        Entries entries;
    } cases[] = {
        {"TXT; Htm ;", {"txt", "htm"}},
        {"a;;b", {"a", "", "b"}},
        {"txt;;htm", {"txt", "", "htm"}},
        {"", {}},
        {" ", {}},
        {";", {}},
        {";;", {"", ""}},
        {"txt;;", {"txt", ""}},
        {"my file", {"myfile"}},
        {"ÜBER;Straße", {"über", "straße"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseValueList(c.text), c.entries) << c.text;
}

// An entry is compared with all that follows the last dot of the name, without the dot, so ".txt"
// matches nothing here. A name with no dot, or with one at its end, has the empty extension and
// needs an empty entry to be included. An empty list includes no file.
TEST(IsExtensionIncluded, ComparesWholeExtensionsWithoutCase)
{
    const struct {
        const char* name;
        Entries entries;
        bool included;
    } cases[] = {
        {"a.TXT", {"htm", "txt"}, true},
        {"x.Tar.gz", {"gz"}, true},
        {"page.html", {"htm"}, false},
        {"a.txt", {".txt"}, false},
        {"README", {"txt", "", "htm"}, true},
        {"ends.", {""}, true},
        {"a.txt", {""}, false},
        {".profile", {"profile"}, true},
        {"NOTES.ÜBER", {"über"}, true},
        {"a.txt", {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsExtensionIncluded(c.name, c.entries), c.included) << c.name;
}

// An empty entry is a prefix of every name, so a single one excludes everything. Blanks in the
// name count: "myfile" does not match "my file.txt".
TEST(IsNameExcluded, MatchesPrefixesWithoutCase)
{
    const struct {
        const char* name;
        Entries entries;
        bool excluded;
    } cases[] = {
        {"Template.doc", {"temp"}, true},
        {"TEMP", {"temp"}, true},
        {"My Temp", {"temp"}, false},
        {"te", {"temp"}, false},
        {"anything", {"a", "", "b"}, true},
        {"zzz", {""}, true},
        {"my file.txt", {"myfile"}, false},
        {"Über.txt", {"über"}, true},
        {"keep.txt", {"x", "y"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsNameExcluded(c.name, c.entries), c.excluded) << c.name;
}

TEST(colFiles, KeepsOrderKeysAndShiftsOnRemove)
{
    colFiles files;
    files.Add("/a", 1, "ka");
    files.Add("/b", 2);
    files.Add("/c", 3, "kc");
    // A refused duplicate key must add nothing, so the count below stays at 3.
    EXPECT_THROW(files.Add("/d", 4, "ka"), std::invalid_argument);
    ASSERT_EQ(files.Count(), 3);
    EXPECT_EQ(files.Item(2).FilePath(), "/b");
    EXPECT_EQ(files.Item("kc").Replacements(), 3);
    // Positions run from 1 to Count(), so both 0 and 4 are out of range with three records.
    EXPECT_THROW(files.Item(0), std::out_of_range);
    EXPECT_THROW(files.Item(4), std::out_of_range);
    EXPECT_THROW(files.Item("none"), std::out_of_range);

    files.Remove(1);
    EXPECT_EQ(files.Count(), 2);
    EXPECT_EQ(files.Item(1).FilePath(), "/b");
    EXPECT_EQ(files.Item("kc").FilePath(), "/c"); // its key follows it to its new place
    EXPECT_THROW(files.Item("ka"), std::out_of_range);
    files.Add("/e", 5, "ka"); // a removed record's key is free again

    // "/c" was second of three, so "/e" moves from place 3 to 2 and its key "ka" must still lead
    // to it.
    files.Remove("kc");
    std::vector<std::string> paths;
    for (const clsFile& file : files)
        paths.push_back(file.FilePath());
    EXPECT_EQ(paths, (std::vector<std::string> {"/b", "/e"}));
    EXPECT_EQ(files.Item("ka").FilePath(), "/e");
    EXPECT_THROW(files.Remove(3), std::out_of_range);
}

} // namespace
} // namespace parvane
