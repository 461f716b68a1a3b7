#pragma once
// Numbers and byte strings packed one after another, as the history keeps a plan's moves and the
// log of a run's steps: a number in 7-bit groups (a small one takes a byte), a string as its
// length and its bytes.

#include <cstdint>
#include <string>
#include <string_view>

namespace parvane::packed {

inline void PutCount(std::string& out, uint64_t value)
{
    while (value >= 0x80) {
        out += static_cast<char>((value & 0x7f) | 0x80);
        value >>= 7;
    }
    out += static_cast<char>(value);
}

// False when `in` ends before the number does.
inline bool GetCount(std::string_view& in, uint64_t& value)
{
    value = 0;
    for (int shift = 0; shift < 64 && !in.empty(); shift += 7) {
        const auto byte = static_cast<unsigned char>(in.front());
        in.remove_prefix(1);
        value |= static_cast<uint64_t>(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

inline void PutBytes(std::string& out, std::string_view bytes)
{
    PutCount(out, bytes.size());
    out.append(bytes);
}

inline bool GetBytes(std::string_view& in, std::string& bytes)
{
    uint64_t size = 0;
    if (!GetCount(in, size) || size > in.size())
        return false;
    bytes.assign(in.substr(0, size));
    in.remove_prefix(size);
    return true;
}

} // namespace parvane::packed
