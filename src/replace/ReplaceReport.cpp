/*
 * Builds the HTML text of a find and replace report: labelled paragraphs for the run's inputs,
 * then a table made from a list view description. ReplaceResultList makes such a description from
 * plain rows, and the caller puts it in the input's results before calling BuildReplaceReport.
 */
#include "replace/ReplaceReport.h"

namespace parvane {

namespace {

std::string Paragraph(std::string_view label, std::string_view value)
{
    // Only the value is escaped; the label goes in as it stands, so it must already be valid HTML.
    return "<p><b>" + std::string(label) + "</b>: " + EscapeHtml(value) + "</p>";
}

} // namespace

std::string BuildReplaceReport(const ReplaceReportInput& input)
{
    std::string content;
    content += Paragraph("Folder to Search", input.folder);
    content += Paragraph("Search in files with these extensions", input.extensions);
    content += Paragraph("Exclude files/subfolders that begin with", input.exclude);
    content += Paragraph("Phrase to find within the files", input.findPhrase);
    content += Paragraph("Phrase to replace the found text with", input.replacement);
    content += HtmlListViewTable(input.results);
    return BuildReportDocument(input.title, content);
}

ListViewDescription ReplaceResultList(
    const std::string& resultCaption, std::vector<std::vector<std::string>> rows)
{
    constexpr double kNominalWidth = 1000;
    ListViewDescription list;
    list.outerWidth = kNominalWidth;
    list.columns = {{"File", 0.6 * kNominalWidth}, {resultCaption, 0.4 * kNominalWidth}};
    list.rows = std::move(rows);
    return list;
}

} // namespace parvane
