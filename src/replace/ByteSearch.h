#pragma once
// Finding a needle's bytes in a text fast: the two rarest bytes of the needle (by how often
// bytes occur in ordinary text) are compared at 32 or 16 positions at once, and only the
// positions where both match are compared in full. Optionally ASCII letters of the text match
// either case (the needle is then given in lower case).

#include <cstddef>
#include <string>
#include <string_view>

namespace parvane {

class ByteSearch {
public:
    ByteSearch() = default;
    ByteSearch(std::string_view needle, bool foldAscii);

    // The first position at or after `from` where the needle occurs whole, or npos.
    size_t Find(std::string_view text, size_t from) const;
    size_t size() const { return needle_.size(); }

private:
    std::string needle_;
    bool fold_ = false;
    size_t rareAt_ = 0; // the needle's rarest byte
    size_t otherAt_ = 0; // the next rarest at another position (the same when it has one byte)
};

} // namespace parvane
