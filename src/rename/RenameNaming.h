#pragma once
// Naming the ticked entries of the file list: a prefix, a sequential number padded with zeros
// to the width of the starting number's text, and the file's extension in upper case; or a
// pattern of tokens and text before the extension, and the extension in the case chosen.

#include "rename/RenameList.h"

#include <QLocale>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace parvane {

// The first number and the width its text gives the numbers.
struct StartNumber {
    int64_t first = 0; // the text's value, rounded half to even
    int width = 0; // characters of the text, leading zeros, blanks and signs included
};

// Reads a starting number as the locale writes numbers: digits with an optional sign, decimal
// separator and exponent, blanks around them allowed. Nothing when the text is not such a
// number or its value does not fit a 32-bit signed integer.
std::optional<StartNumber> ParseStartNumber(
    std::string_view text, const QLocale& locale = QLocale());

enum class ExtensionCase { Upper, Lower, Keep };

// The settings and command-line word of a case ("upper", "lower", "keep").
std::string_view ExtensionCaseWord(ExtensionCase extensionCase);
std::optional<ExtensionCase> ExtensionCaseFromWord(std::string_view word);

// What the new names are made of.
struct NamingInput {
    std::string prefix;
    std::string startText = "001";
    // Empty: prefix and number. Else the name before the extension, made of text and the tokens
    // {prefix}, {n}, {name} (the original name without its extension), {date:FORMAT} (the date
    // taken in Qt's date format), {width} and {height}.
    std::string pattern;
    ExtensionCase extensionCase = ExtensionCase::Upper;
    QLocale locale; // how the starting number is read
};

enum class NamingProblem {
    None,
    NoPrefix, // the prefix is empty (and the names use it)
    NotANumber, // the starting number is no number (and the names use it)
    PrefixSlash, // the prefix holds "/" (detail "/") or NUL (detail empty)
    UnknownToken, // detail: the token, braces and all
    OpenBrace, // a "{" without its "}"
    PatternSlash, // the pattern's text holds "/" (detail "/") or NUL (detail empty)
    DateSlash, // detail: the {date:...} token whose format gives "/"
    TooLong, // detail: the first name longer than `most` bytes
    NoDate, // detail: a file whose date the pattern needs but could not be read
    NoDimensions, // detail: a file whose width and height could not be read
};

struct NamingCheck {
    NamingProblem problem = NamingProblem::None;
    std::string detail;
    size_t most = 0; // TooLong: the file system's longest name
    bool hidden = false; // some new name begins with "." (the files would be hidden)
};

// What is wrong with the naming input itself, in this order: the prefix empty, the starting
// number, the prefix's characters, the pattern. Only what the names use is checked (a pattern
// without {n} needs no starting number).
NamingCheck CheckNamingInput(const NamingInput& input);

// The same, the prefix first, for the prefix and the starting number alone.
NamingProblem CheckNamingInput(
    std::string_view prefix, std::string_view startText, const QLocale& locale = QLocale());

// CheckNamingInput, then the names the ticked entries would get: none longer than
// maxNameLength bytes, none needing a fact of its file that could not be read; and whether
// some would be hidden.
NamingCheck CheckNewNames(
    const RenameList& list, const NamingInput& input, size_t maxNameLength = 255);

// The facts of the files that the names need (ReadPhotoFacts).
uint8_t FactsFor(const NamingInput& input);

// n in decimal, padded on the left with zeros to width characters (a minus sign counts as one);
// a number that needs more characters is written in full, so no two numbers look alike.
std::string FormatSequenceNumber(int64_t n, int width);
void AppendSequenceNumber(std::string& out, int64_t n, int width);

// Rows first to last, counted from 0.
struct RowSpan {
    size_t first = 0;
    size_t last = 0;
};

// Names every ticked entry prefix + number, or by the pattern (+ "." + extension) in list order
// and clears the names of the unticked ones, which use up no number. Does nothing when the
// naming input is not valid (CheckNamingInput); an entry lacking a fact its name needs gets no
// name. Returns the rows whose new name changed (all changes lie between first and last), or
// nothing when no name changed.
std::optional<RowSpan> AssignNewNames(RenameList& list, const NamingInput& input);
std::optional<RowSpan> AssignNewNames(RenameList& list, std::string_view prefix,
    std::string_view startText, const QLocale& locale = QLocale());

} // namespace parvane
