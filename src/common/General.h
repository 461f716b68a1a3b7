#pragma once
// Text and file helpers shared by every tool.

#include <QVariant>
#include <cstdint>
#include <string>
#include <string_view>

namespace parvane {

// The text after the last "." in upper case; empty when there is no "." or it is the last
// character. Path separators are not considered.
std::string GetFileExtension(std::string_view name);

// A null value gives the empty text; anything else its text form (numbers and dates in the
// user's locale). Throws std::invalid_argument for a value without a text form.
QString NullToText(const QVariant& value);

// Creates or (with overwrite) replaces the file at path with the text's bytes, unchanged,
// through gFSO(). Throws FsError.
void WriteTextFile(const std::string& path, bool overwrite, const std::string& text);

// The number of positions at which phrase occurs in text, overlaps included (aa occurs three
// times in aaaa); an exact, byte-wise comparison. 0 when either is empty.
int32_t CountOccurrences(std::string_view text, std::string_view phrase);

} // namespace parvane
