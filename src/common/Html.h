#pragma once
// Builders of the HTML reports. A report is one line of text. Texts taken from data or typed by
// the user go through EscapeHtml (common/Escaping.h); markup the program adds is written as is.

#include "common/Escaping.h"

#include <QString>
#include <string>
#include <string_view>
#include <vector>

class QObject;

namespace parvane {

// A local path as a "file:" URL: "file://" and the path with every byte but letters, digits,
// "-", ".", "_", "~" and "/" percent-encoded ("#" is %23, "%" is %25, "é" is %C3%A9), so a
// browser finds the file whatever its name holds. A relative path is taken from the current
// folder.
std::string FileUrl(std::string_view path);

// Grid cell alignment code to "left", "center", "right" or "".
std::string HtmlAlign(int code);

// "<head><meta charset="utf-8"><title>…</title></head>" (no title element for an empty title).
std::string HtmlHead(std::string_view title);

std::string HtmlTableTag(std::string_view width, std::string_view border,
    std::string_view bordercolor, std::string_view cellpadding, std::string_view cellspacing);
// The shared report table: width 100%, border 1, bordercolor black, cellpadding 2, cellspacing 0.
std::string HtmlReportTableTag();

std::string HtmlTdTag(
    std::string_view width, std::string_view bgcolor, std::string_view align, bool nowrap);

// A list view in report view, as plain data, so a Qt view and the command line can feed it.
struct ListViewColumn {
    std::string text;
    double width = 0; // any unit, the same as outerWidth
};
struct ListViewDescription {
    std::vector<ListViewColumn> columns;
    double outerWidth = 0;
    std::vector<std::vector<std::string>> rows; // item text, then the sub-item texts
};

// The report table's opening tag, its header row and one row per item; the table is left open.
std::string HtmlListViewTable(const ListViewDescription& list);

// "<html>" + HtmlHead(title) + "<body>" + content + "</table></body></html>".
std::string BuildReportDocument(std::string_view title, std::string_view content);

// The print flow of a printable window: writes the document to GetTempFolder() + fileName,
// replacing an earlier file, and opens it with ShellOpenFile. Returns the path written.
// Throws (FsError) when the file cannot be written; nothing is opened then.
std::string PrintReport(QObject* owner, const std::string& document, const std::string& fileName);

} // namespace parvane
