#pragma once

namespace parvane {

// Registers the font sample window with the frame ("FontDisplay", one shared window).
void RegisterFontTools();

} // namespace parvane
