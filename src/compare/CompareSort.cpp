#include "compare/CompareSort.h"

#include "common/Permutation.h"
#include "common/TextCase.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <thread>

namespace parvane {

namespace {

// A stable sort of order by less, in chunks sorted side by side and then merged pairwise
// (earlier chunk first on ties, so the result is the one-thread stable sort's).
template<class Less> void StableSortOn(std::vector<uint32_t>& order, Less less, unsigned threads)
{
    constexpr size_t kLeastChunk = size_t(1) << 14;
    const size_t chunks = std::min<size_t>(threads, order.size() / kLeastChunk);
    if (chunks <= 1) {
        std::stable_sort(order.begin(), order.end(), less);
        return;
    }
    std::vector<size_t> bounds;
    for (size_t i = 0; i <= chunks; ++i)
        bounds.push_back(order.size() * i / chunks);
    const auto at
        = [](std::vector<uint32_t>& v, size_t i) { return v.begin() + static_cast<ptrdiff_t>(i); };
    {
        std::vector<std::jthread> sorting;
        for (size_t i = 0; i < chunks; ++i)
            sorting.emplace_back(
                [&, i] { std::stable_sort(at(order, bounds[i]), at(order, bounds[i + 1]), less); });
    }
    std::vector<uint32_t> merged(order.size());
    while (bounds.size() > 2) {
        std::vector<size_t> next;
        {
            std::vector<std::jthread> merging;
            for (size_t i = 0; i + 1 < bounds.size(); i += 2) {
                next.push_back(bounds[i]);
                // A last chunk without a partner is copied as it is.
                const size_t middle = bounds[i + 1];
                const size_t end = i + 2 < bounds.size() ? bounds[i + 2] : middle;
                merging.emplace_back([&, from = bounds[i], middle, end] {
                    std::merge(at(order, from), at(order, middle), at(order, middle),
                        at(order, end), at(merged, from), less);
                });
            }
            next.push_back(order.size());
        }
        order.swap(merged);
        bounds.swap(next);
    }
}

// Merges the sorted ranges [from, middle) and [middle, end) of order, stably (on a tie the first
// range's element first). Each element of the second range finds its place among the first's
// by steps that double from where the one before it went, then halve: the target walk's few rows
// among the source walk's many cost a few comparisons each, not one a row passed over.
template<class Less>
void GallopMerge(std::vector<uint32_t>& order, size_t from, size_t middle, size_t end, Less less,
    std::vector<uint32_t>& merged)
{
    const auto at = [&](size_t i) { return order.begin() + static_cast<ptrdiff_t>(i); };
    merged.clear();
    size_t left = from;
    for (size_t right = middle; right < end; ++right) {
        const uint32_t item = order[right];
        // Every element before low goes before item; the first that goes after it is at or
        // after low, and at or before probe.
        size_t low = left;
        size_t probe = left;
        for (size_t step = 1; probe < middle && !less(item, order[probe]); step *= 2) {
            low = probe + 1;
            probe = low + step;
        }
        const auto place = std::upper_bound(at(low), at(std::min(probe, middle)), item, less);
        merged.insert(merged.end(), at(left), place);
        merged.push_back(item);
        left = static_cast<size_t>(place - order.begin());
    }
    merged.insert(merged.end(), at(left), at(middle));
    std::copy(merged.begin(), merged.end(), at(from));
}

// Stable, by display name without regard to case. The sort moves row positions rather than the
// rows, so its scratch space is a few bytes per row instead of half the rows again; the rows are
// then put in place one cycle of the permutation at a time.
} // namespace

namespace {

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// The length of the UTF-8 character that starts with lead (1 for a stray byte).
size_t CharLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    if (lead >= 0xE0)
        return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

} // namespace

int NaturalCompare(std::string_view a, std::string_view b)
{
    // Bytes equal in both compare equal: start where they first differ, moved back to the start
    // of a run of digits and of a character.
    size_t start = 0;
    const size_t common = std::min(a.size(), b.size());
    while (start < common && a[start] == b[start])
        ++start;
    const auto continuation = [](std::string_view text, size_t at) {
        return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
    };
    while (start > 0
        && (IsDigit(static_cast<unsigned char>(a[start - 1])) || continuation(a, start)
            || continuation(b, start)))
        --start;
    size_t i = start;
    size_t j = start;
    while (i < a.size() && j < b.size()) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        if (IsDigit(ca) && IsDigit(cb)) {
            // Two numbers: without their leading zeros, the longer is the greater.
            while (i < a.size() && a[i] == '0')
                ++i;
            while (j < b.size() && b[j] == '0')
                ++j;
            size_t endA = i;
            size_t endB = j;
            while (endA < a.size() && IsDigit(static_cast<unsigned char>(a[endA])))
                ++endA;
            while (endB < b.size() && IsDigit(static_cast<unsigned char>(b[endB])))
                ++endB;
            if (endA - i != endB - j)
                return endA - i < endB - j ? -1 : 1;
            if (const int digits = a.substr(i, endA - i).compare(b.substr(j, endB - j)))
                return digits < 0 ? -1 : 1;
            i = endA;
            j = endB;
            continue;
        }
        if (ca < 0x80 && cb < 0x80) {
            const auto lower = [](unsigned char c) {
                return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
            };
            if (lower(ca) != lower(cb))
                return lower(ca) < lower(cb) ? -1 : 1;
            ++i;
            ++j;
            continue;
        }
        const size_t lengthA = std::min(CharLength(ca), a.size() - i);
        const size_t lengthB = std::min(CharLength(cb), b.size() - j);
        if (const int byCase = CompareNoCase(a.substr(i, lengthA), b.substr(j, lengthB)))
            return byCase;
        i += lengthA;
        j += lengthB;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

std::vector<uint32_t> NaturalOrder(const std::vector<ComparisonRow>& rows, unsigned threads)
{
    std::vector<uint32_t> order(rows.size());
    std::iota(order.begin(), order.end(), 0u);
    StableSortOn(
        order,
        [&](uint32_t a, uint32_t b) {
            return NaturalCompare(rows[a].displayName, rows[b].displayName) < 0;
        },
        threads);
    return order;
}

void SortComparisonRows(std::vector<ComparisonRow>& rows, unsigned threads)
{
    auto byName = [](const ComparisonRow& a, const ComparisonRow& b) {
        return CompareNoCase(a.displayName, b.displayName) < 0;
    };
    if (rows.size() >= std::numeric_limits<uint32_t>::max()) {
        std::stable_sort(rows.begin(), rows.end(), byName);
        return;
    }
    std::vector<uint32_t> order(rows.size());
    std::iota(order.begin(), order.end(), 0u);
    const auto less = [&](uint32_t a, uint32_t b) { return byName(rows[a], rows[b]); };
    // The walks give their rows in name order but for a few: those of the target walk after
    // those of the source walk, and a name that sorts before a folder's own sub-paths. Those
    // few runs in order are merged; anything else is sorted.
    constexpr size_t kFewRuns = 64;
    std::vector<size_t> runs {0};
    {
        // Where a run ends, looked for side by side in parts of the rows; a part stops at more
        // than a few.
        constexpr size_t kLeastPart = size_t(1) << 15;
        const size_t parts
            = std::max<size_t>(1, std::min<size_t>(threads, rows.size() / kLeastPart));
        std::vector<std::vector<size_t>> found(parts);
        const auto look = [&](size_t part) {
            const size_t from = std::max<size_t>(1, rows.size() * part / parts);
            const size_t to = rows.size() * (part + 1) / parts;
            for (size_t i = from; i < to && found[part].size() <= kFewRuns; ++i)
                if (byName(rows[i], rows[i - 1]))
                    found[part].push_back(i);
        };
        if (parts == 1) {
            look(0);
        } else {
            std::vector<std::jthread> looking;
            for (size_t part = 0; part < parts; ++part)
                looking.emplace_back(look, part);
        }
        for (const std::vector<size_t>& part : found)
            runs.insert(runs.end(), part.begin(), part.end());
    }
    if (runs.size() == 1)
        return; // already in order
    if (runs.size() <= kFewRuns) {
        runs.push_back(rows.size());
        std::vector<uint32_t> scratch;
        while (runs.size() > 2) {
            std::vector<size_t> merged;
            for (size_t r = 0; r + 2 < runs.size() + 1; r += 2) {
                merged.push_back(runs[r]);
                if (r + 2 < runs.size())
                    GallopMerge(order, runs[r], runs[r + 1], runs[r + 2], less, scratch);
            }
            merged.push_back(rows.size());
            runs.swap(merged);
        }
    } else {
        StableSortOn(order, less, threads);
    }
    ApplyOrder(rows, order);
}

} // namespace parvane
