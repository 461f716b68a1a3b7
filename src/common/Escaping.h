#pragma once
// How a text taken from data (a file name, a path, a phrase, a font name) is written into the
// pages and documents the program makes, with one rule for all of them, so a name reads the same
// in every report, page and document and every one of them is valid UTF-8:
//
// - bytes that are not valid UTF-8 become U+FFFD, one for each maximal ill-formed piece (as
//   browsers and file managers decode them), so "bad\xff" never looks like a real "badÿ";
// - control characters other than tab, line feed and carriage return (the rest of C0, DEL and
//   C1) and the noncharacters U+FFFE and U+FFFF become U+FFFD: XML 1.0 cannot hold C0 controls
//   even as references, HTML reads references to C1 controls as Windows-1252 letters, so no
//   reference to them means the same in every format;
// - tab, line feed and carriage return are kept, each format writing them in a form its readers
//   keep (a character reference where the raw character would be changed or lost);
// - then the format's markup: & < > (and " in attribute values) become entities.
//
// Formats without markup or references (a line of a text file, a field of a record) use
// AppendShownText with keepWhitespace false: tab, line feed and carriage return become U+FFFD
// too, so a name can never split a line or add a field.

#include <string>
#include <string_view>

namespace parvane {

// The text after the first two steps of the rule above (valid UTF-8, no other controls). With
// keepWhitespace false tab, line feed and carriage return become U+FFFD as well.
void AppendShownText(std::string& out, std::string_view text, bool keepWhitespace = true);
std::string ShownText(std::string_view text, bool keepWhitespace = true);

// Where the text goes, and so which characters its markup needs as entities or references.
enum class Markup {
    // HTML element content and attribute values alike: & < > " as entities; tab, line feed and
    // carriage return as they are (HTML treats them as blanks in both).
    Html,
    // HTML element content as libxml2's HTML serializer writes it: & < > as entities.
    HtmlContent,
    // XML element content as libxml2 saves it: & < > as entities, tab and line feed as they
    // are, carriage return as &#13;.
    XmlContent,
    // An XML attribute value as libxml2 saves it: also " as &quot; and tab, line feed and
    // carriage return as &#9; &#10; &#13;, which attribute normalization would otherwise turn
    // into blanks.
    XmlAttribute,
};
void AppendEscaped(std::string& out, std::string_view text, Markup markup);

// Markup::Html, the reports' form.
std::string EscapeHtml(std::string_view text);

// The UTF-8 sequence at the start of a text that is not empty: its length and whether it is well
// formed (an ASCII byte is one of length 1). An ill-formed one is its maximal ill-formed piece,
// at least one byte, which one U+FFFD stands for.
struct Utf8Piece {
    size_t length;
    bool valid;
};
Utf8Piece Utf8PieceAt(std::string_view text);

// A JSON string, quotes included: " and \ escaped, tab, line feed and carriage return as \t, \n
// and \r.
void AppendJsonString(std::string& out, std::string_view text);

} // namespace parvane
