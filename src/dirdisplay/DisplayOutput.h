#pragma once
// The three outputs of a directory display (and JSON for the command line): text and HTML made
// by the stylesheets in the data folder from the document in attribute form, XML written
// straight from the walk in the form the XmlType setting asks for.

#include "common/RunHooks.h"
#include "dirdisplay/DisplayOptions.h"
#include "dirdisplay/TextFields.h"
#include "dirdisplay/XmlDocument.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace parvane {

// By the index of the window's format option; Json is the command line's own.
enum class DisplayFormat : int { Text = 0, Html = 1, Xml = 2, Json = 3 };

// "dir_display.txt", "dir_display.html", "dir_display.xml", "dir_display.json".
const char* OutputFileName(DisplayFormat format);

// The stylesheet of the text and HTML formats: the data folder + "/xml/dir_display_text.xsl" or
// "/xml/dir_display_html.xsl"; empty for the others.
std::string StylesheetPath(DisplayFormat format);

enum class DisplayOutcome {
    Done, // the output was made (it may be empty when the stylesheet failed)
    Stopped, // the stop token ended the run; nothing is to be written
    WriteFailed, // the output file could not be written
};

struct DisplayOutput {
    DisplayOutcome outcome = DisplayOutcome::Done;
    std::string bytes; // the whole output
    std::vector<std::string> unreadable; // why each folder or entry could not be read
    std::optional<XslFailure> xslFailure; // the stylesheet failed: the output is empty
    std::string path; // WriteDirectoryDisplay: the file written
    std::string writeError; // WriteFailed: what the file system said
};

// Walks the tree and makes the output in memory. xmlType and the delimiter (decoded) are used
// by the XML and text formats only; text and HTML always get the document in attribute form.
DisplayOutput ProduceDirectoryDisplay(const DirectoryDisplayOptions& options, DisplayFormat format,
    int16_t xmlType, std::string_view delimiter, const RunHooks& hooks = {});

// The window's run: the output written to GetTempFolder() + OutputFileName(format), replacing
// an earlier one. Nothing is written when the run was stopped. Opening the file is the
// caller's part.
DisplayOutput WriteDirectoryDisplay(const DirectoryDisplayOptions& options, DisplayFormat format,
    int16_t xmlType, std::string_view delimiter, const RunHooks& hooks = {});

} // namespace parvane
