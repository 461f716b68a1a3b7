#pragma once
// The lower-cased copy of a file's bytes that the search runs on. Each UTF-8 character is
// replaced by its simple lower-case form; bytes that are not valid UTF-8 are kept as they are.
// A few characters change their encoded length when lowered (the Kelvin sign becomes "k",
// U+0130 becomes "i", U+023A grows to three bytes), so the copy keeps, for those rare
// characters only, the way back to the original offsets: a match found in the copy is then cut
// from the original bytes.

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

class FoldedText {
public:
    // Folds text into this object, reusing its buffers from the previous call.
    void Assign(std::string_view text);

    std::string_view Lowered() const { return lowered_; }

    // True when some character changed its encoded length.
    bool LengthsDiffer() const { return !changes_.empty(); }

    // The original offset of a boundary in the lowered copy. A boundary inside a character whose
    // length changed moves to that character's start (OriginalStart) or end (OriginalEnd).
    size_t OriginalStart(size_t lowered) const { return Map(lowered, false); }
    size_t OriginalEnd(size_t lowered) const { return Map(lowered, true); }

private:
    // One character whose lowered form has another length than the original.
    struct Change {
        size_t lowered; // offset of its lowered form in the copy
        size_t original; // offset in the original
        unsigned char loweredLength;
        unsigned char originalLength;
    };
    size_t Map(size_t lowered, bool roundUp) const;

    std::string lowered_;
    std::vector<Change> changes_;
};

} // namespace parvane
