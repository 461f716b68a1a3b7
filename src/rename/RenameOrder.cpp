/*
 * Sorts the file list by way of row numbers: SortList drops the new names, picks a comparison for
 * the order and hands it to SortRows, which sorts indexes and then moves the entries. NaturalLess
 * walks two names run by run, taking digits by value and other text without regard to case. The
 * remaining functions turn an order into its word and back, and tell which facts must be read
 * before SortList can compare them.
 */
#include "rename/RenameOrder.h"

#include "common/TextCase.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace parvane {

namespace {

// Indexed by the enumerator's value in both directions, so the words must stand in the order of
// RenameOrder.
constexpr std::array<std::string_view, 5> kOrderWords
    = {"name", "natural", "taken", "modified", "size"};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The next run of digits, or of anything else, from `at`.
std::string_view NextRun(std::string_view text, size_t& at)
{
    // `at` must lie inside the text, as text[at] is read before any test; NaturalLess's loop
    // condition sees to that.
    const size_t start = at;
    const bool digits = IsDigit(text[at]);
    while (at < text.size() && IsDigit(text[at]) == digits)
        ++at;
    return text.substr(start, at - start);
}

// Two runs of digits by their value.
int CompareNumbers(std::string_view a, std::string_view b)
{
    // Without leading zeros the longer run is the larger number: "0010" becomes "10" and beats
    // "9". Nothing is converted to an integer, so long runs cannot overflow. "000" becomes empty
    // and equals "0".
    const auto significant = [](std::string_view digits) {
        const size_t first = digits.find_first_not_of('0');
        return first == std::string_view::npos ? std::string_view() : digits.substr(first);
    };
    a = significant(a);
    b = significant(b);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

// Sorts the rows of the list by a key (stable: ties keep the listing's order), then puts the
// entries in place in one pass.
template<typename Less> void SortRows(RenameList& list, Less less)
{
    std::vector<uint32_t> rows(list.size());
    std::iota(rows.begin(), rows.end(), 0u);
    std::stable_sort(
        rows.begin(), rows.end(), [&](uint32_t a, uint32_t b) { return less(list[a], list[b]); });
    RenameList sorted;
    sorted.reserve(list.size());
    for (const uint32_t row : rows)
        sorted.push_back(std::move(list[row]));
    list = std::move(sorted);
}

} // namespace

std::string_view OrderWord(RenameOrder order)
{
    return kOrderWords[static_cast<size_t>(order)];
}

std::optional<RenameOrder> OrderFromWord(std::string_view word)
{
    for (size_t i = 0; i < kOrderWords.size(); ++i)
        if (word == kOrderWords[i])
            return static_cast<RenameOrder>(i);
    return std::nullopt;
}

uint8_t FactsFor(RenameOrder order)
{
    switch (order) {
    case RenameOrder::Taken:
        return kNeedTaken;
    case RenameOrder::Modified:
    case RenameOrder::Size:
        return kNeedFileTimes;
    case RenameOrder::Name:
    case RenameOrder::Natural:
        break;
    }
    return kNeedNothing;
}

bool NaturalLess(std::string_view a, std::string_view b)
{
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const std::string_view runA = NextRun(a, i);
        const std::string_view runB = NextRun(b, j);
        // A run holds at least one character, so front() is valid. A digit run against a text run
        // is compared as text.
        const int order = IsDigit(runA.front()) && IsDigit(runB.front())
            ? CompareNumbers(runA, runB)
            : CompareNoCase(runA, runB);
        if (order != 0)
            return order < 0;
    }
    // At most one name has text left here; the one that ran out comes first, so "photo" precedes
    // "photo2".
    if (i < a.size() || j < b.size())
        return j < b.size();
    return NameLess(a, b);
}

void SortList(RenameList& list, RenameOrder order)
{
    for (RenameEntry& entry : list)
        entry.NewName.clear();
    switch (order) {
    case RenameOrder::Name:
        // Nothing is sorted back: a list already put in another order would stay in it.
        return;
    case RenameOrder::Natural:
        return SortRows(list, [](const RenameEntry& a, const RenameEntry& b) {
            return NaturalLess(a.OriginalName, b.OriginalName);
        });
    case RenameOrder::Taken:
        return SortRows(list, [](const RenameEntry& a, const RenameEntry& b) {
            return a.facts.takenMs < b.facts.takenMs;
        });
    case RenameOrder::Modified:
        return SortRows(list, [](const RenameEntry& a, const RenameEntry& b) {
            return a.facts.modifiedNs < b.facts.modifiedNs;
        });
    case RenameOrder::Size:
        return SortRows(list,
            [](const RenameEntry& a, const RenameEntry& b) { return a.facts.size < b.facts.size; });
    }
}

} // namespace parvane
