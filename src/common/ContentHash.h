#pragma once
// The hash that tells whether a file still holds exactly the bytes a run left in it: 128 bits
// of XXH3, fast enough to take of every byte a run writes.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace parvane {

using ContentDigest = std::array<uint8_t, 16>;

class ContentHasher {
public:
    ContentHasher();
    ~ContentHasher();
    ContentHasher(ContentHasher&&) noexcept;
    ContentHasher& operator=(ContentHasher&&) noexcept;
    void Add(std::string_view bytes);
    // The digest of everything added so far (adding may go on).
    ContentDigest Digest() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

ContentDigest HashBytes(std::string_view bytes);

// The digest of the first size bytes of an open file (read with pread from its start), or
// nothing with err set to the errno.
ContentDigest HashFile(int fd, int64_t size, int& err);

std::string DigestHex(const ContentDigest& digest);

} // namespace parvane
