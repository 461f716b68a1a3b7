#pragma once
// One run of the font sampler: what the window starts with, the Sample command's checks and
// writing the page, shared by the font sample window and parvane-cli font-sample.

#include "common/RunHooks.h"
#include "common/ToolRequest.h"
#include "fonts/SamplePage.h"

#include <string>
#include <vector>

namespace parvane {

class FontList;

inline constexpr const char* kDefaultSampleText = "ABCDEFG abcdefg 1234567890";
inline constexpr const char* kDefaultFontSize = "12";
inline constexpr int kFontSizeMaxLength = 3; // characters the size box takes

enum class FontSampleOutcome {
    Written, // the page is in path
    Stopped, // a stop was asked for; nothing was written
    WriteFailed, // the page could not be written; error says why
};

struct FontSampleResult {
    FontSampleOutcome outcome = FontSampleOutcome::Written;
    std::string path;
    std::string error; // the file-system layer's description of the failure
};

struct FontSampleRequest {
    // The window's starting values (the sampler keeps no settings): the designed sample text
    // and size, no style, every font of the list checked.
    static FontSampleRequest FromSettings(const FontList& fonts);

    std::string text = kDefaultSampleText; // UTF-8, line ends as typed
    std::string sizeText = kDefaultFontSize; // as typed; not converted
    SampleStyle style;
    std::vector<std::string> fonts; // the checked fonts' names, in list order

    // The Sample command's checks, in order: the text, the size, the fonts.
    CheckResult Check(const AskQuestion& ask) const;

    std::optional<std::string> BuildPage(const RunHooks& hooks = {}) const;

    // Builds the page and writes it to GetTempFolder() + "font_sample.htm", replacing the one
    // before.
    FontSampleResult WritePage(const RunHooks& hooks = {}) const;
};

// Whether the size box holds a number by the locale's rules (blanks around it allowed).
bool IsNumericFontSize(const std::string& sizeText);

// The message shown when the page could not be written.
std::string SamplePageNotWrittenMessage(const FontSampleResult& result);

} // namespace parvane
