#pragma once

namespace parvane {

// Registers the drive information window with the frame ("Drive", one shared window).
void RegisterDriveTools();

} // namespace parvane
