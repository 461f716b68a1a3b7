#pragma once
// The comparison report: the grid's header row and result rows (columns 0 to 3) as one HTML
// document, with the icons as images of the report icon files.

#include "compare/CompareEngine.h"

#include <array>
#include <string>
#include <vector>

namespace parvane {

struct CompareReportLayout {
    std::array<double, 4> columnWidths {500, 0, 500, 0}; // the first four grid columns, any unit
    double gridWidth = 1; // the grid's width, same unit
    std::string imagesFolder; // folder of ico{Key}.gif, no trailing "/"
};

// The document for dir_compare.htm, titled "Directory Comparison". No rows gives the header row
// and one empty data row.
std::string BuildCompareReport(
    const std::vector<ComparisonRow>& rows, const CompareReportLayout& layout);

// The layout the window starts with (the column rule over a grid of the given width in twips),
// for callers without a window, such as the command line.
CompareReportLayout DefaultCompareReportLayout(double gridWidthTwips = 9000);

} // namespace parvane
