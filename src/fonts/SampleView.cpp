/*
 * Shows the sample page and drives its delegate through timed paint passes. Each paint starts a
 * pass, then reads the delegate's flags to plan a new layout, another paint, or the Drawn signal.
 * The turns between passes leave the event loop free for input.
 */
#include "fonts/SampleView.h"

#include "fonts/SampleDelegate.h"

#include <QScrollBar>
#include <QTimer>

namespace parvane {

SampleView::SampleView(QWidget* parent)
    : QListView(parent)
    , rows_(new SampleRowsModel(this))
    , delegate_(new SampleDelegate(rows_, this))
{
    setModel(rows_);
    setItemDelegate(delegate_);
    setUniformItemSizes(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that came and went as rows were measured would change the width they are laid out in.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setResizeMode(QListView::Adjust);
    setFocusPolicy(Qt::StrongFocus);
}

// The model comes first, because ContentChanged sizes its heights from the new rows.
void SampleView::SetContent(SampleContent content)
{
    rows_->SetContent(std::move(content));
    delegate_->ContentChanged();
    painted_ = false;
    verticalScrollBar()->setValue(0);
}

const SampleContent& SampleView::Content() const
{
    return rows_->Content();
}

QFont SampleView::SampleFont(int row) const
{
    return delegate_->SampleFont(row);
}

QStringList SampleView::SampleLines(int row) const
{
    return delegate_->SampleLines(row);
}

bool SampleView::InViewDrawn() const
{
    return painted_ && !delegate_->Deferred();
}

void SampleView::paintEvent(QPaintEvent* event)
{
    delegate_->BeginPass();
    QListView::paintEvent(event);
    painted_ = true;
    // Delayed, since the rows must not be laid out again inside their own paint. Drawn may be
    // emitted while this layout is still pending.
    if (delegate_->SizesChanged())
        scheduleDelayedItemsLayout();
    // With the viewport as context, the timer's call is dropped if the viewport is destroyed
    // first.
    if (delegate_->Deferred())
        QTimer::singleShot(0, viewport(), [viewport = viewport()] { viewport->update(); });
    else
        Q_EMIT Drawn();
}

} // namespace parvane
