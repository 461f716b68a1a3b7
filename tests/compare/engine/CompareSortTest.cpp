// The rows' final order: by name without regard to case, names equal but for case in the walks'
// order, the same however many threads sort them.

#include "compare/CompareSort.h"

#include "common/TextCase.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace parvane {
namespace {

// Enough rows for several chunks, with long shared prefixes and many names equal but for case;
// errorNumber keeps each row's place in the walk.
std::vector<ComparisonRow> Rows()
{
    std::vector<ComparisonRow> rows;
    const char* const letters[] = {"a", "A", "b", "B", "\xC3\xA9", "\xC3\x89", "_", "."};
    for (int i = 0; i < 90'000; ++i) {
        ComparisonRow& row = rows.emplace_back();
        row.displayName = "/Dir" + std::to_string(i % 17) + "/sub/";
        for (int k = i; k > 0; k /= 8)
            row.displayName += letters[k % 8];
        row.errorNumber = i;
    }
    return rows;
}

std::vector<std::string> Order(const std::vector<ComparisonRow>& rows)
{
    std::vector<std::string> order;
    for (const ComparisonRow& row : rows)
        order.push_back(row.displayName + "#" + std::to_string(row.errorNumber));
    return order;
}

TEST(CompareSort, AnyThreadCountGivesTheStableOrderByNameWithoutCase)
{
    std::vector<ComparisonRow> expected = Rows();
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
        return CompareNoCase(a.displayName, b.displayName) < 0;
    });
    for (const unsigned threads : {1u, 2u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        std::vector<ComparisonRow> rows = Rows();
        SortComparisonRows(rows, threads);
        EXPECT_EQ(Order(rows), Order(expected));
    }
}

} // namespace
} // namespace parvane
