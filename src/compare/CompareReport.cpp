/*
 * Turns comparison rows into one HTML table and works out the column layout it is drawn with.
 * BuildCompareReport computes the width and alignment of the four columns once, then passes them
 * with the cell contents to AppendRow for the header and each row, so the columns agree
 * throughout. AppendRow inserts contents as they are, so escaping is left to the cell makers,
 * TextCell and ImageElement.
 */
#include "compare/CompareReport.h"

#include "common/AppPaths.h"
#include "common/Html.h"

#include <cmath>

namespace parvane {

namespace {

constexpr const char* kReportTitle = "Directory Comparison";
// The grid's alignment codes: centred pictures, left-aligned texts at the top of the cell.
constexpr int kAlignCenterCenter = 4;
constexpr int kAlignLeftTop = 0;

// Rounded half to even, as the grid's own figures are.
long RoundHalfEven(double value)
{
    // lrint follows the current rounding mode, by default to nearest with ties to even: 2.5 gives
    // 2 and 3.5 gives 4.
    return std::lrint(value);
}

struct ColumnCell {
    std::string width; // "{percent}%"
    std::string align;
};

std::array<ColumnCell, 4> ColumnCells(const CompareReportLayout& layout)
{
    std::array<ColumnCell, 4> cells;
    for (size_t j = 0; j < cells.size(); ++j) {
        // A grid width of 0 yields 0% rather than a division by zero. Otherwise a column of 3838
        // in 9000 is 42.64, written as 43%.
        const double share
            = layout.gridWidth > 0 ? layout.columnWidths[j] / layout.gridWidth * 100 : 0;
        cells[j].width = std::to_string(RoundHalfEven(share)) + "%";
        cells[j].align = HtmlAlign(j % 2 == 0 ? kAlignCenterCenter : kAlignLeftTop);
    }
    return cells;
}

std::string ImageElement(const CompareReportLayout& layout, IconKey key)
{
    // The path becomes a URL first and is escaped for the attribute second; the other way round,
    // the URL would be built from HTML entities.
    const std::string path = layout.imagesFolder + "/ico" + IconKeyText(key) + ".gif";
    return "<img src=\"" + EscapeHtml(FileUrl(path)) + "\" border=\"0\">";
}

void AppendRow(std::string& out, const std::array<ColumnCell, 4>& cells, const char* background,
    const std::array<std::string, 4>& contents)
{
    out += "<tr>";
    for (size_t j = 0; j < cells.size(); ++j) {
        out += HtmlTdTag(cells[j].width, background, cells[j].align, true);
        out += contents[j];
        out += "</td>";
    }
    out += "</tr>";
}

std::string TextCell(std::string_view text)
{
    // The space is added after escaping, or its ampersand would be escaped too. It also gives the
    // cell of an empty text some content.
    return EscapeHtml(text) + "&nbsp;";
}

} // namespace

std::string CompareOptionsLine(const CompareOptions& options)
{
    std::string line;
    const auto add = [&](const std::string& part) {
        line += line.empty() ? "Options in force: " : "; ";
        line += part;
    };
    if (options.compareContents)
        add("Compare file contents");
    if (options.timeToleranceSeconds > 0)
        add("Time tolerance: " + std::to_string(options.timeToleranceSeconds)
            + (options.timeToleranceSeconds == 1 ? " second" : " seconds"));
    if (options.ignoreHourShift)
        add("Ignore one-hour shifts");
    return line;
}

std::string BuildCompareReport(const std::vector<ComparisonRow>& rows,
    const CompareReportLayout& layout, std::string_view optionsLine)
{
    const std::array<ColumnCell, 4> cells = ColumnCells(layout);
    std::string content;
    if (!optionsLine.empty())
        content += "<p>" + EscapeHtml(optionsLine) + "</p>";
    content += HtmlReportTableTag();
    content.reserve(content.size() + 400 * (rows.size() + 2));

    AppendRow(content, cells, "silver",
        {TextCell("Folder / Filename"), TextCell("Folder / Filename"),
            TextCell("Comparison Result"), TextCell("Comparison Result")});
    if (rows.empty()) {
        // The grid keeps one empty data row when there are no results.
        AppendRow(content, cells, "white", {"&nbsp;", "&nbsp;", "&nbsp;", "&nbsp;"});
    }
    for (const ComparisonRow& row : rows) {
        AppendRow(content, cells, "white",
            {ImageElement(layout, row.kindIcon), TextCell(row.displayName),
                ImageElement(layout, row.resultIcon), TextCell(row.resultText())});
    }
    return BuildReportDocument(kReportTitle, content);
}

CompareReportLayout DefaultCompareReportLayout(double gridWidthTwips)
{
    // The grid's column rule (500, 0.5, 500, 0.3, 0.1, 0.1) with a common scroll-bar allowance:
    // a 16-pixel bar at 96 dpi is 240 twips, plus 85.
    constexpr double kScrollBarAllowance = 325;
    // The 1000 is the two fixed picture columns of 500. For 9000 twips 7675 remain, so the text
    // columns get 3838 (3837.5 to even) and 2302. A grid of 1325 twips or less leaves them no
    // positive width.
    const double available = std::nearbyint(gridWidthTwips - kScrollBarAllowance - 1000);
    CompareReportLayout layout;
    layout.columnWidths
        = {500, std::nearbyint(0.5 * available), 500, std::nearbyint(0.3 * available)};
    layout.gridWidth = gridWidthTwips;
    layout.imagesFolder = DataFolder().toStdString() + "/images";
    return layout;
}

} // namespace parvane
