/*
 * Turns a directory into finished text, HTML, XML or JSON, in memory or as a file in the temp
 * folder. ProduceDirectoryDisplay streams XML and JSON from the writers, while text and HTML go
 * through a document and a stylesheet; text then has its placeholders swapped for the delimiter.
 * WriteDirectoryDisplay calls it and writes the bytes if the run was not stopped. Errors come back
 * as fields of DisplayOutput: a failed stylesheet still counts as Done, a failed write does not.
 */
#include "dirdisplay/DisplayOutput.h"

#include "common/AppPaths.h"
#include "common/FileSystem.h"
#include "common/General.h"
#include "common/Shell.h"
#include "common/Utf8.h"
#include "dirdisplay/DirectoryDocument.h"
#include "dirdisplay/DocumentWriters.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace parvane {

namespace {

// Windows-1252 at 128 to 159; the five codes it leaves unassigned keep their own number.
constexpr char16_t kWindows1252[32]
    = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Expects 0 to 255, the range CodeAfterPrefix keeps to. Codes outside 128 to 159 are the same in
// Unicode; 150 reads entry 22 of the table and gives U+2013, an en dash.
std::string CharacterOfCode(int code)
{
    const char16_t unicode
        = code >= 128 && code < 160 ? kWindows1252[code - 128] : static_cast<char16_t>(code);
    return ToUtf8(QString(QChar(unicode)));
}

// The number after "CHR-": a decimal number, rounded to the nearest whole number (halves to
// even); nothing else may follow it.
std::optional<int> CodeAfterPrefix(std::string_view rest)
{
    const std::string text(rest);
    const char* begin = text.c_str();
    while (*begin == ' ')
        ++begin;
    // strtod would also take a sign, inf or nan; requiring a digit or a point first refuses them.
    if (!std::isdigit(static_cast<unsigned char>(*begin)) && *begin != '.')
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    while (end && *end == ' ')
        ++end;
    // A lone point converts nothing and leaves end at begin; 1e999 overflows to infinity; 9x
    // leaves text over.
    if (end == begin || *end != '\0' || !std::isfinite(value))
        return std::nullopt;
    // 9.5 becomes 10 and 10.5 also 10; the range is checked after rounding, so 255.4 passes as 255
    // and 255.6 fails.
    const double rounded = std::nearbyint(value);
    if (rounded < 0 || rounded > 255)
        return std::nullopt;
    return static_cast<int>(rounded);
}

DisplayOutput FromStreamed(StreamedDocument streamed)
{
    DisplayOutput output;
    output.outcome = streamed.emitted.stopped ? DisplayOutcome::Stopped : DisplayOutcome::Done;
    output.unreadable = std::move(streamed.emitted.unreadable);
    if (!streamed.emitted.stopped)
        output.bytes = std::move(streamed.text);
    return output;
}

} // namespace

std::string DecodeTextDelimiter(std::string_view stored)
{
    constexpr std::string_view kPrefix = "CHR-";
    if (!stored.starts_with(kPrefix))
        return std::string(stored);
    // CHR-59 gives a semicolon; CHR-300 is out of range and gives a tab.
    const std::optional<int> code = CodeAfterPrefix(stored.substr(kPrefix.size()));
    return code ? CharacterOfCode(*code) : std::string("\t");
}

std::string ReplaceDelimiter(std::string text, std::string_view delimiter)
{
    constexpr std::string_view kPlaceholder = kDelimiterPlaceholder;
    // A longer delimiter could overwrite text not yet read, so it needs a second string.
    if (delimiter.size() > kPlaceholder.size()) {
        std::string out;
        out.reserve(text.size());
        size_t start = 0;
        for (size_t found; (found = text.find(kPlaceholder, start)) != std::string::npos;
             start = found + kPlaceholder.size())
            out.append(text, start, found - start).append(delimiter);
        return out.append(text, start);
    }
    // A separator no longer than the placeholder fits where it stands: the text is compacted
    // in place, so a large output is not held twice. What is written never passes what is
    // still to be read.
    char* const data = text.data();
    // write never exceeds start, and find looks only from start on, so it never sees bytes already
    // rewritten. For aDELIM-TBDb and a semicolon, write is 2 and start 10 after the loop; the last
    // byte moves to 2 and the size becomes 3.
    size_t write = 0;
    size_t start = 0;
    for (size_t found; (found = text.find(kPlaceholder, start)) != std::string::npos;
         start = found + kPlaceholder.size()) {
        std::memmove(data + write, data + start, found - start);
        write += found - start;
        std::memcpy(data + write, delimiter.data(), delimiter.size());
        write += delimiter.size();
    }
    std::memmove(data + write, data + start, text.size() - start);
    text.resize(write + text.size() - start);
    return text;
}

const char* OutputFileName(DisplayFormat format)
{
    switch (format) {
    case DisplayFormat::Text:
        return "dir_display.txt";
    case DisplayFormat::Html:
        return "dir_display.html";
    case DisplayFormat::Xml:
        return "dir_display.xml";
    // Shares the last return with values outside the enumerators, so a name always comes back.
    case DisplayFormat::Json:
        break;
    }
    return "dir_display.json";
}

std::string StylesheetPath(DisplayFormat format)
{
    if (format == DisplayFormat::Text)
        return ToUtf8(DataFolder()) + "/xml/dir_display_text.xsl";
    if (format == DisplayFormat::Html)
        return ToUtf8(DataFolder()) + "/xml/dir_display_html.xsl";
    return {};
}

DisplayOutput ProduceDirectoryDisplay(const DirectoryDisplayOptions& options, DisplayFormat format,
    int16_t xmlType, std::string_view delimiter, const RunHooks& hooks)
{
    DirectoryDisplayOptions run = options;
    // The stylesheets always get attributes; JSON has no choice of form.
    run.xmlType = format == DisplayFormat::Xml ? xmlType : int16_t {1};
    if (format == DisplayFormat::Xml)
        return FromStreamed(WriteDirectoryXml(run, hooks));
    if (format == DisplayFormat::Json)
        return FromStreamed(WriteDirectoryJson(run, hooks));

    DisplayOutput output;
    DirectoryDocumentResult built = BuildDirectoryDocument(run, hooks);
    // Moved before the stop check, so a stopped run still reports what it could not read.
    output.unreadable = std::move(built.unreadable);
    if (built.stopped) {
        output.outcome = DisplayOutcome::Stopped;
        return output;
    }
    XslResult transformed = XmlApplyXsl(std::move(built.document), StylesheetPath(format));
    output.xslFailure = std::move(transformed.failure);
    output.bytes = format == DisplayFormat::Text
        ? ReplaceDelimiter(std::move(transformed.text), delimiter)
        : std::move(transformed.text);
    return output;
}

DisplayOutput WriteDirectoryDisplay(const DirectoryDisplayOptions& options, DisplayFormat format,
    int16_t xmlType, std::string_view delimiter, const RunHooks& hooks)
{
    DisplayOutput output = ProduceDirectoryDisplay(options, format, xmlType, delimiter, hooks);
    if (output.outcome != DisplayOutcome::Done)
        return output;
    try {
        // Stored before writing, so the path is known even when WriteTextFile fails.
        output.path = GetTempFolder() + OutputFileName(format);
        WriteTextFile(output.path, true, output.bytes);
    } catch (const FsError& error) {
        output.outcome = DisplayOutcome::WriteFailed;
        output.writeError = error.description();
    }
    return output;
}

} // namespace parvane
