#pragma once
// The final order of a comparison's rows (inside the engine).

#include "compare/CompareEngine.h"

#include <vector>

namespace parvane {

// Sorts the rows by display name without regard to case, stable (rows with names equal but for
// case keep the walks' order), on up to threads threads; the result is the same for any count.
void SortComparisonRows(std::vector<ComparisonRow>& rows, unsigned threads);

} // namespace parvane
