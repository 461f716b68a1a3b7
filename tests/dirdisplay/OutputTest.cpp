// The outputs: the delimiter setting, the two stylesheets over real documents, a stylesheet
// that is missing or broken, JSON, and the files written to the private temporary folder.

#include "DisplayTestTree.h"
#include "TestEnvironment.h"
#include "common/Shell.h"
#include "dirdisplay/DirDisplayRequest.h"
#include "dirdisplay/DirectoryDocument.h"
#include "dirdisplay/DisplayOutput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <libxml/HTMLparser.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace parvane::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The bytes are read in binary mode, without any translation of line ends. A file that cannot be
// opened reads as an empty string, so comparing with "" holds for an absent file as well as for an
// empty one.
std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets its own DisplayTree, built before SetUp and destroyed after TearDown, so files
// added by one test do not show up in the counts and listings of the next.
class Output : public ::testing::Test {
protected:
    void SetUp() override { UseKnownDateForms(); }
    // TearDown also runs when an ASSERT has ended a test early. Clearing the variable here
    // therefore keeps a data folder chosen by one test, which is gone by then, from reaching the
    // tests after it.
    void TearDown() override { ::unsetenv("PARVANE_DATA_DIR"); }
    DisplayTree tree;
};

// A stored value is either the separator itself or a character code written after "CHR-". A value
// without that exact prefix is used as it stands, even when it is empty or several characters
// long.
TEST(TextDelimiter, StoredValuesAndTheirSeparators)
{
    // The rows sit on both sides of the limits. "CHR-044" is still 44 because leading zeros are
    // decimal digits, while a sign, a space, a hexadecimal form or trailing text makes the code
    // invalid. "CHR-256" is the first number past the range.
    const struct {
        const char* stored;
        const char* separator;
    } cases[] = {
        {"CHR-9", "\t"},
        {"CHR-44", ","},
        {"CHR-124", "|"},
        {", ", ", "},
        {"", ""},
        {"chr-9", "chr-9"}, // only the upper-case prefix is a code
        {"CHR-128", "\xe2\x82\xac"}, // the euro sign of Windows-1252
        {"CHR-044", ","},
        // Only a whole decimal number 0 to 255 is a code; anything else is a tab.
        {"CHR-44.6", "\t"},
        {"CHR-0x2C", "\t"},
        {"CHR- 44", "\t"},
        {"CHR-+44", "\t"},
        {"CHR-", "\t"},
        {"CHR-x", "\t"},
        {"CHR-256", "\t"},
        {"CHR--1", "\t"},
        {"CHR-9;", "\t"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeTextDelimiter(c.stored), c.separator) << c.stored;

    // A separator equal to the placeholder must leave the text as it was: what has just been put
    // in may not be searched and replaced again.
    EXPECT_EQ(FinishText("aDELIM-TBDbDELIM-TBD", "DELIM-TBD"), "aDELIM-TBDbDELIM-TBD");
    // With an empty separator two adjacent placeholders vanish completely, leaving an empty
    // string.
    EXPECT_EQ(FinishText("DELIM-TBDDELIM-TBD", ""), "");
    // The placeholder has nine characters and this separator twenty, so the text grows at each of
    // the two replacements. Text after the first one must still land in the right place.
    EXPECT_EQ(FinishText("a;DELIM-TBDb DELIM-TBD", " <longer than nine> "),
        "a; <longer than nine> b  <longer than nine> ");
}

// TextField has two ways to keep a value inside its field. A value holding the separator or a
// double quote is put in quotes with its own quotes doubled; control characters and bytes that are
// not UTF-8 are replaced.
TEST(TextFields, ANameNeverEndsALineOrAddsAField)
{
    // These three bytes are U+FFFD, the Unicode replacement character, in UTF-8.
    const std::string r = "\xEF\xBF\xBD";
    // The same name is quoted or not depending on the separator: "a,b.txt" needs quotes with a
    // comma and none with a tab. A tab in a name is replaced, not quoted, even where the tab is
    // the separator. An empty separator, which every string contains, must not cause quoting.
    const struct {
        std::string value, separator, field;
    } cases[] = {
        {"plain.txt", ",", "plain.txt"},
        {"a,b.txt", ",", "\"a,b.txt\""},
        {"a,b.txt", "\t", "a,b.txt"},
        {"say \"hi\"", "\t", "\"say \"\"hi\"\"\""},
        {"tab\there", "\t", "tab" + r + "here"},
        {"new\nline\r", ",", "new" + r + "line" + r},
        {"bad\xff", ",", "bad" + r},
        {"a :: b", " :: ", "\"a :: b\""},
        {"anything", "", "anything"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextField(c.value, c.separator), c.field) << c.value;

    // Protected values come back whole, "DELIM-TBD" and the marks included.
    for (const std::string value : {"xDELIM-TBDy", "DDD",
             "\xEE\x80\x80\xEE\x80\x81"
             "D",
             "xDELIM-TB"}) {
        // The line is built as the text output builds one: protected values around a real
        // placeholder. "xDELIM-TB" shows the need for protection. Unprotected, its end and the
        // first D of the placeholder would make a match one character in, and "ELIM-TBD" would be
        // left over. The value with the two marks is written as two literals because a D straight
        // after \x81 would be read as another hexadecimal digit.
        const std::string line
            = ProtectFromPlaceholder(value) + "DELIM-TBD" + ProtectFromPlaceholder(value);
        // The placeholder starts with D, so a protected value without any D can neither hold a
        // placeholder nor begin one that the following text completes.
        EXPECT_EQ(ProtectFromPlaceholder(value).find('D'), std::string::npos);
        EXPECT_EQ(FinishText(line, ";"), value + ";" + value) << value;
    }
}

// The whole output is compared, which fixes the headings, the order of the lines and the empty
// fields together. The folder property "Path" appears under the heading "Full Name".
TEST_F(Output, TextHasTheWindowsHeadingsAndEachFolderBeforeItsFilesAndSubfolders)
{
    DirectoryDisplayOptions options
        = OptionsFor(tree.root + "/sub", {"Path", "Size"}, {"Name", "Size"}, 0);
    const DisplayOutput output = ProduceDirectoryDisplay(options, DisplayFormat::Text, 0, ";");
    ASSERT_FALSE(output.xslFailure);
    const std::string sub = tree.root + "/sub";
    // Folder columns come first, then file columns, and each line fills only its own half. The
    // folder gives "sub;4;;" with 4 as its size, its file gives ";;b.md;4", and the empty
    // subfolder follows with size 0. All lines keep three separators.
    EXPECT_EQ(output.bytes,
        "Full Name;Size;Name;Size\n" + sub + ";4;;\n;;b.md;4\n" + sub + "/deep;0;;\n");

    // Without folders both their lines and their columns go, so a file line starts directly with
    // the name and has no empty fields in front.
    options.includeFolders = false;
    EXPECT_EQ(ProduceDirectoryDisplay(options, DisplayFormat::Text, 0, "\t").bytes,
        "Name\tSize\nb.md\t4\n");
}

// The fields of one line, read as spreadsheets read separated values.
std::vector<std::string> SplitFields(std::string_view line, std::string_view separator)
{
    // One field exists from the start, so an empty line counts as a single empty field, and a line
    // with n separators outside quotes gives n + 1 fields.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (quoted) {
            // Inside quotes the separator is ordinary text. Two quotes in a row stand for one and
            // are consumed together, and a single quote closes the quoted part. For example "say
            // ""hi""" in its outer quotes reads back as say "hi".
            if (line[i] != '"')
                fields.back() += line[i];
            else if (i + 1 < line.size() && line[i + 1] == '"')
                fields.back() += line[++i];
            else
                quoted = false;
        } else if (line[i] == '"' && fields.back().empty()) {
            // A quote opens a quoted part only while the field is still empty. Later in a field it
            // is a plain character, as in a"b.
            quoted = true;
        } else if (line.substr(i).starts_with(separator)) {
            // The separator may be longer than one character. The loop itself steps over one, so
            // the index is moved by the size less one: 8 for "DELIM-TBD". The separator must not
            // be empty, as an empty one would match at every character.
            fields.emplace_back();
            i += separator.size() - 1;
        } else {
            fields.back() += line[i];
        }
    }
    return fields;
}

