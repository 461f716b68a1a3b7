#pragma once

namespace parvane {

// Registers the skeleton tool's window with the frame ("Count", a new window per request).
void RegisterCountTools();

} // namespace parvane
