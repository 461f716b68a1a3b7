#pragma once
// The final order of a comparison's rows (inside the engine).

#include "compare/CompareEngine.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace parvane {

// Sorts the rows by display name without regard to case, stable (rows with names equal but for
// case keep the walks' order), on up to threads threads; the result is the same for any count.
void SortComparisonRows(std::vector<ComparisonRow>& rows, unsigned threads);

// Natural order, as people count: a run of digits compares by its number (f2 before f10,
// f007 with f7), everything else without regard to case. <0, 0 or >0.
int NaturalCompare(std::string_view a, std::string_view b);

// The positions of the rows in natural order of their names, stable (rows whose names compare
// equal keep their order), on up to threads threads.
std::vector<uint32_t> NaturalOrder(const std::vector<ComparisonRow>& rows, unsigned threads);

} // namespace parvane