// This is the round trip for awkward names: files are created with them, the text output is made,
// and SplitFields must find the same number of fields in every line.
TEST_F(Output, EveryLineKeepsItsFieldsWhateverANameHolds)
{
    // Each name attacks the line format in its own way: separators, quotes, a line break, the
    // placeholder within a name and as a whole name, a byte that is not UTF-8, and one of the
    // marks used for protection.
    const std::vector<std::string> names = {"a,b.txt", "say \"hi\".txt", "tab\tname", "line\nbreak",
        "xDELIM-TBDy", "DELIM-TBD", "bad\xff", "\xee\x80\x81pua"};
    for (const std::string& name : names)
        tree.dir.MakeFile("sub/deep/" + name, "x");
    const std::string r = "\xEF\xBF\xBD";
    const DirectoryDisplayOptions options
        = OptionsFor(tree.root + "/sub/deep", {"Name"}, {"Name", "Size"});
    // The placeholder itself serves as the third separator, so names that contain it must then be
    // quoted like names containing any other separator.
    for (const std::string separator : {"\t", ",", "DELIM-TBD"}) {
        const DisplayOutput output
            = ProduceDirectoryDisplay(options, DisplayFormat::Text, 0, separator);
        std::vector<std::vector<std::string>> lines;
        std::string_view rest(output.bytes);
        while (!rest.empty()) {
            // The output must end in a newline after its last line too. Each turn then removes a
            // line with its newline, and the loop ends when nothing is left.
            const size_t end = rest.find('\n');
            lines.push_back(SplitFields(rest.substr(0, end), separator));
            rest.remove_prefix(end + 1);
        }
        // The two extra lines are the headings and the folder itself. A line break let through
        // from a name would raise the count.
        ASSERT_EQ(lines.size(), 2 + names.size()) << output.bytes;
        std::set<std::string> shown;
        for (const auto& fields : lines) {
            EXPECT_EQ(fields.size(), 3u) << separator << ": " << output.bytes;
            // Each file holds the single byte "x", so a file line ends in size 1, and its name is
            // the second field, after the folder's name. The heading line ends in "Size" and the
            // folder line in an empty field; both add only an empty string to the set.
            shown.insert(fields.back() == "1" ? fields[1] : "");
        }
        // These names hold only valid UTF-8 without control characters, so quoting alone carries
        // them and they come back unchanged. The three checked afterwards come back with the
        // replacement character.
        for (const std::string expected :
            {"a,b.txt", "say \"hi\".txt", "xDELIM-TBDy", "DELIM-TBD", "\xee\x80\x81pua"})
            EXPECT_TRUE(shown.contains(expected)) << expected << " in " << output.bytes;
        EXPECT_TRUE(shown.contains("tab" + r + "name"));
        EXPECT_TRUE(shown.contains("line" + r + "break"));
        EXPECT_TRUE(shown.contains("bad" + r));
    }
    std::filesystem::remove(tree.dir("sub/deep/bad\xff")); // TestDir removes UTF-8 names only
}

