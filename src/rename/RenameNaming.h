#pragma once
// Naming the ticked entries of the file list: a prefix, a sequential number padded with zeros
// to the width of the starting number's text, and the file's extension in upper case.

#include "rename/RenameList.h"

#include <QLocale>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

enum class NamingProblem { None, NoPrefix, NotANumber };

// What is wrong with the naming input, the prefix first.
NamingProblem CheckNamingInput(
    std::string_view prefix, std::string_view startText, const QLocale& locale = QLocale());

// n in decimal, padded on the left with zeros to width characters (a minus sign counts as one);
// a number that needs more characters is written in full, so no two numbers look alike.
std::string FormatSequenceNumber(int64_t n, int width);

// Rows first to last, counted from 0.
struct RowSpan {
    size_t first = 0;
    size_t last = 0;
};

// Names every ticked entry prefix + number (+ "." + extension) in list order and clears the
// names of the unticked ones, which use up no number. Does nothing when the naming input is not
// valid. Returns the rows whose new name changed (all changes lie between first and last), or
// nothing when no name changed.
std::optional<RowSpan> AssignNewNames(RenameList& list, std::string_view prefix,
    std::string_view startText, const QLocale& locale = QLocale());

} // namespace parvane
