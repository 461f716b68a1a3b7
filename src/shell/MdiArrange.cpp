/*
 * Places the child windows of an MDI area by setting their geometry directly. Both tilings share
 * one routine that divides the viewport along an axis, while the icon arrangement fills rows from
 * the bottom edge upward. Hidden children are passed over in each case.
 */
#include "shell/MdiArrange.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace parvane {

namespace {

// Stacking order runs from back to front, so the topmost child ends up in the last strip.
QList<QMdiSubWindow*> Tileable(QMdiArea* area)
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* window : area->subWindowList(QMdiArea::StackingOrder))
        if (window->isVisible() && !window->isMinimized())
            windows.append(window);
    return windows;
}

// Children in equal strips along one axis; the last strip takes what rounding leaves. A child
// is never made smaller than its least size: the strips then run past the area, which scrolls.
void Tile(QMdiArea* area, Qt::Orientation stacking)
{
    const QList<QMdiSubWindow*> windows = Tileable(area);
    if (windows.isEmpty())
        return;
    const QRect room = area->viewport()->rect();
    const int count = static_cast<int>(windows.size());
    const bool rows = stacking == Qt::Vertical;
    const int length = rows ? room.height() : room.width();
    const int step = std::max(1, length / count);
    int start = 0;
    for (int i = 0; i < count; ++i) {
        QMdiSubWindow* window = windows.at(i);
        if (window->isMaximized())
            window->showNormal();
        const QSize least = window->minimumSize();
        // With 100 pixels and three children the strips are 33, 33 and 34. If least sizes have
        // already pushed start past the end, the remainder becomes 0 and the least size decides.
        int size = i == count - 1 ? std::max(length - start, 0) : step;
        size = std::max(size, rows ? least.height() : least.width());
        if (rows)
            window->setGeometry(0, start, std::max(room.width(), least.width()), size);
        else
            window->setGeometry(start, 0, size, std::max(room.height(), least.height()));
        start += size;
    }
}

} // namespace

void TileHorizontally(QMdiArea* area)
{
    // The orientation is the direction in which strips follow one another, hence vertical for
    // full-width rows.
    Tile(area, Qt::Vertical);
}

void TileVertically(QMdiArea* area)
{
    Tile(area, Qt::Horizontal);
}

void ArrangeIcons(QMdiArea* area)
{
    const QRect room = area->viewport()->rect();
    int x = 0;
    // QRect::bottom() is the last row inside the rectangle; one more gives the edge the icons
    // stand on.
    int bottom = room.bottom() + 1;
    int rowHeight = 0;
    for (QMdiSubWindow* window : area->subWindowList(QMdiArea::CreationOrder)) {
        if (!window->isVisible() || !window->isMinimized())
            continue;
        const QSize size = window->size();
        // In a room 500 wide, a third icon of width 200 would reach 600, so it starts a new row
        // above the tallest icon of this one.
        if (x > 0 && x + size.width() > room.width()) {
            x = 0;
            bottom -= rowHeight;
            rowHeight = 0;
        }
        window->move(x, bottom - size.height());
        x += size.width();
        rowHeight = std::max(rowHeight, size.height());
    }
}

} // namespace parvane