// File names are the untrusted part of the page: one looks like a script tag, the other holds an
// invalid byte and an escape character. Both must end up as harmless text in a table cell.
TEST_F(Output, HtmlIsOnePageWithATableOfTheChosenProperties)
{
    tree.dir.MakeFile("sub/<script>alert(1).txt", "x");
    tree.dir.MakeFile("sub/bad\xff\x1b[31m", "x");
    const DisplayOutput output = ProduceDirectoryDisplay(
        OptionsFor(tree.root, {"Path", "Size"}, {"Name", "Size", "DateLastModified"}, 0),
        DisplayFormat::Html, 0, "\t");
    ASSERT_FALSE(output.xslFailure);
    const std::string& page = output.bytes;
    EXPECT_TRUE(
        page.starts_with("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta "
                         "http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"))
        << page.substr(0, 200);
    EXPECT_EQ(page.find("charset"), page.rfind("charset")); // declared once
    EXPECT_THAT(page, HasSubstr("<th scope=\"col\">Date Last Modified</th>"));
    EXPECT_THAT(page, HasSubstr("<th scope=\"col\" class=\"n\">Size</th>"));
    EXPECT_THAT(page, HasSubstr("<td class=\"n\">5</td>")); // sizes on the right
    EXPECT_THAT(page, HasSubstr("<td>&lt;script&gt;alert(1).txt</td>"));
    EXPECT_THAT(page, Not(HasSubstr("<script>")));
    // The four folders are the root, empty, sub and sub/deep, so the root counts as well. The
    // seven files are the five of the tree and the two added above.
    EXPECT_THAT(page, HasSubstr("4 folders, 7 files"));
    // The invalid byte and the escape character are each replaced by one U+FFFD. The printable
    // rest, "[31m", stays.
    EXPECT_THAT(page, HasSubstr("<td>bad\xEF\xBF\xBD\xEF\xBF\xBD[31m</td>"));
    std::filesystem::remove(tree.dir("sub/bad\xff\x1b[31m"));

    // The flags silence messages about markup the parser does not know and forbid network access.
    // The document it returns belongs to the caller, hence the xmlFreeDoc at the end.
    htmlDocPtr parsed = htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, "UTF-8",
        HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    ASSERT_NE(parsed, nullptr);
    xmlFreeDoc(parsed);
}

