#pragma once
// The fields of the text output. Every line keeps its number of fields whatever a name holds:
//
// - a value is written as it is shown everywhere (common/Escaping.h), except that tab, line
//   feed and carriage return become U+FFFD as well, so nothing in a name ends a line;
// - a value that holds the separator or a double quote is written between double quotes, each
//   double quote in it doubled (as spreadsheets read comma-separated values), so nothing in a
//   name adds a field.
//
// The text stylesheet writes "DELIM-TBD" where a separator belongs and the program puts the
// separator there afterwards. So that a name holding "DELIM-TBD" keeps it, the values given to
// a stylesheet are protected first: every "D" in them becomes U+E001 and U+E000 and U+E001
// become U+E000 followed by themselves; FinishText undoes this after the separators are in.

#include <string>
#include <string_view>

namespace parvane {

// The text the text stylesheet writes where a field separator belongs.
inline constexpr std::string_view kDelimiterPlaceholder = "DELIM-TBD";

// The separator a stored "TextDelimiter" stands for: "CHR-" and a whole decimal number 0 to 255
// is the character of that code (128 to 255 as Windows-1252 maps them, in UTF-8); "CHR-" with
// anything else after it is a tab; any other text is used as it stands, the empty text included.
std::string DecodeTextDelimiter(std::string_view stored);

// Appends value as one field of a line (the rule above).
void AppendTextField(std::string& out, std::string_view value, std::string_view separator);
std::string TextField(std::string_view value, std::string_view separator);

// A field as the text stylesheet gets it: no "DELIM-TBD" can be found in it or across its ends.
std::string ProtectFromPlaceholder(std::string_view field);

// The stylesheet's output made final: every "DELIM-TBD" replaced by the separator (left to
// right, replacements not scanned again), then the protected values given back their letters.
std::string FinishText(std::string_view text, std::string_view separator);

} // namespace parvane
