// The orders of the list: natural order of names, and the sorts on the date taken, the
// modification time and the size, ties kept in the listing's order.

#include "rename/RenameOrder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace parvane::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Checks how NaturalLess ranks pairs of names and what order SortList leaves a RenameList in for
// the values of RenameOrder. Pairs are tried both ways round, so a comparison that holds in both
// directions fails. The sort test builds lists with Entries and reads them back with Names, and
// the last test turns orders into words and back.
TEST(RenameOrder, NaturalOrderComparesDigitsAsNumbers)
{
    const struct {
        const char* a;
        const char* b;
    } before[] = {
        {"photo_2", "photo_10"},
        {"photo_9.jpg", "photo_10.jpg"},
        {"Photo_2", "photo_10"}, // case ignored
        {"photo_2", "PHOTO_10"},
        {"photo_02", "photo_2"}, // equal numbers: the listing's order settles it
        {"photo_010", "photo_10"},
        {"photo_0", "photo_00001"},
        {"a", "a1"},
        {"a1", "ab"},
        {"img10b", "img10c"},
        {"x99999999999999999999", "x100000000000000000000"}, // beyond 64 bits
        {"1.jpg", "a.jpg"},
    };
    for (const auto& c : before) {
        EXPECT_TRUE(NaturalLess(c.a, c.b)) << c.a << " < " << c.b;
        EXPECT_FALSE(NaturalLess(c.b, c.a)) << c.b << " !< " << c.a;
    }
    // A standard sort needs a strict weak ordering, so a name must not come before itself.
    EXPECT_FALSE(NaturalLess("same", "same"));
}

// Gives entries a leftover new name, so that the sort test can see SortList clear it.
RenameList Entries(std::initializer_list<const char*> names)
{
    RenameList list;
    for (const char* name : names)
        list.emplace_back(name, "old name");
    return list;
}

std::vector<std::string> Names(const RenameList& list)
{
    std::vector<std::string> names;
    for (const RenameEntry& entry : list)
        names.push_back(entry.OriginalName);
    return names;
}

TEST(RenameOrder, SortsOnTheKeyOldestOrSmallestFirstTiesInListingOrder)
{
    RenameList list = Entries({"a", "b", "c", "d"});
    // Worked through for Taken: b has 100, d has 200, and a and c tie at 300, so a stays ahead of
    // c.
    const int64_t taken[] = {300, 100, 300, 200};
    const int64_t modified[] = {4, 3, 2, 1};
    const int64_t size[] = {10, 10, 5, 20};
    for (size_t i = 0; i < list.size(); ++i) {
        list[i].facts.takenMs = taken[i];
        list[i].facts.modifiedNs = modified[i];
        list[i].facts.size = size[i];
    }
    const struct {
        RenameOrder order;
        std::vector<std::string> names;
    } cases[] = {
        {RenameOrder::Name, {"a", "b", "c", "d"}},
        {RenameOrder::Taken, {"b", "d", "a", "c"}},
        {RenameOrder::Modified, {"d", "c", "b", "a"}},
        {RenameOrder::Size, {"c", "a", "b", "d"}},
    };
    for (const auto& c : cases) {
        RenameList sorted = list;
        SortList(sorted, c.order);
        EXPECT_THAT(Names(sorted), ElementsAreArray(c.names)) << OrderWord(c.order);
        // New names are numbered by position in the list, so names given before a sort would no
        // longer fit.
        for (const RenameEntry& entry : sorted)
            EXPECT_EQ(entry.NewName, "");
    }

    RenameList photos = Entries({"photo_1", "photo_10", "Photo_11", "photo_2", "photo_02"});
    SortList(photos, RenameOrder::Natural);
    EXPECT_THAT(
        Names(photos), ElementsAre("photo_1", "photo_02", "photo_2", "photo_10", "Photo_11"));
}

TEST(RenameOrder, WordsBothWays)
{
    for (const RenameOrder order : {RenameOrder::Name, RenameOrder::Natural, RenameOrder::Taken,
             RenameOrder::Modified, RenameOrder::Size})
        EXPECT_EQ(OrderFromWord(OrderWord(order)), order);
    // An unknown word gives an empty result, not a default order.
    EXPECT_FALSE(OrderFromWord("Name"));
}

} // namespace
} // namespace parvane::test