// The number passed after the format selects the XML style, 1 for attributes and 0 for elements.
// It shapes only the XML output; the text output below is asked for with 0 and still has its
// fields.
TEST_F(Output, StylesheetsAlwaysGetAttributesAndXmlFollowsItsSetting)
{
    DirectoryDisplayOptions options = OptionsFor(tree.root + "/sub/deep", {"Path"}, {}, 0);
    // With files left out, the path is the only column. The line therefore ends directly after it,
    // which the newline in the expected text relies on.
    options.includeFiles = false;
    // The text stylesheet reads attributes only: a document of elements would give no fields.
    EXPECT_THAT(ProduceDirectoryDisplay(options, DisplayFormat::Text, 0, "\t").bytes,
        HasSubstr(tree.root + "/sub/deep\n"));
    EXPECT_THAT(ProduceDirectoryDisplay(options, DisplayFormat::Xml, 1, "\t").bytes,
        HasSubstr("style=\"attribute\""));
    EXPECT_THAT(ProduceDirectoryDisplay(options, DisplayFormat::Xml, 0, "\t").bytes,
        HasSubstr("style=\"element\""));
}

TEST_F(Output, AMissingStylesheetIsReportedAndGivesAnEmptyFile)
{
    TestDir data; // no xml folder in it
    ::setenv("PARVANE_DATA_DIR", data.path().c_str(), 1);
    const DirectoryDisplayOptions options = OptionsFor(tree.root, {"Path"}, {"Name"});
    const DisplayOutput output = WriteDirectoryDisplay(options, DisplayFormat::Text, 0, "\t");
    // The assertion must be fatal, because the failure is dereferenced below.
    ASSERT_TRUE(output.xslFailure);
    const std::string stylesheet = data.path() + "/xml/dir_display_text.xsl";
    // Error 2 is ENOENT, and the system's text for it ends the description. The XML code and
    // reason stay 0 and empty because no stylesheet was ever parsed.
    EXPECT_EQ(XslFailureText(*output.xslFailure),
        "There was an error in XmlApplyXsl:\r\nError: 2\r\nDescription: cannot open file "
            + stylesheet
            + ": No such file or directory\r\nXML Error Code: 0\r\nXML Error Reason: \r\n");
    // A failed stylesheet does not change the outcome: it is still Done, and the path names a file
    // that was written, only empty. A caller learns of the failure from xslFailure alone.
    EXPECT_EQ(output.outcome, DisplayOutcome::Done);
    EXPECT_EQ(output.path, GetTempFolder() + "dir_display.txt");
    EXPECT_EQ(ReadWhole(output.path), "");

    // XML needs no stylesheet.
    const DisplayOutput xml = WriteDirectoryDisplay(options, DisplayFormat::Xml, 0, "\t");
    EXPECT_FALSE(xml.xslFailure);
    EXPECT_THAT(ReadWhole(xml.path), HasSubstr("<directory_display"));
}

