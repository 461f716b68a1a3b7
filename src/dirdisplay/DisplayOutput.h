#pragma once
// The three outputs of a directory display (and JSON for the command line). Text and HTML are
// what the stylesheets in the data folder make of the document in attribute form: when the
// installed stylesheet is the one Parvane ships (its bytes checked against the shipped file's
// hash), that output is written straight from the walk, as it is read; any other stylesheet
// (one a user or an administrator edited) is applied by libxslt to the whole document. XML and
// JSON are always written from the walk, XML in the form the XmlType setting asks for.

#include "common/RunHooks.h"
#include "dirdisplay/DisplayOptions.h"
#include "dirdisplay/DisplayWriters.h"
#include "dirdisplay/TextFields.h"
#include "dirdisplay/XmlDocument.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace parvane {

// "dir_display.txt", "dir_display.html", "dir_display.xml", "dir_display.json".
const char* OutputFileName(DisplayFormat format);

// The stylesheet of the text and HTML formats: the data folder + "/xml/dir_display_text.xsl" or
// "/xml/dir_display_html.xsl"; empty for the others.
std::string StylesheetPath(DisplayFormat format);

// Whether a stylesheet's bytes are those of the file Parvane ships for the format (text or HTML).
bool IsShippedStylesheet(DisplayFormat format, std::string_view stylesheet);

enum class DisplayOutcome {
    Done, // the output was made (it may be empty when the stylesheet failed)
    Stopped, // the stop token ended the run; nothing is to be written
    WriteFailed, // the output file could not be written
};

struct DisplayOutput {
    DisplayOutcome outcome = DisplayOutcome::Done;
    std::string bytes; // ProduceDirectoryDisplay: the whole output
    std::vector<std::string> unreadable; // why each folder or entry could not be read
    std::optional<XslFailure> xslFailure; // the stylesheet failed: the output is empty
    std::string path; // WriteDirectoryDisplay: the file written
    std::string writeError; // WriteFailed: what the file system said
};

// How the text and HTML outputs are made.
enum class StylesheetUse {
    StreamShipped, // the shipped stylesheets' output straight from the walk, others by libxslt
    Transform, // every stylesheet by libxslt (the tests compare the two)
};

// Walks the tree and hands the output to write as it is made (an exception from write ends the
// run and is thrown on). xmlType and the delimiter (decoded) are used by the XML and text
// formats only; text and HTML always get the document in attribute form. When the run was
// stopped, what was handed on is incomplete.
DisplayOutput StreamDirectoryDisplay(const DirectoryDisplayOptions& options, DisplayFormat format,
    int16_t xmlType, std::string_view delimiter, const OutputPiece& write,
    const RunHooks& hooks = {}, StylesheetUse use = StylesheetUse::StreamShipped);

// The same, the output kept in bytes (nothing when the run was stopped).
DisplayOutput ProduceDirectoryDisplay(const DirectoryDisplayOptions& options, DisplayFormat format,
    int16_t xmlType, std::string_view delimiter, const RunHooks& hooks = {},
    StylesheetUse use = StylesheetUse::StreamShipped);

// The window's run: the output written, as it is made, to path (by default GetTempFolder() +
// OutputFileName(format)), replacing an earlier file only once it is complete. Nothing is
// written when the run was stopped or the writing failed. The file being written is not part of
// the tree described, when path lies inside it. Opening the file is the caller's part.
DisplayOutput WriteDirectoryDisplay(const DirectoryDisplayOptions& options, DisplayFormat format,
    int16_t xmlType, std::string_view delimiter, const RunHooks& hooks = {}, std::string path = {});

} // namespace parvane
