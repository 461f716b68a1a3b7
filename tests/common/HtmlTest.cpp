/*
 * Pins the exact strings that the HTML and file URL builders return. Each test calls a builder
 * directly with small inputs and compares whole strings, so a changed attribute order or a missing
 * blank fails too. The tests share no state and can run in any order.
 */
#include "common/Html.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace parvane {
namespace {

TEST(HtmlTest, HeadDeclaresUtf8AndEscapesTheTitle)
{
    EXPECT_EQ(HtmlHead(""), "<head><meta charset=\"utf-8\"></head>");
    EXPECT_EQ(HtmlHead("Compare"), "<head><meta charset=\"utf-8\"><title>Compare</title></head>");
    EXPECT_EQ(HtmlHead("R&D <\"x\">"),
        "<head><meta charset=\"utf-8\"><title>R&amp;D &lt;&quot;x&quot;&gt;</title></head>");
}

TEST(HtmlTest, TagsWriteOnlyTheAttributesGiven)
{
    EXPECT_EQ(HtmlTdTag("", "", "", false), "<td>");
    EXPECT_EQ(HtmlTdTag("", "", "", true), "<td nowrap=\"nowrap\">");
    // An empty string leaves an attribute out, while "0" is a value like any other and is written.
    EXPECT_EQ(HtmlTdTag("0", "silver", "center", true),
        "<td width=\"0\" bgcolor=\"silver\" align=\"center\" nowrap=\"nowrap\">");
    EXPECT_EQ(HtmlTdTag("", "", "right", false), "<td align=\"right\">");
    EXPECT_EQ(HtmlReportTableTag(),
        "<table width=\"100%\" border=\"1\" bordercolor=\"black\" "
        "cellpadding=\"2\" cellspacing=\"0\">");
    EXPECT_EQ(HtmlTableTag("", "0", "", "", "0"), "<table border=\"0\" cellspacing=\"0\">");
    EXPECT_EQ(HtmlTableTag("", "", "", "", ""), "<table>");

    const char* aligns[] = {"left", "left", "left", "center", "center", "center", "right", "right",
        "right", "" /* 9: general */};
    // Codes 0 to 8 run in threes, so code / 3 picks the side: 5 gives center. Code 9 and the
    // negative code below give an empty string.
    for (int code = 0; code < 10; ++code)
        EXPECT_EQ(HtmlAlign(code), aligns[code]) << code;
    EXPECT_EQ(HtmlAlign(-1), "");
}

TEST(HtmlTest, ListViewTable)
{
    ListViewDescription list;
    list.outerWidth = 1000;
    // Widths become whole percentages of outerWidth, with halves going to the even number: 125 of
    // 1000 is 12.5 and gives 12, 135 is 13.5 and gives 14.
    list.columns = {{"Name", 125}, {"Size & Type", 135}, {"Note", 740}};
    const std::string header = HtmlReportTableTag()
        + "<tr><td width=\"12%\" bgcolor=\"silver\" nowrap=\"nowrap\">Name</td>"
          "<td width=\"14%\" bgcolor=\"silver\" nowrap=\"nowrap\">Size &amp; Type</td>"
          "<td width=\"74%\" bgcolor=\"silver\" nowrap=\"nowrap\">Note</td></tr>";
    EXPECT_EQ(HtmlListViewTable(list), header) << "no items: the header row only";

    // Cells after the first get a non-breaking space appended, so an empty one still has content.
    // The second row has one text for three columns and gets just one cell.
    list.rows = {{"<script>alert(1)</script>.txt", "12", ""}, {"b.txt"}};
    EXPECT_EQ(HtmlListViewTable(list),
        header
            + "<tr><td width=\"12%\" nowrap=\"nowrap\">&lt;script&gt;alert(1)&lt;/script&gt;"
              ".txt</td><td width=\"14%\" nowrap=\"nowrap\">12&nbsp;</td>"
              "<td width=\"74%\" nowrap=\"nowrap\">&nbsp;</td></tr>"
              "<tr><td width=\"12%\" nowrap=\"nowrap\">b.txt</td></tr>");
}

TEST(HtmlTest, ReportDocument)
{
    // The closing table tag is added by BuildReportDocument itself, even after a body that opens
    // no table.
    EXPECT_EQ(BuildReportDocument("Drives", "<p>x</p>"),
        "<html><head><meta charset=\"utf-8\"><title>Drives</title></head><body><p>x</p>"
        "</table></body></html>");
}

TEST(HtmlTest, FileUrlsPercentEncodeEverythingButPlainPathBytes)
{
    EXPECT_EQ(FileUrl("/usr/share/parvane/images/icoFile.gif"),
        "file:///usr/share/parvane/images/icoFile.gif");
    EXPECT_EQ(FileUrl("/data/#1 50%/R\xC3\xA9sum\xC3\xA9 & co?/a~b_c-d.gif"),
        "file:///data/%231%2050%25/R%C3%A9sum%C3%A9%20%26%20co%3F/a~b_c-d.gif");
    EXPECT_EQ(FileUrl(std::string_view("/odd\xFF\n\"<>", 9)), "file:///odd%FF%0A%22%3C%3E");
    EXPECT_EQ(FileUrl("images/x.gif"),
        FileUrl(std::filesystem::current_path().string() + "/images/x.gif"));
}

} // namespace
} // namespace parvane
