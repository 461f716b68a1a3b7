#pragma once

namespace parvane {

// Registers the find and replace window with the frame ("Replace", a new window per request).
void RegisterReplaceTools();

} // namespace parvane
