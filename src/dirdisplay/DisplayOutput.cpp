/*
 * Makes a directory display in one of four formats and delivers it in pieces, as one string or as
 * a file. StreamDirectoryDisplay picks the route: text and HTML may go through Transform, which
 * builds the whole document first, and the rest is written during the walk.
 * ProduceDirectoryDisplay and WriteDirectoryDisplay call it with a sink of their own, a string or
 * a file handle, and decide from the outcome whether what the sink received is kept.
 */
#include "dirdisplay/DisplayOutput.h"

#include "common/AppPaths.h"
#include "common/FileSystem.h"
#include "common/General.h"
#include "common/Shell.h"
#include "common/Utf8.h"
#include "dirdisplay/DirectoryDocument.h"
#include "dirdisplay/PropertyReader.h"

#include "DirDisplayStylesheets.h"

#include <QCryptographicHash>

#include <memory>

namespace parvane {

namespace {

// The text and HTML outputs through libxslt: the whole document, then the transformation.
DisplayOutput Transform(const DirectoryDisplayOptions& options, DisplayFormat format,
    std::string_view delimiter, const std::string& stylesheet, const std::string& path,
    const RunHooks& hooks)
{
    DisplayOutput output;
    const std::optional<std::string> textSeparator
        = format == DisplayFormat::Text ? std::optional<std::string>(delimiter) : std::nullopt;
    DirectoryDocumentResult built = BuildDirectoryDocument(options, hooks, textSeparator);
    output.unreadable = std::move(built.unreadable);
    if (built.stopped) {
        output.outcome = DisplayOutcome::Stopped;
        return output;
    }
    // ChooseProperties gets the same options as the document builder did, so the stylesheet's
    // parameters name the same properties in the same order as the document.
    XslResult transformed = XmlApplyXslBytes(std::move(built.document), stylesheet, path,
        StylesheetParameters(ChooseProperties(options), format, delimiter));
    // A failed stylesheet leaves outcome at Done, so callers must look at xslFailure as well.
    output.xslFailure = std::move(transformed.failure);
    output.bytes = format == DisplayFormat::Text ? FinishText(transformed.text, delimiter)
                                                 : std::move(transformed.text);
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
    // Leaves the switch instead of returning, so the function also has a result for a value
    // outside the enumeration.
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

bool IsShippedStylesheet(DisplayFormat format, std::string_view stylesheet)
{
    // toHex gives lower-case digits and the comparison is exact, so the constants must be
    // lower-case too. One changed byte in the stylesheet is enough for a mismatch.
    const QByteArray hash = QCryptographicHash::hash(
        QByteArrayView(stylesheet.data(), qsizetype(stylesheet.size())), QCryptographicHash::Sha256)
                                .toHex();
    const char* shipped = format == DisplayFormat::Text ? kShippedTextStylesheetSha256
        : format == DisplayFormat::Html                 ? kShippedHtmlStylesheetSha256
                                                        : "";
    return hash == QByteArray(shipped);
}

DisplayOutput StreamDirectoryDisplay(const DirectoryDisplayOptions& options, DisplayFormat format,
    int16_t xmlType, std::string_view delimiter, const OutputPiece& write, const RunHooks& hooks,
    StylesheetUse use)
{
    // A copy, because xmlType is replaced: the parameter decides the form, and the value in the
    // caller's options is neither used nor changed.
    DirectoryDisplayOptions run = options;
    // The stylesheets always get attributes; JSON has no choice of form.
    run.xmlType = format == DisplayFormat::Xml ? xmlType : int16_t {1};
    if (format == DisplayFormat::Text || format == DisplayFormat::Html) {
        const std::string path = StylesheetPath(format);
        std::string stylesheet;
        try {
            // Read even when the output is then streamed, because the bytes decide the route. A
            // failure here ends the run before any folder is listed.
            stylesheet = gFSO().ReadFile(path);
        } catch (const FsError& error) {
            DisplayOutput output;
            output.xslFailure = XslFailure {error.number(), error.description(), 0, {}};
            return output;
        }
        if (use == StylesheetUse::Transform || !IsShippedStylesheet(format, stylesheet)) {
            DisplayOutput output = Transform(run, format, delimiter, stylesheet, path, hooks);
            // On this route write gets the whole output in one call, and nothing after a stop. The
            // bytes are then cleared so that the result does not carry them a second time.
            if (output.outcome == DisplayOutcome::Done)
                write(output.bytes);
            output.bytes.clear();
            return output;
        }
    }
    OutputBuffer buffer(write);
    WalkOutcome walked = StreamDisplay(run, format, run.xmlType, delimiter, buffer, hooks);
    DisplayOutput output;
    // Unlike on the stylesheet route, a stop here can come after pieces have already gone to
    // write.
    output.outcome = walked.stopped ? DisplayOutcome::Stopped : DisplayOutcome::Done;
    output.unreadable = std::move(walked.unreadable);
    return output;
}

DisplayOutput ProduceDirectoryDisplay(const DirectoryDisplayOptions& options, DisplayFormat format,
    int16_t xmlType, std::string_view delimiter, const RunHooks& hooks, StylesheetUse use)
{
    // Kept apart from the result until the outcome is known, since a stopped run may already have
    // delivered pieces that must be dropped.
    std::string bytes;
    DisplayOutput output = StreamDirectoryDisplay(
        options, format, xmlType, delimiter, [&bytes](std::string_view piece) { bytes += piece; },
        hooks, use);
    if (output.outcome == DisplayOutcome::Done)
        output.bytes = std::move(bytes);
    return output;
}

DisplayOutput WriteDirectoryDisplay(const DirectoryDisplayOptions& options, DisplayFormat format,
    int16_t xmlType, std::string_view delimiter, const RunHooks& hooks, std::string path)
{
    DisplayOutput output;
    // Declared outside the try block so that the handler can abort it. It is still null when the
    // error came before or from the opening.
    std::unique_ptr<RewriteHandle> file;
    try {
        if (path.empty())
            path = GetTempFolder() + OutputFileName(format);
        file = gFSO().OpenWrite(path, true);
        // An output written into the tree it describes is not described.
        DirectoryDisplayOptions run = options;
        // The identity can be asked for only once the file is open. When there is none, leftOut
        // keeps the caller's value.
        if (const std::optional<FileIdentity> written = file->Written())
            run.leftOut = *written;
        output = StreamDirectoryDisplay(
            run, format, xmlType, delimiter,
            [&file](std::string_view piece) { file->Write(piece); }, hooks);
        if (output.outcome != DisplayOutcome::Done) {
            file->Abort();
            return output;
        }
        file->Commit();
        output.path = path;
    } catch (const FsError& error) {
        // Errors from Write and from Commit both arrive here. After a failed Write the result of
        // the walk was never assigned, so unreadable is empty; after a failed Commit it is filled.
        // The path stays empty in both cases.
        if (file)
            file->Abort();
        output.outcome = DisplayOutcome::WriteFailed;
        output.writeError = error.description();
    }
    return output;
}

} // namespace parvane
