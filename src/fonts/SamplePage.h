#pragma once
// The font sample page: for every chosen font a plain caption line with its name and the
// sample text in that font, size and style. The page is one line of HTML; the text and the
// font names are escaped, the markup the page adds (&nbsp;, <br>, tags) is written after.

#include "common/RunHooks.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace parvane {

// The file the window writes to the temporary folder and shows.
inline constexpr const char* kFontSampleFile = "font_sample.htm";
inline constexpr const char* kFontSampleCaption = "Font Sample";

// The preset chosen from the Presets menu by its key ("QBF", "ASC127", "ASC255"), as UTF-8;
// nothing for any other key (the text stays as it is). "ASC255" maps the codes 128 to 255 as
// Windows-1252 does, the five codes it leaves out as the C1 controls of the same number.
std::optional<std::string> PresetText(std::string_view key);

struct SampleStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethru = false;
};

// The sample text as the page shows it: escaped, then every blank as "&nbsp;" and every line
// end (CR LF, a lone CR, a lone LF) as "<br>".
std::string PrepareSampleText(std::string_view text);

// The page for the fonts in the order given. Reports progress through hooks and stops between
// fonts when asked: nothing then.
std::optional<std::string> BuildFontSamplePage(const std::vector<std::string>& fonts,
    std::string_view text, std::string_view sizeText, const SampleStyle& style,
    const RunHooks& hooks = {});

} // namespace parvane
