#pragma once
// The comparison report: the grid's header row and result rows (columns 0 to 3) as one HTML
// document, with the icons as images of the report icon files.

#include "compare/CompareEngine.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace parvane {

struct CompareReportLayout {
    std::array<double, 4> columnWidths {500, 0, 500, 0}; // the first four grid columns, any unit
    double gridWidth = 1; // the grid's width, same unit
    std::string imagesFolder; // folder of ico{Key}.gif, no trailing "/"
};

// The document for dir_compare.htm, titled "Directory Comparison". No rows gives the header row
// and one empty data row. A non-empty options line (CompareOptionsLine) stands above the table.
std::string BuildCompareReport(const std::vector<ComparisonRow>& rows,
    const CompareReportLayout& layout, std::string_view optionsLine = {});

// The options beyond the seven rules that a comparison ran with, as one line: "Options in force:
// Compare file contents; Time tolerance: 2 seconds; Ignore one-hour shifts". Empty when none of
// them was on, so a report of the rules alone stays as it always was.
std::string CompareOptionsLine(const CompareOptions& options);

// The layout the window starts with (the column rule over a grid of the given width in twips),
// for callers without a window, such as the command line.
CompareReportLayout DefaultCompareReportLayout(double gridWidthTwips = 9000);

} // namespace parvane
