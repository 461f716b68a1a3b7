// The font sample: the presets, the prepared text, the page for chosen fonts and styles, the
// Sample command's checks and writing the page to the temporary folder.

#include "FontFixture.h"
#include "common/Shell.h"
#include "common/Utf8.h"
#include "fonts/FontList.h"
#include "fonts/FontSampleRequest.h"

#include <QString>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace parvane::test {
namespace {

using ::testing::HasSubstr;

// Follows a font sample from its text to the written page. PresetText supplies ready-made texts,
// PrepareSampleText escapes a text for HTML, and BuildFontSamplePage puts it into the page once
// per font. FontSampleRequest holds the user's values, refuses bad ones in Check and writes the
// page in WritePage. Building and writing take RunHooks, through which they can be stopped.
// Characters turns UTF-8 into code points, so the preset tests count and index characters and not
// bytes.
std::u32string Characters(const std::string& utf8)
{
    const QList<uint> codes = FromUtf8(utf8).toUcs4();
    return std::u32string(codes.begin(), codes.end());
}

TEST(PresetText, TheThreeKeysAndNothingForOthers)
{
    EXPECT_EQ(PresetText("QBF"), "The quick brown fox jumps over the lazy dog");
    const std::u32string ascii = Characters(*PresetText("ASC127"));
    // Codes 32 to 127 make 96 characters. The size is asserted so that front and back are not
    // called on an empty string.
    ASSERT_EQ(ascii.size(), 96u);
    EXPECT_EQ(ascii.front(), U' ');
    EXPECT_EQ(ascii.back(), U'\x7f');
    const std::u32string ansi = Characters(*PresetText("ASC255"));
    // Codes 32 to 255 make 224 characters, so a code stands at its value minus 32: 128 is at index
    // 96, right after the ASCII part.
    ASSERT_EQ(ansi.size(), 224u);
    EXPECT_EQ(ansi.substr(0, 96), ascii);
    EXPECT_EQ(ansi[128 - 32], U'\u20ac'); // 128: the euro sign
    EXPECT_EQ(ansi[129 - 32], U'\u0081'); // unassigned: kept as its control
    EXPECT_EQ(ansi[150 - 32], U'\u2013'); // the en dash
    EXPECT_EQ(ansi[159 - 32], U'\u0178');
    EXPECT_EQ(ansi[160 - 32], U'\u00a0');
    EXPECT_EQ(ansi.back(), U'\u00ff');
    // An unknown key gives nullopt and not an empty text, so a caller can tell it from a preset.
    EXPECT_EQ(PresetText("ASC300"), std::nullopt);
    EXPECT_EQ(PresetText(""), std::nullopt);
}

TEST(PrepareSampleText, BlanksLineEndsAndEscaping)
{
    const struct {
        const char* text;
        const char* prepared;
    } cases[] = {
        {"ab cd", "ab&nbsp;cd"}, {"a  b", "a&nbsp;&nbsp;b"}, {"one\r\ntwo", "one<br>two"},
        {"one\rtwo", "one<br>two"}, {"one\ntwo", "one<br>two"},
        {"a\n\rb", "a<br><br>b"}, // LF CR is two line ends
        {"a\r\n\r\nb", "a<br><br>b"}, {"<b>&\"x\"", "&lt;b&gt;&amp;&quot;x&quot;"},
        {"&nbsp;", "&amp;nbsp;"}, // typed markup shows as typed
    };
    // A typed ampersand is escaped, but the one that begins an inserted entity is not, so escaping
    // must not run over markup already put in. CR LF is taken as a pair before a lone CR or LF.
    for (const auto& c : cases)
        EXPECT_EQ(PrepareSampleText(c.text), c.prepared) << c.text;
    // The ASCII preset: its first character, the blank, is the page's first &nbsp;.
    EXPECT_EQ(PrepareSampleText(*PresetText("ASC127")).rfind("&nbsp;!&quot;#$%&amp;", 0), 0u);
}

TEST(BuildFontSamplePage, OneBlockPerFontWithTheStylesInTheirOrder)
{
    SampleStyle bold;
    bold.bold = true;
    EXPECT_EQ(*BuildFontSamplePage({"Arial"}, "ab cd", "12", bold),
        "<html><head><meta charset=\"utf-8\"><title>Font Sample</title></head><body>"
        "<p><span style=\"font-family:Arial;font-size:10pt\">Arial</span><br>"
        "<span style=\"font-family:Arial;font-size:12pt;font-weight:bold;\">ab&nbsp;cd</span></p>"
        "</body></html>");

    const SampleStyle all {true, true, true, true};
    // The font name goes in twice, as the caption and as the family in the style attribute, and is
    // escaped in both places. The size 10.5 is copied as typed.
    const std::string page = *BuildFontSamplePage({"A & B", "DejaVu Sans"}, "x", "10.5", all);
    EXPECT_THAT(page,
        HasSubstr("<p><span style=\"font-family:Arial;font-size:10pt\">A &amp; B</span><br>"
                  "<span style=\"font-family:A &amp; B;font-size:10.5pt;font-weight:bold;"
                  "font-style:italic;text-decoration: underline;text-decoration: "
                  "line-through;\">x</span></p><p>"));
    EXPECT_THAT(page, HasSubstr(">DejaVu Sans</span>"));

    SampleStyle strike;
    strike.strikethru = true;
    EXPECT_THAT(*BuildFontSamplePage({"F"}, "x", "-3", strike),
        HasSubstr("font-size:-3pt;text-decoration: line-through;\">"));
    // No fonts is no failure here: the result is a page with an empty body. Refusing an empty
    // choice is left to Check.
    EXPECT_EQ(*BuildFontSamplePage({}, "x", "12", {}),
        "<html><head><meta charset=\"utf-8\"><title>Font Sample</title></head><body></body>"
        "</html>");
}

TEST(BuildFontSamplePage, ReportsProgressAndStops)
{
    const std::vector<std::string> fonts(1000, "F");
    std::vector<std::string> reports;
    RunHooks hooks;
    hooks.progress = [&reports](std::string_view text) { reports.emplace_back(text); };
    ASSERT_TRUE(BuildFontSamplePage(fonts, "x", "12", {}, hooks));
    EXPECT_EQ(reports.front(), "Building the sample: font 1 of 1000");
    // 1000 fonts give 5 reports, so progress is reported now and then and not for each font.
    EXPECT_EQ(reports.size(), 5u);

    std::stop_source stop;
    stop.request_stop();
    hooks.stop = stop.get_token();
    EXPECT_EQ(BuildFontSamplePage(fonts, "x", "12", {}, hooks), std::nullopt);
}

TEST(FontSampleRequest, StartsWithTheDesignedValuesAndEveryFont)
{
    const FontFixture fixture({"DejaVuSans.ttf", "DejaVuSerif.ttf"});
    const FontSampleRequest request
        = FontSampleRequest::FromSettings(LoadFontList(fixture.ConfigFile()));
    EXPECT_EQ(request.text, "ABCDEFG abcdefg 1234567890");
    EXPECT_EQ(request.sizeText, "12");
    EXPECT_FALSE(request.style.bold || request.style.italic || request.style.underline
        || request.style.strikethru);
    EXPECT_EQ(request.fonts, (std::vector<std::string> {"DejaVu Sans", "DejaVu Serif"}));
    EXPECT_EQ(request.Check(AgreeToEverything), std::nullopt);
}

TEST(FontSampleRequest, TheThreeChecksInTheirOrder)
{
    // Starts from a default request and replaces the three checked values, so the cases differ in
    // nothing else.
    const auto firstRefusal
        = [](const std::string& text, const std::string& size, std::vector<std::string> fonts) {
              FontSampleRequest request;
              request.text = text;
              request.sizeText = size;
              request.fonts = std::move(fonts);
              return request.Check(AgreeToEverything);
          };
    const std::string noText = "Please specify the text sample to display";
    const std::string badSize = "Please specify a valid numeric font size";
    const std::string noFonts = "Please select one or more fonts to include in the sample";
    // Check reports the first failure only: with text, size and fonts all wrong the text is named,
    // and a bad size comes before missing fonts. "inf" is refused although strtod would read it as
    // a number. An empty focus means that the refusal names no control.
    const struct {
        std::string text, size;
        std::vector<std::string> fonts;
        std::string message, focus;
    } cases[] = {
        {"", "abc", {}, noText, "txtText"}, // the text first
        {"x", "", {}, badSize, "txtFontSize"},
        {"x", "  ", {"F"}, badSize, "txtFontSize"},
        {"x", "abc", {"F"}, badSize, "txtFontSize"},
        {"x", "-", {"F"}, badSize, "txtFontSize"},
        {"x", "inf", {"F"}, badSize, "txtFontSize"},
        {"x", "12", {}, noFonts, ""},
    };
    for (const auto& c : cases) {
        const CheckResult refusal = firstRefusal(c.text, c.size, c.fonts);
        ASSERT_TRUE(refusal) << c.text << "/" << c.size;
        EXPECT_EQ(refusal->text, c.message);
        EXPECT_EQ(refusal->focus, c.focus);
        EXPECT_EQ(refusal->icon, MsgIcon::Exclamation);
        EXPECT_EQ(refusal->buttons, MsgButtons::Ok);
    }
    // Sizes go into the page as typed, unchecked for range.
    for (const char* size : {"12", " 9 ", "0", "-3", "+4", "1.5", ".5"})
        EXPECT_EQ(firstRefusal("x", size, {"F"}), std::nullopt) << size;
}

TEST(FontSampleRequest, WritesThePageToTheTemporaryFolderOrSaysWhyNot)
{
    FontSampleRequest request;
    request.fonts = {"DejaVu Sans"};
    const FontSampleResult written = request.WritePage();
    ASSERT_EQ(written.outcome, FontSampleOutcome::Written) << written.error;
    EXPECT_EQ(written.path, GetTempFolder() + "font_sample.htm");
    std::ifstream file(written.path);
    // The extra parentheses keep this from being parsed as a function declaration; the empty
    // braces stand for the end-of-stream iterator.
    const std::string page((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(page, *request.BuildPage());

    // A folder named font_sample.htm stands where the page goes: it cannot be replaced.
    std::filesystem::remove(written.path);
    // The page written above has to go first, since a folder cannot be made where a file stands.
    // The folder "keep" inside makes this one non-empty, so a rename over it fails.
    std::filesystem::create_directory(written.path);
    std::filesystem::create_directory(written.path + "/keep");
    const FontSampleResult refused = request.WritePage();
    // Cleared away at once, because the folder would block later pages written to this path.
    std::filesystem::remove_all(written.path);
    EXPECT_EQ(refused.outcome, FontSampleOutcome::WriteFailed);
    EXPECT_THAT(
        SamplePageNotWrittenMessage(refused), HasSubstr("The sample page could not be written: "));
    EXPECT_THAT(refused.error, HasSubstr("font_sample.htm"));

    std::stop_source stop;
    stop.request_stop();
    RunHooks hooks;
    hooks.stop = stop.get_token();
    // A stopped run has an outcome of its own and is not reported as a failed write.
    EXPECT_EQ(request.WritePage(hooks).outcome, FontSampleOutcome::Stopped);
}

} // namespace
} // namespace parvane::test
