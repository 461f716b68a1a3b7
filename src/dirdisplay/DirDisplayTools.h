#pragma once

namespace parvane {

// Registers the directory display window with the frame ("DirDisplay", a new window per request).
void RegisterDirDisplayTools();

} // namespace parvane
