#pragma once
// Rows of a list found by name: open addressing over one vector, so indexing the 100,000 names
// of a large folder costs no allocation per name. The names must outlive the index.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace parvane {

class NameIndex {
public:
    static constexpr size_t kNone = SIZE_MAX;

    explicit NameIndex(size_t expected = 0)
        : slots_(SlotCount(expected))
    { }

    // Adds name -> row unless the name is there already; returns the row stored for the name.
    size_t Insert(std::string_view name, size_t row)
    {
        if (2 * (count_ + 1) > slots_.size())
            Grow();
        Slot& slot = slots_[SlotOf(name)];
        if (slot.row == kEmpty) {
            slot = {name.data(), static_cast<uint32_t>(name.size()), static_cast<uint32_t>(row)};
            ++count_;
        }
        return slot.row;
    }

    // The row of the name, or kNone.
    size_t Find(std::string_view name) const
    {
        const uint32_t row = slots_[SlotOf(name)].row;
        return row == kEmpty ? kNone : row;
    }

private:
    static constexpr uint32_t kEmpty = UINT32_MAX;

    // 16 bytes: a folder's names and rows fit 32 bits.
    struct Slot {
        const char* data = nullptr;
        uint32_t size = 0;
        uint32_t row = kEmpty;

        std::string_view name() const { return {data, size}; }
    };

    // At most half full, so probes stay short.
    static size_t SlotCount(size_t expected)
    {
        size_t count = 16;
        while (count < 2 * expected)
            count *= 2;
        return count;
    }

    // The slot holding the name, or the free slot where it would go.
    size_t SlotOf(std::string_view name) const
    {
        const size_t mask = slots_.size() - 1;
        size_t at = std::hash<std::string_view> {}(name)&mask;
        while (slots_[at].row != kEmpty && slots_[at].name() != name)
            at = (at + 1) & mask;
        return at;
    }

    void Grow()
    {
        std::vector<Slot> old(slots_.size() * 2);
        std::swap(old, slots_);
        for (const Slot& slot : old)
            if (slot.row != kEmpty)
                slots_[SlotOf(slot.name())] = slot;
    }

    std::vector<Slot> slots_;
    size_t count_ = 0;
};

} // namespace parvane
