#include "dirdisplay/DisplayOutput.h"

#include "common/AppPaths.h"
#include "common/FileSystem.h"
#include "common/General.h"
#include "common/Shell.h"
#include "common/Utf8.h"
#include "dirdisplay/DirectoryDocument.h"
#include "dirdisplay/DocumentWriters.h"

namespace parvane {

namespace {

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

const char* OutputFileName(DisplayFormat format)
{
    switch (format) {
    case DisplayFormat::Text:
        return "dir_display.txt";
    case DisplayFormat::Html:
        return "dir_display.html";
    case DisplayFormat::Xml:
        return "dir_display.xml";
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
    const std::optional<std::string> textSeparator
        = format == DisplayFormat::Text ? std::optional<std::string>(delimiter) : std::nullopt;
    DirectoryDocumentResult built = BuildDirectoryDocument(run, hooks, textSeparator);
    output.unreadable = std::move(built.unreadable);
    if (built.stopped) {
        output.outcome = DisplayOutcome::Stopped;
        return output;
    }
    XslResult transformed = XmlApplyXsl(std::move(built.document), StylesheetPath(format));
    output.xslFailure = std::move(transformed.failure);
    output.bytes = format == DisplayFormat::Text ? FinishText(transformed.text, delimiter)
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
        output.path = GetTempFolder() + OutputFileName(format);
        WriteTextFile(output.path, true, output.bytes);
    } catch (const FsError& error) {
        output.outcome = DisplayOutcome::WriteFailed;
        output.writeError = error.description();
    }
    return output;
}

} // namespace parvane