// A stylesheet counts as shipped only if its text matches that of its own format. Any other text
// has to be run as a real transformation, which the second half shows with a stylesheet of its
// own.
TEST_F(Output, OnlyTheShippedStylesheetsAreWrittenFromTheWalk)
{
    TestDir data;
    for (const DisplayFormat format : {DisplayFormat::Text, DisplayFormat::Html}) {
        // The shipped texts are read before PARVANE_DATA_DIR is set further down. The order
        // matters, as that variable decides which folder the stylesheets come from.
        const std::string shipped = ReadWhole(StylesheetPath(format));
        EXPECT_TRUE(IsShippedStylesheet(format, shipped));
        // One added space is enough to make it an edited stylesheet.
        EXPECT_FALSE(IsShippedStylesheet(format, shipped + " "));
        EXPECT_FALSE(IsShippedStylesheet(
            format == DisplayFormat::Text ? DisplayFormat::Html : DisplayFormat::Text, shipped));
    }
    // An edited stylesheet is what makes the output.
    data.MakeFile("xml/dir_display_text.xsl",
        R"xsl(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
             <xsl:output method="text"/><xsl:param name="file-headings"/>
             <xsl:template match="/">[<xsl:value-of select="$file-headings"/>]DELIM-TBD<xsl:value-of
               select="count(//file)"/></xsl:template></xsl:stylesheet>)xsl");
    ::setenv("PARVANE_DATA_DIR", data.path().c_str(), 1);
    // The headings arrive as "Name|Size|", a bar after each, and the stylesheet puts them in
    // brackets. Its literal placeholder becomes the separator " | ", and the count is 5: four
    // files in the root and one in sub. The bars inside the parameter are not touched.
    EXPECT_EQ(ProduceDirectoryDisplay(
                  OptionsFor(tree.root, {}, {"Name", "Size"}), DisplayFormat::Text, 0, " | ")
                  .bytes,
        "[Name|Size|] | 5");
}

TEST_F(Output, ABrokenStylesheetGivesTheLibrarysReason)
{
    TestDir stylesheet;
    const std::string path = stylesheet.MakeFile("broken.xsl", "<xsl:stylesheet version=\"1.0\"");
    // The document is moved into XmlApplyXsl, so it cannot be used twice. A new one is built for
    // the second stylesheet below.
    DirectoryDocumentResult built = BuildDirectoryDocument(OptionsFor(tree.root, {"Path"}, {}));
    const XslResult result = XmlApplyXsl(std::move(built.document), path);
    ASSERT_TRUE(result.failure);
    // The exact number and words come from the library, so only their presence is checked.
    EXPECT_NE(result.failure->number, 0);
    EXPECT_FALSE(result.failure->description.empty());
    EXPECT_EQ(result.failure->xmlErrorCode, 0);
    EXPECT_TRUE(result.text.empty());

    // This stylesheet is well formed, and the extension prefix makes exsl:document an instruction
    // to run, not an element to copy. The target lies in the test's own folder, where a written
    // file would be found.
    const std::string writer = stylesheet.MakeFile("writer.xsl",
        R"(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
             xmlns:exsl="http://exslt.org/common" extension-element-prefixes="exsl">
           <xsl:template match="/"><exsl:document href=")"
            + stylesheet.path() + R"(/planted.txt">x</exsl:document></xsl:template>
           </xsl:stylesheet>)");
    built = BuildDirectoryDocument(OptionsFor(tree.root, {"Path"}, {}));
    // The forbidden write fails the whole transformation; it is not skipped with the rest carried
    // out.
    EXPECT_TRUE(XmlApplyXsl(std::move(built.document), writer).failure);
    EXPECT_FALSE(stylesheet.Exists("planted.txt")); // a stylesheet may not write files
}

