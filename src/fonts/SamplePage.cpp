/*
 * Builds the font sample as one HTML string, a paragraph for each font, and supplies the preset
 * texts. The sample text and the size are escaped once before the loop; a font's name is escaped
 * inside it and used twice, as caption and as font family. ParseSamplePage later finds the sample
 * by the line break after the caption, so the paragraph's layout and that search must change
 * together.
 */
#include "fonts/SamplePage.h"

#include "common/Html.h"
#include "common/Utf8.h"

#include <QString>

namespace parvane {

namespace {

// The characters Windows-1252 gives the codes 128 to 159; the five it leaves unassigned stay
// the C1 control of their own number.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, //
};

char16_t Cp1252(int code)
{
    // Code 128 takes entry 0, U+20AC, and code 153 takes entry 25, U+2122; codes outside 128 to
    // 159 stand for themselves.
    return code >= 128 && code < 160 ? kCp1252High[code - 128] : static_cast<char16_t>(code);
}

std::string CodeRange(int last)
{
    QString text;
    // Both ends are included: 127 gives 96 characters and 255 gives 224.
    for (int code = 32; code <= last; ++code)
        text += QChar(Cp1252(code));
    return ToUtf8(text);
}

constexpr int kProgressEvery = 200; // fonts between two progress reports

} // namespace

std::optional<std::string> PresetText(std::string_view key)
{
    if (key == "QBF")
        return std::string("The quick brown fox jumps over the lazy dog");
    if (key == "ASC127")
        return CodeRange(127);
    if (key == "ASC255")
        return CodeRange(255);
    return std::nullopt;
}

std::string PrepareSampleText(std::string_view text)
{
    // Escaping comes first; done later, it would turn the markup added below into visible text.
    const std::string escaped = EscapeHtml(text);
    std::string out;
    out.reserve(escaped.size() + escaped.size() / 2);
    for (size_t i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        if (c == ' ') {
            out += "&nbsp;";
        } else if (c == '\r') {
            out += "<br>";
            if (i + 1 < escaped.size() && escaped[i + 1] == '\n')
                ++i; // CR LF is one line end
        } else if (c == '\n') {
            out += "<br>";
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> BuildFontSamplePage(const std::vector<std::string>& fonts,
    std::string_view text, std::string_view sizeText, const SampleStyle& style,
    const RunHooks& hooks)
{
    const std::string sample = PrepareSampleText(text);
    const std::string size = EscapeHtml(sizeText);
    // The styles are the same for all fonts, so they are put together once.
    std::string styles;
    if (style.bold)
        styles += "font-weight:bold;";
    if (style.italic)
        styles += "font-style:italic;";
    if (style.underline)
        styles += "text-decoration: underline;";
    if (style.strikethru)
        styles += "text-decoration: line-through;";

    std::string page = "<html>";
    page += HtmlHead(kFontSampleCaption);
    page += "<body>";
    for (size_t i = 0; i < fonts.size(); ++i) {
        // With 450 fonts this is entered at fonts 1, 201 and 401, so a stop may wait while up to
        // 200 fonts are added.
        if (i % kProgressEvery == 0) {
            // The part built so far is dropped; a caller gets a full page or nothing.
            if (hooks.StopRequested())
                return std::nullopt;
            hooks.Report("Building the sample: font " + std::to_string(i + 1) + " of "
                + std::to_string(fonts.size()));
        }
        const std::string name = EscapeHtml(fonts[i]);
        page += "<p><span style=\"font-family:Arial;font-size:10pt\">";
        page += name;
        page += "</span><br><span style=\"font-family:";
        page += name;
        page += ";font-size:";
        page += size;
        page += "pt;";
        page += styles;
        page += "\">";
        page += sample;
        page += "</span></p>";
    }
    page += "</body></html>";
    return page;
}

} // namespace parvane
