#pragma once
// The orders the file list can be put in before it is numbered. Name is the listing's own
// order; the others sort on a key, the listing's order settling ties, oldest or smallest first.

#include "rename/RenameList.h"

#include <optional>
#include <string_view>

namespace parvane {

enum class RenameOrder {
    Name, // the listing's order: names without regard to case
    Natural, // the same, with runs of digits compared as numbers (photo_2 before photo_10)
    Taken, // the date the photo was taken, else its modification time
    Modified,
    Size,
};

// The order's settings and command-line word ("name", "natural", "taken", "modified", "size").
std::string_view OrderWord(RenameOrder order);
std::optional<RenameOrder> OrderFromWord(std::string_view word);

// The facts the order sorts on.
uint8_t FactsFor(RenameOrder order);

// Names in natural order: runs of digits compare by their value, the rest as NameLess does;
// names alike in that way fall back to NameLess (photo_02 before photo_2). A strict weak order.
bool NaturalLess(std::string_view a, std::string_view b);

// Puts a list that is in the listing's order into the given order (its facts read already).
// The new names are dropped, as they belong to places in the old order.
void SortList(RenameList& list, RenameOrder order);

} // namespace parvane
