#pragma once
// Putting a sorted order of positions into effect: each element moves once, one cycle of the
// permutation at a time, with no second vector of elements (they may be large).

#include <cstdint>
#include <utility>
#include <vector>

namespace parvane {

// Position k takes the element that was at order[k]; order ends as 0, 1, 2, ...
template<class T> void ApplyOrder(std::vector<T>& items, std::vector<uint32_t>& order)
{
    for (uint32_t first = 0; first < order.size(); ++first) {
        if (order[first] == first)
            continue;
        T held = std::move(items[first]);
        uint32_t to = first;
        while (order[to] != first) {
            const uint32_t from = order[to];
            items[to] = std::move(items[from]);
            order[to] = to;
            to = from;
        }
        items[to] = std::move(held);
        order[to] = to;
    }
}

} // namespace parvane
