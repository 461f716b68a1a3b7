/*
 * Computes 128-bit XXH3 digests of bytes in memory, of pieces added one after another, and of the
 * start of an open file. The file form feeds its reads to the same incremental hasher, and every
 * path ends in one conversion to a fixed byte order, so equal bytes give equal digests whichever
 * way they were hashed.
 */
#include "common/ContentHash.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>
#include <vector>
#include <xxhash.h>

namespace parvane {

// Owns the xxHash state: it is reset once before the first update and freed with the hasher.
struct ContentHasher::State {
    XXH3_state_t* xxh = XXH3_createState();
    State() { XXH3_128bits_reset(xxh); }
    ~State() { XXH3_freeState(xxh); }
};

namespace {

ContentDigest ToDigest(XXH128_hash_t hash)
{
    // The canonical form is big-endian, so a digest is the same on every machine.
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, hash);
    ContentDigest digest;
    for (size_t i = 0; i < digest.size(); ++i)
        digest[i] = canonical.digest[i];
    return digest;
}

} // namespace

ContentHasher::ContentHasher()
    : state_(std::make_unique<State>())
{ }
// Defaulted here, where State is complete, as unique_ptr needs to delete it.
ContentHasher::~ContentHasher() = default;
ContentHasher::ContentHasher(ContentHasher&&) noexcept = default;
ContentHasher& ContentHasher::operator=(ContentHasher&&) noexcept = default;

void ContentHasher::Add(std::string_view bytes)
{
    XXH3_128bits_update(state_->xxh, bytes.data(), bytes.size());
}

ContentDigest ContentHasher::Digest() const
{
    return ToDigest(XXH3_128bits_digest(state_->xxh));
}

ContentDigest HashBytes(std::string_view bytes)
{
    return ToDigest(XXH3_128bits(bytes.data(), bytes.size()));
}

ContentDigest HashFile(int fd, int64_t size, int& err)
{
    err = 0;
    ContentHasher hasher;
    // Between 1 byte and 1 MiB: size 0 still gives a buffer of 1, and 5 MiB gives 1 MiB.
    std::vector<char> buffer(
        static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(size, 1), 1 << 20)));
    int64_t at = 0;
    while (at < size) {
        // pread leaves the descriptor's own position alone. The request is capped at size - at, so
        // bytes past size are not hashed even if the file has grown.
        const ssize_t n = ::pread(fd, buffer.data(),
            static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(buffer.size()), size - at)),
            at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            // The digest returned here is all zeros; callers must look at err to tell a failure.
            return {};
        }
        if (n == 0)
            break; // shorter than told: the digest of what is there
        hasher.Add({buffer.data(), static_cast<size_t>(n)});
        at += n;
    }
    return hasher.Digest();
}

std::string DigestHex(const ContentDigest& digest)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : digest) {
        // High half first: byte 0xAF becomes "af", so 16 bytes give 32 digits.
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
    }
    return text;
}

} // namespace parvane