TEST_F(Output, JsonHasAnObjectPerFolderWithFoldersAndFiles)
{
    const DisplayOutput output = ProduceDirectoryDisplay(
        OptionsFor(tree.root, {"Path"}, {"Name", "Size"}), DisplayFormat::Json, 0, "\t");
    QJsonParseError error;
    const QJsonDocument json
        = QJsonDocument::fromJson(QByteArray::fromStdString(output.bytes), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << output.bytes;
    EXPECT_EQ(json["path"].toString().toStdString(), tree.root);
    const QJsonObject root = json["folder"].toObject();
    // QJsonObject gives its keys in sorted order, so this list is alphabetical and says nothing
    // about the order in the output. The key "full_name" comes from the property "Path".
    EXPECT_EQ(root.keys(), (QStringList {"files", "folders", "full_name"}));
    const QJsonArray folders = root["folders"].toArray();
    // Subfolders are listed as empty, then sub. The fatal check protects the indexing that
    // follows.
    ASSERT_EQ(folders.size(), 2);
    EXPECT_EQ(folders[0]["full_name"].toString().toStdString(), tree.root + "/empty");
    EXPECT_TRUE(folders[0]["files"].toArray().isEmpty());
    EXPECT_EQ(
        folders[1]["folders"][0]["full_name"].toString().toStdString(), tree.root + "/sub/deep");
    const QJsonArray files = root["files"].toArray();
    ASSERT_EQ(files.size(), 4);
    // Sizes are written as JSON strings, so 5 is expected as "5". A number would not compare
    // equal.
    EXPECT_EQ(files[1].toObject(), (QJsonObject {{"name", "a.txt"}, {"size", "5"}}));
}

TEST_F(Output, EachFormatHasItsFileAndADisplayReplacesTheLastOne)
{
    DirectoryDisplayOptions options = OptionsFor(tree.root, {"Path"}, {"Name"});
    // The folder comes with its closing slash, so file names are appended directly.
    const std::string temp = GetTempFolder();
    EXPECT_EQ(WriteDirectoryDisplay(options, DisplayFormat::Html, 0, "\t").path,
        temp + "dir_display.html");
    EXPECT_EQ(
        WriteDirectoryDisplay(options, DisplayFormat::Xml, 0, "\t").path, temp + "dir_display.xml");
    // Only the XML is written again after the new file appears. The name must then be in the XML
    // and absent from the older HTML, which shows that the formats do not share a file.
    tree.dir.MakeFile("zzz-new.txt");
    WriteDirectoryDisplay(options, DisplayFormat::Xml, 0, "\t");
    EXPECT_THAT(ReadWhole(temp + "dir_display.xml"), HasSubstr("zzz-new.txt"));
    EXPECT_THAT(ReadWhole(temp + "dir_display.html"), Not(HasSubstr("zzz-new.txt")));
}

TEST_F(Output, AnOutputWrittenIntoTheTreeIsNotPartOfIt)
{
    // Its temporary file is in the folder while the walk lists it; written again, the earlier
    // output is listed as the file it still is.
    const std::string path = JoinPath(tree.root, "out.txt");
    const DirectoryDisplayOptions options = OptionsFor(tree.root, {"Size"}, {"Name", "Size"});
    // The first run finds no out.txt and must not list its own output. The second finds the one
    // left by the first and lists it once more as an ordinary file.
    for (int run = 0; run < 2; ++run) {
        const DisplayOutput output
            = WriteDirectoryDisplay(options, DisplayFormat::Text, 0, "\t", {}, path);
        ASSERT_EQ(output.outcome, DisplayOutcome::Done);
        const std::string text = ReadWhole(path);
        EXPECT_THAT(text, Not(HasSubstr(".parvane-")));
        // The only folder column is empty on a file line, so the name has a tab on both sides.
        // Searching with the tabs avoids a match inside another name.
        EXPECT_EQ(text.find("\tout.txt\t") != std::string::npos, run == 1) << text;
    }
}

TEST_F(Output, AStoppedRunWritesNothing)
{
    const std::string path = GetTempFolder() + "dir_display.txt";
    // An earlier test may have left this file in the shared temporary folder, which would spoil
    // the last check. The result is ignored because the file need not exist.
    std::remove(path.c_str());
    std::stop_source stop;
    // The stop is requested before the run starts, so the outcome does not depend on timing.
    stop.request_stop();
    RunHooks hooks;
    hooks.stop = stop.get_token();
    for (const DisplayFormat format : {DisplayFormat::Text, DisplayFormat::Xml}) {
        const DisplayOutput output
            = WriteDirectoryDisplay(OptionsFor(tree.root, {"Path"}, {}), format, 0, "\t", hooks);
        // Both kinds of output are covered, one that has a stylesheet and one that has none. A
        // stopped run also returns an empty path, so a caller has no file to open.
        EXPECT_EQ(output.outcome, DisplayOutcome::Stopped);
        EXPECT_TRUE(output.path.empty());
    }
    EXPECT_FALSE(std::ifstream(path).good());
}

} // namespace
} // namespace parvane::test
