#pragma once

namespace parvane {

// Registers the comparison window with the frame ("DirCompare", a new window per request).
void RegisterCompareTools();

} // namespace parvane
