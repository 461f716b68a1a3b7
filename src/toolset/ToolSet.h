#pragma once
// Every tool of the program, registered with the frame in one call. A new tool adds its one
// registration call here (and its folder to PARVANE_TOOLS in the top CMakeLists.txt).

namespace parvane {

void RegisterAllTools();

} // namespace parvane
