/*
 * Builds the page as one growing string: an error or an empty change list gives a single
 * paragraph, otherwise AppendSide runs twice per change, old side first. AppendSide walks a side's
 * text once, cutting it at mark edges and line ends so that spans and rows nest properly. Marks
 * are byte offsets into that text and must ascend without overlapping, since one index moves
 * through them.
 */
#include "replace/ChangesPage.h"

#include "common/Html.h"

#include <algorithm>

namespace parvane {

namespace {

// The lines of one side of a change, numbered from `first`, each mark highlighted.
void AppendSide(std::string& page, const std::string& text,
    const std::vector<std::pair<size_t, size_t>>& marks, int64_t first, char sign,
    const char* markColour)
{
    size_t mark = 0;
    int64_t number = first;
    size_t at = 0;
    bool lineOpen = false;
    const auto openLine = [&] {
        page += "<tr><td align=\"right\" style=\"color:gray\">" + std::to_string(number)
            + "</td><td><tt>" + sign + " ";
        lineOpen = true;
    };
    const auto closeLine = [&] {
        page += "</tt></td></tr>";
        lineOpen = false;
        ++number;
    };
    // The text cut where marks begin and end and where lines end.
    while (at < text.size()) {
        if (!lineOpen)
            openLine();
        const bool inMark = mark < marks.size() && marks[mark].first <= at;
        // With "a foo\nb", a mark 2 to 5 and first 7, row 7 gets "a " and a highlighted "foo", row
        // 8 gets "b".
        size_t end = inMark       ? marks[mark].second
            : mark < marks.size() ? marks[mark].first
                                  : text.size();
        const size_t lineEnd = text.find('\n', at);
        end = std::min(end, lineEnd == std::string::npos ? text.size() : lineEnd);
        // Escaped only after cutting, because the marks count unescaped bytes.
        std::string piece = text.substr(at, end - at);
        if (!piece.empty() && piece.back() == '\r')
            piece.pop_back();
        if (inMark)
            page += std::string("<span style=\"background-color:") + markColour + "\">"
                + EscapeHtml(piece) + "</span>";
        else
            page += EscapeHtml(piece);
        at = end;
        // A mark running past a line end stays current, so the next row resumes its highlight; an
        // empty mark is stepped over here, or the loop would never advance.
        if (inMark && at >= marks[mark].second)
            ++mark;
        if (at < text.size() && text[at] == '\n') {
            ++at;
            closeLine();
        }
    }
    // Text without a final newline leaves its last row open.
    if (lineOpen)
        closeLine();
    // An empty replacement of a whole line: say so rather than show nothing.
    if (text.empty())
        page += std::string("<tr><td></td><td><tt>") + sign + " (nothing)</tt></td></tr>";
}

} // namespace

std::string ChangesPage(const FileChanges& changes)
{
    // Tested first, so changes gathered before a read failed are not shown.
    if (!changes.error.empty())
        return "<p>" + EscapeHtml(changes.error) + "</p>";
    if (changes.changes.empty())
        return "<p>Nothing in this file would change.</p>";
    std::string page = "<table cellspacing=\"0\" cellpadding=\"1\">";
    for (const ChangedLines& change : changes.changes) {
        AppendSide(page, change.oldText, change.oldMarks, change.oldFirst, '-', "#f8c8c8");
        AppendSide(page, change.newText, change.newMarks, change.newFirst, '+', "#c8f0c8");
        if (change.cut)
            page += "<tr><td></td><td><i>(the lines go on)</i></td></tr>";
        page += "<tr><td colspan=\"2\"><hr></td></tr>";
    }
    page += "</table>";
    if (changes.more)
        page += "<p><i>More lines change than are shown here.</i></p>";
    return page;
}

} // namespace parvane
