/*
 * Qt stacks override cursors, so active_ makes repeated Suspend or Resume calls harmless: an
 * object pushes at most one cursor and pops only its own.
 */
#include "controls/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace parvane {

WaitCursor::WaitCursor()
{
    Resume();
}

WaitCursor::~WaitCursor()
{
    Suspend();
}

void WaitCursor::Suspend()
{
    if (active_)
        QGuiApplication::restoreOverrideCursor();
    active_ = false;
}

void WaitCursor::Resume()
{
    if (!active_)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    active_ = true;
}

} // namespace parvane
