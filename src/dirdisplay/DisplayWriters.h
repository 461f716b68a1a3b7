#pragma once
// The outputs of a directory display written straight from the walk, piece by piece, without a
// document in memory: the XML document (what libxml2 saves for it: indented by two blanks, no
// declaration), JSON (an object per folder with its properties, then "folders" and "files"
// arrays when those are included; every value a string), and the text and HTML pages, byte for
// byte what libxslt makes of the document with the stylesheets Parvane ships (the tests compare
// the two over a table of trees).

#include "common/RunHooks.h"
#include "dirdisplay/DisplayOptions.h"
#include "dirdisplay/DisplayWalk.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace parvane {

// Where an output goes as it is made, a piece at a time.
using OutputPiece = std::function<void(std::string_view bytes)>;

// Collects the output and hands it on in pieces of about a mebibyte.
class OutputBuffer {
public:
    explicit OutputBuffer(OutputPiece write);
    std::string& text() { return text_; }
    void MaybeFlush()
    {
        if (text_.size() >= kPiece)
            Flush();
    }
    void Flush();

private:
    static constexpr size_t kPiece = size_t(1) << 20;
    OutputPiece write_;
    std::string text_;
};

// Walks the tree into the buffer in the format (text, HTML, XML or JSON) and flushes it at the
// end. xmlType is the XML form's; separator (decoded) the text's.
WalkOutcome StreamDisplay(const DirectoryDisplayOptions& options, DisplayFormat format,
    int16_t xmlType, std::string_view separator, OutputBuffer& out, const RunHooks& hooks);

// The parameters the shipped text and HTML stylesheets take: the headings of the chosen folder
// and file properties, each followed by "|", as the values of their document are written.
std::vector<std::pair<std::string, std::string>> StylesheetParameters(
    const ChosenProperties& chosen, DisplayFormat format, std::string_view separator);

} // namespace parvane
