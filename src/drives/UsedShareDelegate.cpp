/*
 * Draws a cell in layers: background or selection, the bar, the text and last the focus frame. The
 * model decides which cells get a bar by giving a used share or nothing, and the bar's colour
 * comes from the fill level of that share.
 */
#include "drives/UsedShareDelegate.h"

#include "drives/DriveList.h"
#include "drives/DriveListModel.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>

namespace parvane {

// A share of 0.8 is Filling and gives amber.
QColor UsedShareDelegate::BarColor(double usedShare)
{
    // Light enough that the text drawn over the bar stays readable.
    switch (FillLevelOf(usedShare)) {
    case FillLevel::Roomy:
        return QColor(0x7c, 0xcf, 0x7f);
    case FillLevel::Filling:
        return QColor(0xff, 0xc8, 0x4a);
    case FillLevel::Full:
        return QColor(0xf2, 0x7a, 0x72);
    }
    return {};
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
    // Brings in the cell's text, font and alignment from the model, which the option passed in
    // does not yet hold.
    initStyleOption(&item, index);
    const QWidget* widget = item.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const bool selected = item.state & QStyle::State_Selected;

    // The cell's background (or selection), the bar, then the text on top.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, painter, widget);
    // Keeps the bar inside its cell whatever the model gives.
    const double used = std::clamp(share.toDouble(), 0.0, 1.0);
    // Three quarters of the cell, rounded down: 20 pixels give a bar of 15, with 2 above it. The
    // half, rounded up, still gives 1 for a cell of 1 pixel, where three quarters would give 0.
    const int height = std::max((item.rect.height() + 1) / 2, item.rect.height() * 3 / 4);
    // One pixel stays free at either side, so a cell 102 wide with a share of 0.75 gets a bar of
    // 75.
    QRect bar(item.rect.left() + 1, item.rect.top() + (item.rect.height() - height) / 2,
        qRound((item.rect.width() - 2) * used), height);
    if (bar.width() > 0)
        painter->fillRect(bar, BarColor(used));
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
    const QString text
        = item.fontMetrics.elidedText(item.text, item.textElideMode, textRect.width());
    style->drawItemText(painter, textRect, static_cast<int>(item.displayAlignment), item.palette,
        item.state & QStyle::State_Enabled, text,
        selected ? QPalette::HighlightedText : QPalette::Text);
    if (item.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Copies only the base part that both kinds of option share, such as the state and
        // palette.
        focus.QStyleOption::operator=(item);
        focus.rect = item.rect;
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
}

} // namespace parvane
