#pragma once

namespace parvane {

// Registers the image renamer window with the frame ("RenImages", a new window per request).
void RegisterRenameTools();

} // namespace parvane
