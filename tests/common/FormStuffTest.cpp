#include "common/FormStuff.h"
#include "ScriptedMessages.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>
#include <gtest/gtest.h>

#include <cmath>

namespace parvane {
namespace {

using Widths = std::vector<double>;

TEST(ColumnRuleTest, AbsoluteWidthsFirstThenFractionsOfTheRest)
{
    // Each case gives the widths asked for and the result expected from each control. The grid's
    // results are whole numbers while the list view keeps fractions: in "halves to even", 10342 -
    // 340 - 1 leaves 10001, and half of that is 5000 for the grid but 5000.5 for the list. A kept
    // width takes nothing from the share: in the last case 77 is not subtracted, and 1499.6 counts
    // as 1500 before it is halved. Absolute widths that overrun the control give a negative share,
    // (1000 - 340 - 2000) * 0.5 = -670.
    const struct {
        const char* what;
        double outer;
        Widths widths, current, flexGrid, listView;
    } cases[] = {
        // 10000 - 340 allowance - 1000 absolute = 8660 to share 50/30/10/10.
        {"shares", 10000, {500, 0.5, 500, 0.3, 0.1, 0.1}, {}, {500, 4330, 500, 2598, 866, 866},
            {500, 4330, 500, 2598, 866, 866}},
        {"halves to even", 10342, {0.5, 0.5, 1}, {}, {5000, 5000, 1}, {5000.5, 5000.5, 1}},
        {"1 is absolute, 0 hides, 0.999 is a fraction", 1340, {1, 0, 0.999}, {}, {1, 0, 998},
            {1, 0, 998.001}},
        {"absolute wider than the control", 1000, {2000, 0.5}, {}, {2000, -670}, {2000, -670}},
        {"negative keeps the current width", 2340, {-1, 0.5, 500.4}, {77, 88, 99}, {77, 750, 500},
            {77, 750, 500.4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int count = static_cast<int>(c.widths.size());
        const auto grid = FlexGridColumnWidths(count, c.outer, 340, c.widths, c.current);
        const auto list = ListViewColumnWidths(count, c.outer, 340, c.widths, c.current);
        // Both results are dereferenced below, so an empty one has to end the test here.
        ASSERT_TRUE(grid && list);
        EXPECT_EQ(*grid, c.flexGrid);
        ASSERT_EQ(list->size(), c.listView.size());
        // Products such as 0.999 * 999 are not exact in binary, so the list view's widths are
        // compared with a tolerance.
        for (size_t i = 0; i < list->size(); ++i)
            EXPECT_NEAR((*list)[i], c.listView[i], 1e-9) << i;
    }
    // A count that differs from the number of widths gives no result at all, whether there are too
    // few widths or too many.
    EXPECT_FALSE(FlexGridColumnWidths(6, 1000, 340, Widths(5, 0.2), {}));
    EXPECT_FALSE(ListViewColumnWidths(2, 1000, 340, Widths(3, 0.2), {}));
}

// The parent owns the model and the model owns its items, so callers delete neither. Only column 0
// gets items; the other columns exist just to be counted and sized.
QStandardItemModel* MakeModel(QObject* parent, int rows, int columns)
{
    auto* model = new QStandardItemModel(rows, columns, parent);
    for (int r = 0; r < rows; ++r)
        model->setItem(r, 0, new QStandardItem(QString("item %1").arg(r)));
    return model;
}

TEST(ColumnResizeTest, WrongCountShowsTheMessageAndChangesNothing)
{
    QTableView grid;
    grid.setModel(MakeModel(&grid, 1, 6));
    grid.resize(800, 300);
    QTreeView list;
    list.setModel(MakeModel(&list, 1, 3));
    list.resize(800, 300);
    // The default section sizes depend on the style, so they are noted here instead of being
    // written as constants.
    std::vector<int> before;
    for (int i = 0; i < 6; ++i)
        before.push_back(grid.horizontalHeader()->sectionSize(i));

    test::ScopedScriptedMessages messages;
    FlexGrid_ColumnResize(&grid, Widths(5, 0.2));
    ListView_ColumnResize(&list, Widths(2, 0.5));
    // The entries are indexed below, so a missing message must stop the test.
    ASSERT_EQ(messages->asked.size(), 2u);
    EXPECT_EQ(messages->asked[0].title, "FlexGrid_ColumnResize");
    EXPECT_EQ(messages->asked[0].text,
        "ERROR: ILLEGAL CALL TO FlexGrid_ColumnResize.  ParamArray "
        "size does not match the # of columns.");
    EXPECT_EQ(messages->asked[0].icon, MsgIcon::Critical);
    EXPECT_EQ(messages->asked[0].owner, &grid);
    EXPECT_EQ(messages->asked[1].title, "ListView_ColumnResize");
    EXPECT_EQ(messages->asked[1].text,
        "ERROR: ILLEGAL CALL TO ListView_ColumnResize.  ParamArray "
        "size does not match the # of ColumnHeaders.");
    EXPECT_EQ(messages->asked[1].icon, MsgIcon::Critical);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(grid.horizontalHeader()->sectionSize(i), before[i]);
}

TEST(ColumnResizeTest, SetsTheHeaderInPixels)
{
    QTableView grid;
    grid.setModel(MakeModel(&grid, 2, 4));
    grid.resize(640, 200);
    QHeaderView* header = grid.horizontalHeader();
    // Gives the last column a known width, which the -1 below has to preserve.
    header->resizeSection(3, 55);
    const double tpp = TwipsPerPixel(&grid);
    // The twips left for fractions: the control's width less the allowance, rounded, less the one
    // absolute width. The 0 and -1 columns take nothing from it.
    const double available = std::nearbyint(640 * tpp - GetScrollBarAllowance()) - 1500;

    test::ScopedScriptedMessages messages;
    FlexGrid_ColumnResize(&grid, {1500, 0.5, 0, -1});
    EXPECT_TRUE(messages->asked.empty());
    EXPECT_EQ(header->sectionSize(0), std::lround(1500 / tpp));
    // Rounding happens twice, first to whole twips and then to whole pixels; skipping the first
    // step could shift the result by a pixel.
    EXPECT_EQ(header->sectionSize(1), std::lround(std::nearbyint(available * 0.5) / tpp));
    EXPECT_TRUE(header->isSectionHidden(2));
    EXPECT_EQ(header->sectionSize(3), 55);

    // A width above 0 has to bring back the column hidden by the earlier 0, since Qt reports a
    // size of 0 for a hidden section.
    FlexGrid_ColumnResize(&grid, {1500, 0.5, 300, -1});
    EXPECT_FALSE(header->isSectionHidden(2));
    EXPECT_EQ(header->sectionSize(2), std::lround(300 / tpp));
}

TEST(CountCheckedItemsTest, CountsOnlyWhileItemsShowCheckBoxes)
{
    QTreeView list;
    auto* model = MakeModel(&list, 4, 1);
    list.setModel(model);
    EXPECT_EQ(CountCheckedItems(&list), 0);
    // Rows 1 and 3 are checked, rows 0 and 2 are not, hence the 2 below.
    for (int r = 0; r < 4; ++r) {
        model->item(r)->setCheckable(true);
        model->item(r)->setCheckState(r % 2 ? Qt::Checked : Qt::Unchecked);
    }
    EXPECT_EQ(CountCheckedItems(&list), 2);
    for (int r = 0; r < 4; ++r)
        model->item(r)->setCheckable(false); // the states stay, the boxes go
    EXPECT_EQ(CountCheckedItems(&list), 0);
    EXPECT_EQ(CountCheckedItems(nullptr), 0);
}

TEST(GetSelectedOptionIndexTest, TheLastCheckedOrMinusOne)
{
    // Declared before the buttons so that it is destroyed after them; a parent destroyed first
    // would try to delete children living on the stack.
    QWidget group;
    QRadioButton a(&group), b(&group), c(&group);
    EXPECT_EQ(GetSelectedOptionIndex({&a, &b, &c}), -1);
    b.setChecked(true);
    EXPECT_EQ(GetSelectedOptionIndex({&a, &b, &c}), 1);
    // Radio buttons under one parent exclude each other, so check boxes are used to have two
    // options checked at once, at 0 and 2; the higher index wins.
    QCheckBox x, y, z;
    x.setChecked(true);
    z.setChecked(true);
    EXPECT_EQ(GetSelectedOptionIndex({&x, &y, &z}), 2);
}

} // namespace
} // namespace parvane
