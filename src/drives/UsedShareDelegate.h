#pragma once
// Paints a drive's used share as a bar behind the text of its cell (the cells whose model
// gives DriveListModel::UsedShareRole), at least half the cell's height, green while the drive
// is below 75 per cent full, amber to 90, red above; other cells are painted as usual.

#include <QStyledItemDelegate>

namespace parvane {

class UsedShareDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;

    // The bar's colour for a drive this full.
    static QColor BarColor(double usedShare);
};

} // namespace parvane
