/*
 * Carries a sample run from the checked faces to a page on disk. WritePage does not call Check, so
 * callers validate first. A build that yields no page is reported as Stopped before the file is
 * touched, and an FsError becomes a WriteFailed result whose text SamplePageNotWrittenMessage
 * shows.
 */
#include "fonts/FontSampleRequest.h"

#include "common/FileSystem.h"
#include "common/General.h"
#include "common/Shell.h"
#include "common/Utf8.h"
#include "fonts/FontList.h"

#include <QLocale>
#include <cmath>

namespace parvane {

FontSampleRequest FontSampleRequest::FromSettings(const FontList& fonts)
{
    FontSampleRequest request;
    for (const FontListItem& item : fonts.items())
        if (item.checked)
            request.fonts.push_back(item.text);
    return request;
}

bool IsNumericFontSize(const std::string& sizeText)
{
    bool ok = false;
    const double value = QLocale::system().toDouble(FromUtf8(sizeText).trimmed(), &ok);
    return ok && std::isfinite(value);
}

// The first failing check decides the answer, and nullopt means all passed. A text of blanks alone
// passes, as just an empty one is refused.
CheckResult FontSampleRequest::Check(const AskQuestion&) const
{
    if (text.empty())
        return Refusal(
            "Please specify the text sample to display", MsgIcon::Exclamation, "txtText");
    if (!IsNumericFontSize(sizeText))
        return Refusal(
            "Please specify a valid numeric font size", MsgIcon::Exclamation, "txtFontSize");
    if (fonts.empty())
        return Refusal("Please select one or more fonts to include in the sample");
    return std::nullopt;
}

std::optional<std::string> FontSampleRequest::BuildPage(const RunHooks& hooks) const
{
    return BuildFontSamplePage(fonts, text, sizeText, style, hooks);
}

FontSampleResult FontSampleRequest::WritePage(const RunHooks& hooks) const
{
    FontSampleResult result;
    const std::optional<std::string> page = BuildPage(hooks);
    if (!page) {
        result.outcome = FontSampleOutcome::Stopped;
        return result;
    }
    try {
        // The path is set before writing, so it can be filled in even when the outcome is
        // WriteFailed.
        result.path = GetTempFolder() + kFontSampleFile;
        WriteTextFile(result.path, true, *page);
    } catch (const FsError& error) {
        result.outcome = FontSampleOutcome::WriteFailed;
        result.error = error.description();
    }
    return result;
}

std::string SamplePageNotWrittenMessage(const FontSampleResult& result)
{
    return "The sample page could not be written: " + result.error;
}

} // namespace parvane
