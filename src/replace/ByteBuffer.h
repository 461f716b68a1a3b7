#pragma once
// A byte buffer reused across files: it grows when asked and keeps its capacity, and never
// fills what it gives with zeros first (a string's resize would, for every file).

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace parvane {

class ByteBuffer {
public:
    char* data() { return bytes_.get(); }
    const char* data() const { return bytes_.get(); }
    size_t size() const { return size_; }
    std::string_view View() const { return {bytes_.get(), size_}; }

    // Room for at least `size` bytes in all; the content up to size() is kept.
    void Reserve(size_t size)
    {
        if (size <= capacity_)
            return;
        const size_t capacity = std::max(size, capacity_ + capacity_ / 2);
        auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
        if (size_ > 0)
            std::memcpy(bigger.get(), bytes_.get(), size_);
        bytes_ = std::move(bigger);
        capacity_ = capacity;
    }
    // The size, within the capacity (the bytes up to it were written by the caller).
    void SetSize(size_t size) { size_ = size; }
    void Clear() { size_ = 0; }
    // Drops the first n bytes, moving the rest to the front.
    void DropFront(size_t n)
    {
        std::memmove(bytes_.get(), bytes_.get() + n, size_ - n);
        size_ -= n;
    }

private:
    std::unique_ptr<char[]> bytes_;
    size_t capacity_ = 0;
    size_t size_ = 0;
};

} // namespace parvane
