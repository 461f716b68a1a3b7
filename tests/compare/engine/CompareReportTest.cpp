// The comparison report: the exact document for a known grid, escaping of names and of the
// images folder, the empty grid, and repaired rows.

#include "compare/CompareReport.h"
#include "common/Html.h"
#include "compare/CompareRepair.h"

#include <gtest/gtest.h>

namespace parvane {
namespace {

// Builds comparison rows by hand, turns them into an HTML report and compares the text with an
// expected one put together here. Row and Layout supply the input, while Cells, Image, kTable and
// kHeader spell out the expected markup, so a change to the report's markup has to be repeated in
// them. The widths written in Cells and the folder in Image hold only for the values in Layout, so
// these have to change together.
ComparisonRow Row(std::string name, IconKey kind, IconKey icon, ResultKind result)
{
    ComparisonRow row;
    row.displayName = std::move(name);
    row.kindIcon = kind;
    row.resultIcon = icon;
    row.result = result;
    return row;
}

CompareReportLayout Layout()
{
    CompareReportLayout layout;
    // 2.5 % and 3.5 % round half to even: 2 % and 4 %.
    layout.columnWidths = {250, 4000, 350, 2000};
    // Percentages are shares of this width, not of the columns' own sum of 6600, so 4000 prints as
    // 40%.
    layout.gridWidth = 10000;
    layout.imagesFolder = "/opt/a&b/images";
    return layout;
}

const std::string kTable = "<table width=\"100%\" border=\"1\" bordercolor=\"black\" "
                           "cellpadding=\"2\" cellspacing=\"0\">";

std::string Cells(const char* background, const std::string& c0, const std::string& c1,
    const std::string& c2, const std::string& c3)
{
    auto td = [&](const char* width, const char* align, const std::string& content) {
        return std::string("<td width=\"") + width + "\" bgcolor=\"" + background + "\" align=\""
            + align + "\" nowrap=\"nowrap\">" + content + "</td>";
    };
    return "<tr>" + td("2%", "center", c0) + td("40%", "left", c1) + td("4%", "center", c2)
        + td("20%", "left", c3) + "</tr>";
}

// The folder stands in a file URL, so its ampersand becomes %26 here, while one in a row's name
// becomes an HTML entity.
std::string Image(const char* key)
{
    return std::string("<img src=\"file:///opt/a%26b/images/ico") + key + ".gif\" border=\"0\">";
}

const std::string kHeader = Cells("silver", "Folder / Filename&nbsp;", "Folder / Filename&nbsp;",
    "Comparison Result&nbsp;", "Comparison Result&nbsp;");

TEST(CompareReport, TheWholeDocumentForRowsWithMarkupInTheirNames)
{
    const std::vector<ComparisonRow> rows {
        Row("/<b>&\"x\".txt", IconKey::File, IconKey::ArrowRedR, ResultKind::SourceFileNotInTarget),
        Row("/docs", IconKey::FolderOpen, IconKey::ArrowGreenDbl, ResultKind::Same),
    };
    // The second row's result is Same, which has no text, so its last cell holds only the
    // non-breaking space that ends each text cell.
    const std::string expected = "<html>" + HtmlHead("Directory Comparison") + "<body>" + kTable
        + kHeader
        + Cells("white", Image("File"), "/&lt;b&gt;&amp;&quot;x&quot;.txt&nbsp;",
            Image("ArrowRedR"), "Source file was not found in target folder&nbsp;")
        + Cells("white", Image("FolderOpen"), "/docs&nbsp;", Image("ArrowGreenDbl"), "&nbsp;")
        + "</table></body></html>";
    EXPECT_EQ(BuildCompareReport(rows, Layout()), expected);
}

TEST(CompareReport, AnEmptyGridPrintsTheHeaderAndOneEmptyRow)
{
    // Only the end of the document is compared, from the table tag on; the test above covers what
    // comes before it.
    const std::string report = BuildCompareReport({}, Layout());
    const std::string body = kTable + kHeader
        + Cells("white", "&nbsp;", "&nbsp;", "&nbsp;", "&nbsp;") + "</table></body></html>";
    EXPECT_TRUE(report.ends_with(body)) << report;
}

TEST(CompareReport, ARepairedRowPrintsTheCheckmarkAndFixed)
{
    ComparisonRow row
        = Row("/a.txt", IconKey::File, IconKey::ArrowYellowDbl, ResultKind::SourceNewer);
    // Has to run before the report is built: it changes the row's result icon and adds the suffix,
    // but leaves the kind icon and the original reason.
    MarkRowFixed(row);
    const std::string report = BuildCompareReport({row}, Layout());
    EXPECT_NE(report.find(Cells("white", Image("File"), "/a.txt&nbsp;", Image("Checkmark"),
                  "Source file is newer than target file (FIXED)&nbsp;")),
        std::string::npos)
        << report;
}

TEST(CompareReport, TheOptionsBeyondTheRulesStandAboveTheTable)
{
    CompareOptions options;
    EXPECT_EQ(CompareOptionsLine(options), "");
    // An empty options line must add nothing, not even an empty paragraph, so both calls give the
    // same document.
    EXPECT_EQ(BuildCompareReport({}, Layout(), CompareOptionsLine(options)),
        BuildCompareReport({}, Layout()));
    options.compareContents = true;
    options.timeToleranceSeconds = 2;
    options.ignoreHourShift = true;
    const std::string line = CompareOptionsLine(options);
    EXPECT_EQ(line,
        "Options in force: Compare file contents; Time tolerance: 2 seconds; Ignore one-hour "
        "shifts");
    EXPECT_NE(BuildCompareReport({}, Layout(), line).find("<body><p>" + line + "</p>" + kTable),
        std::string::npos);
    // Starts again from the defaults so that only the tolerance is listed, and 1 checks the
    // singular "second".
    options = {};
    options.timeToleranceSeconds = 1;
    EXPECT_EQ(CompareOptionsLine(options), "Options in force: Time tolerance: 1 second");
}

TEST(CompareReport, TheDefaultLayoutLeavesRoomForTheFixColumns)
{
    const CompareReportLayout layout = DefaultCompareReportLayout(9000);
    const double printed = layout.columnWidths[0] + layout.columnWidths[1] + layout.columnWidths[2]
        + layout.columnWidths[3];
    EXPECT_EQ(layout.columnWidths[0], 500);
    EXPECT_EQ(layout.columnWidths[2], 500);
    EXPECT_GT(layout.columnWidths[1], layout.columnWidths[3]);
    // With a grid of 9000 the four columns must stay below 8100; the icon columns take 1000 of
    // that.
    EXPECT_LT(printed, 0.9 * layout.gridWidth);
    EXPECT_TRUE(layout.imagesFolder.ends_with("/images"));
}

} // namespace
} // namespace parvane
