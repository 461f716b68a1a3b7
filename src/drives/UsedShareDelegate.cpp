/*
 * Draws a cell with a translucent bar behind its text, as wide as the share the model gives for
 * it. A cell without a share goes whole to the base class. The others are painted here layer by
 * layer, because the stock painting does background and text in one call and leaves no place for a
 * bar between them.
 */
#include "drives/UsedShareDelegate.h"

#include "drives/DriveListModel.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>

namespace parvane {

QColor UsedShareDelegate::BarColor(const QPalette& palette, bool selected)
{
    // Low alpha lets the background show through: 70 of 255 is about 27 per cent, 90 about 35.
    QColor color = palette.color(selected ? QPalette::HighlightedText : QPalette::Highlight);
    color.setAlpha(selected ? 70 : 90);
    return color;
}

void UsedShareDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant share = index.data(DriveListModel::UsedShareRole);
    if (!share.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    const QWidget* widget = item.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const bool selected = item.state & QStyle::State_Selected;

    // The cell's background (or selection), the bar, then the text on top.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, painter, widget);
    QRect bar = item.rect.adjusted(1, 2, -1, -2);
    // Clamped so the bar stays inside the cell: of 200 pixels, 0.25 fills 50 and 1.3 fills 200.
    bar.setWidth(qRound(bar.width() * std::clamp(share.toDouble(), 0.0, 1.0)));
    if (bar.width() > 0)
        painter->fillRect(bar, BarColor(item.palette, selected));
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
    const QString text
        = item.fontMetrics.elidedText(item.text, item.textElideMode, textRect.width());
    style->drawItemText(painter, textRect, static_cast<int>(item.displayAlignment), item.palette,
        item.state & QStyle::State_Enabled, text,
        selected ? QPalette::HighlightedText : QPalette::Text);
    if (item.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(item);
        focus.rect = item.rect;
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
}

} // namespace parvane
