#pragma once
// The lower-cased copy of a file's bytes that the search runs on. Each UTF-8 character is
// replaced by its simple lower-case form; bytes that are not valid UTF-8 are kept as they are.
// A few characters change their encoded length when lowered (the Kelvin sign becomes "k",
// U+023A grows to three bytes), so the copy keeps, for those rare characters only, the way back
// to the original offsets: a match found in the copy is then cut from the original bytes.
//
// A file is folded a window at a time. A unit is one valid character, or one byte that is not
// part of one; a window is cut only between units, and a character whose bytes the window has
// not all seen yet waits for the next window, so the windows fold exactly as the whole file
// would.

#include "replace/ByteBuffer.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace parvane {

// ASCII letters to lower case; every other byte to itself.
inline constexpr std::array<unsigned char, 256> kAsciiLower = [] {
    std::array<unsigned char, 256> table {};
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<unsigned char>(i >= 'A' && i <= 'Z' ? i + 32 : i);
    return table;
}();

// True when any byte has its high bit set (the text is not pure ASCII).
bool HasNonAscii(std::string_view text);

// True when the text holds a character beyond ASCII whose lower-case form is ASCII (the
// Kelvin sign): only then can lowering make an ASCII phrase occur where the bytes do not.
bool HasCharacterLoweredToAscii(std::string_view text);

// The length of the text's leading part made of whole units: all of it, unless it ends in the
// first bytes of a character whose remaining bytes may still come (and more is to come).
size_t WholeUnitsLength(std::string_view text, bool final);

// The start of the unit that holds offset (a unit boundary at or before it).
size_t UnitStartAtOrBefore(std::string_view text, size_t offset);

class FoldedText {
public:
    // Folds the whole text into this object, reusing its buffers from the previous call.
    void Assign(std::string_view text) { Assign(text, true); }
    // Folds the text's whole units (WholeUnitsLength) and returns how many bytes they take.
    size_t Assign(std::string_view text, bool final);

    std::string_view Lowered() const { return lowered_.View(); }

    // True when some character changed its encoded length.
    bool LengthsDiffer() const { return !changes_.empty(); }

    // The original offset of a boundary in the lowered copy. A boundary inside a character whose
    // length changed moves to that character's start (OriginalStart) or end (OriginalEnd).
    size_t OriginalStart(size_t lowered) const { return Map(lowered, false); }
    size_t OriginalEnd(size_t lowered) const { return Map(lowered, true); }

    // The offset in the lowered copy of a unit boundary of the original.
    size_t LoweredOffset(size_t original) const;

private:
    // One character whose lowered form has another length than the original.
    struct Change {
        size_t lowered; // offset of its lowered form in the copy
        size_t original; // offset in the original
        unsigned char loweredLength;
        unsigned char originalLength;
    };
    size_t Map(size_t lowered, bool roundUp) const;

    ByteBuffer lowered_;
    std::vector<Change> changes_;
};

} // namespace parvane
