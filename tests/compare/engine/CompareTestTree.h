#pragma once
// Two folder trees side by side and the comparison's rows as one line of text each, so a
// test can state the whole expected result as a list.

#include "TestDir.h"
#include "compare/CompareEngine.h"

#include <string>
#include <vector>

namespace parvane::test {

// "kindIcon|displayName|resultIcon|resultText|fixSource|fixTarget"
inline std::string RowLine(const ComparisonRow& row)
{
    return std::string(IconKeyText(row.kindIcon)) + "|" + row.displayName + "|"
        + IconKeyText(row.resultIcon) + "|" + row.resultText() + "|" + FixMarkText(row.fixSource)
        + "|" + FixMarkText(row.fixTarget);
}

inline std::vector<std::string> RowLines(const std::vector<ComparisonRow>& rows)
{
    std::vector<std::string> lines;
    for (const ComparisonRow& row : rows)
        lines.push_back(RowLine(row));
    return lines;
}

// Options from seven digits 0/1 in flag order (SRC_NOT_TGT ... DIR_IN_TGT).
inline CompareOptions FlagOptions(const std::string& bits)
{
    CompareOptions options;
    for (size_t i = 0; i < options.flags.size(); ++i)
        options.flags[i] = bits.at(i) == '1';
    return options;
}

struct TwoTrees {
    TestDir dir;
    std::string source = dir.MakeFolder("src");
    std::string target = dir.MakeFolder("tgt");

    // "src/a.txt" or "tgt/a.txt"; a path ending in "/" makes a folder.
    void Make(const std::string& path, const std::string& bytes = "x", int64_t mtime = 1000)
    {
        if (path.ends_with('/'))
            dir.MakeFolder(path);
        else
            dir.MakeFile(path, bytes, mtime);
    }

    std::vector<std::string> Compare(
        const CompareOptions& options = {}, const RunHooks& hooks = {}) const
    {
        return RowLines(CompareFolders(source, target, options, hooks).rows);
    }
};

} // namespace parvane::test
