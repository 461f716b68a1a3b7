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

// What the walks give: long runs already in order (with names equal but for case inside them),
// a few out of place.
TEST(CompareSort, RowsAlmostInOrderAreMergedStably)
{
    std::vector<ComparisonRow> sorted = Rows();
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return CompareNoCase(a.displayName, b.displayName) < 0;
    });
    for (const size_t runs : {size_t {1}, size_t {2}, size_t {5}, size_t {64}, size_t {65}}) {
        SCOPED_TRACE(runs);
        // Every runs-th row into a run of its own at the end, in order, so there are `runs`
        // runs; the expected order is the stable sort of that.
        std::vector<ComparisonRow> rows;
        std::vector<ComparisonRow> tail;
        for (size_t i = 0; i < sorted.size(); ++i)
            (runs > 1 && i % (sorted.size() / (runs - 1) + 1) == 7 ? tail : rows)
                .push_back(sorted[i]);
        rows.insert(rows.end(), tail.begin(), tail.end());
        std::vector<ComparisonRow> expected = rows;
        std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
            return CompareNoCase(a.displayName, b.displayName) < 0;
        });
        for (const unsigned threads : {1u, 8u}) {
            std::vector<ComparisonRow> sorting = rows;
            SortComparisonRows(sorting, threads);
            EXPECT_EQ(Order(sorting), Order(expected)) << threads << " threads";
        }
    }
    // Two runs of about the same length, their rows interleaved in every way: one, two, three
    // or ten rows of one run between rows of the other.
    std::vector<ComparisonRow> first;
    std::vector<ComparisonRow> second;
    for (size_t i = 0; i < sorted.size(); ++i)
        (i % 16 < 1 || (i % 16 >= 3 && i % 16 < 5) || (i % 64 >= 16 && i % 64 < 26) ? second
                                                                                    : first)
            .push_back(sorted[i]);
    first.insert(first.end(), second.begin(), second.end());
    std::vector<ComparisonRow> expected = first;
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
        return CompareNoCase(a.displayName, b.displayName) < 0;
    });
    SortComparisonRows(first, 1);
    EXPECT_EQ(Order(first), Order(expected));
}

TEST(CompareSort, NaturalOrderCountsNumbers)
{
    const struct {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"f2", "f10", -1},
        {"F2", "f10", -1},
        {"f10", "f9", 1},
        {"f007", "f7", 0},
        {"f1a", "f1b", -1},
        {"/d/x12/y3", "/d/x12/y20", -1},
        {"a", "a1", -1},
        {"\xC3\x89t\xC3\xA9"
         "2",
            "\xC3\xA9t\xC3\xA9"
            "10",
            -1},
        {"x99999999999999999999", "x100000000000000000000", -1},
        {"abc", "ABC", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.b);
        const int order = NaturalCompare(c.a, c.b);
        EXPECT_EQ((order > 0) - (order < 0), c.order);
        const int back = NaturalCompare(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.order);
    }
}

} // namespace
} // namespace parvane
