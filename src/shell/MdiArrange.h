#pragma once
// Arrangements of the frame's child windows that QMdiArea does not offer itself.

class QMdiArea;

namespace parvane {

// The open, not minimized children one above another, each the full width of the area.
void TileHorizontally(QMdiArea* area);
// The open, not minimized children side by side, each the full height of the area.
void TileVertically(QMdiArea* area);
// The minimized children in rows along the bottom edge, from the left.
void ArrangeIcons(QMdiArea* area);

} // namespace parvane
