/*
 * Builds HTML reports as strings and hands a finished one to the desktop. Small tag builders feed
 * HtmlListViewTable, which turns plain list data into table markup, and BuildReportDocument puts
 * the head before such content and the end tags after it. The two share a contract: the content
 * arrives with its table still open, because the document supplies the closing tag. Titles and
 * cell texts are escaped where they are inserted, while attribute values and report content go in
 * unchanged. PrintReport comes last, taking the complete document, writing it to a file and
 * opening that.
 */
#include "common/Html.h"

#include "common/FileSystem.h"
#include "common/General.h"
#include "common/Shell.h"

#include <cmath>
#include <filesystem>
#include <limits>

namespace parvane {

namespace {

// The value is not escaped, so it must already be fit to stand between double quotes; a quote
// inside it would end the attribute early.
void AppendAttribute(std::string& out, std::string_view name, std::string_view value)
{
    out.append(" ").append(name).append("=\"").append(value).append("\"");
}

// A column's share of the list's outer width in whole per cent, halves to even.
int16_t Percentage(double width, double outerWidth)
{
    // Written as a negated comparison so that a NaN outer width gives 0 too, as zero and negative
    // ones do.
    if (!(outerWidth > 0) || !std::isfinite(width))
        return 0;
    // In the default rounding mode, 1 of 8 is 12.5 and gives 12, while 3 of 8 is 37.5 and gives
    // 38.
    const double percent = std::nearbyint(width / outerWidth * 100.0);
    constexpr double lowest = std::numeric_limits<int16_t>::min();
    constexpr double highest = std::numeric_limits<int16_t>::max();
    // Clamped before the cast, since converting a double outside the target's range is undefined:
    // 1000 of 1 is 100000 per cent and becomes 32767.
    return static_cast<int16_t>(percent < lowest ? lowest : percent > highest ? highest : percent);
}

std::string PercentText(int16_t percent)
{
    return std::to_string(percent) + "%";
}

} // namespace

std::string FileUrl(std::string_view path)
{
    std::string absolute;
    if (!path.starts_with('/')) {
        std::error_code ec;
        absolute = std::filesystem::current_path(ec).string();
        if (!path.empty())
            absolute = JoinPath(absolute, path);
        // The view now points into absolute, which is declared outside this block so that it
        // outlives the loop below. An empty path stands for the current folder itself.
        path = absolute;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    // A byte grows to three characters at most, so the loop never has to reallocate.
    url.reserve(url.size() + path.size() * 3);
    for (const char c : path) {
        // Unsigned, because a negative char would give a negative index into kHex. A space, 0x20,
        // splits into 2 and 0 and becomes %20.
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
            || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain)
            url += c;
        else {
            url += '%';
            url += kHex[byte >> 4];
            url += kHex[byte & 0xF];
        }
    }
    return url;
}

std::string HtmlAlign(int code)
{
    if (code >= 0 && code <= 2)
        return "left";
    if (code >= 3 && code <= 5)
        return "center";
    if (code >= 6 && code <= 8)
        return "right";
    // With an empty result, HtmlTdTag leaves the align attribute out.
    return {};
}

std::string HtmlHead(std::string_view title)
{
    std::string head = "<head><meta charset=\"utf-8\">";
    if (!title.empty())
        head.append("<title>").append(EscapeHtml(title)).append("</title>");
    head += "</head>";
    return head;
}

std::string HtmlTableTag(std::string_view width, std::string_view border,
    std::string_view bordercolor, std::string_view cellpadding, std::string_view cellspacing)
{
    std::string tag = "<table";
    const std::pair<std::string_view, std::string_view> attributes[] = {
        {"width", width},
        {"border", border},
        {"bordercolor", bordercolor},
        {"cellpadding", cellpadding},
        {"cellspacing", cellspacing},
    };
    for (const auto& [name, value] : attributes)
        if (!value.empty())
            AppendAttribute(tag, name, value);
    tag += ">";
    return tag;
}

std::string HtmlReportTableTag()
{
    return HtmlTableTag("100%", "1", "black", "2", "0");
}

std::string HtmlTdTag(
    std::string_view width, std::string_view bgcolor, std::string_view align, bool nowrap)
{
    std::string tag = "<td";
    if (!width.empty())
        AppendAttribute(tag, "width", width);
    if (!bgcolor.empty())
        AppendAttribute(tag, "bgcolor", bgcolor);
    if (!align.empty())
        AppendAttribute(tag, "align", align);
    if (nowrap)
        AppendAttribute(tag, "nowrap", "nowrap");
    tag += ">";
    return tag;
}

std::string HtmlListViewTable(const ListViewDescription& list)
{
    // Owns the width texts that widthOf hands out as views, so it must not change once the rows
    // are being built.
    std::vector<std::string> widths;
    widths.reserve(list.columns.size());
    for (const ListViewColumn& column : list.columns)
        widths.push_back(PercentText(Percentage(column.width, list.outerWidth)));
    // A cell beyond the last column (never made by the program's lists) gets no width.
    const auto widthOf = [&widths](size_t column) -> std::string_view {
        return column < widths.size() ? std::string_view(widths[column]) : std::string_view();
    };

    std::string table = HtmlReportTableTag();
    table += "<tr>";
    for (size_t i = 0; i < list.columns.size(); ++i) {
        table += HtmlTdTag(widths[i], "silver", "", true);
        table += EscapeHtml(list.columns[i].text);
        table += "</td>";
    }
    table += "</tr>";
    for (const std::vector<std::string>& row : list.rows) {
        table += "<tr>";
        // Written even for an empty row, so each table row has at least one cell.
        table += HtmlTdTag(widthOf(0), "", "", true);
        if (!row.empty())
            table += EscapeHtml(row[0]);
        table += "</td>";
        for (size_t n = 1; n < row.size(); ++n) {
            table += HtmlTdTag(widthOf(n), "", "", true);
            table += EscapeHtml(row[n]);
            // The trailing space keeps a cell with an empty text from having no content; the first
            // cell goes without it.
            table += "&nbsp;</td>";
        }
        table += "</tr>";
    }
    return table;
}

std::string BuildReportDocument(std::string_view title, std::string_view content)
{
    std::string document = "<html>";
    document += HtmlHead(title);
    document += "<body>";
    document += content;
    document += "</table></body></html>";
    return document;
}

std::string PrintReport(QObject* owner, const std::string& document, const std::string& fileName)
{
    // No separator is added here, so the folder text has to end with one.
    const std::string path = GetTempFolder() + fileName;
    WriteTextFile(path, true, document);
    ShellOpenFile(owner, path);
    return path;
}

} // namespace parvane
