#pragma once
// Paints a drive's used share as a bar behind the text of its cell (the cells whose model
// gives DriveListModel::UsedShareRole); other cells are painted as usual.

#include <QStyledItemDelegate>

namespace parvane {

class UsedShareDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;

    // The bar's colour over a cell that is (or is not) selected.
    static QColor BarColor(const QPalette& palette, bool selected);
};

} // namespace parvane
