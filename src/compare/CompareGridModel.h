#pragma once
// The comparison grid: a table model over the result rows (no item per cell, so a million rows
// load at once), the header that merges "Folder / Filename" and "Comparison Result" over two
// columns each, and the delegate that centres the pictures.

#include "compare/CompareEngine.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <array>
#include <vector>

namespace parvane {

class CompareGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { KindIcon, Name, ResultIcon, ResultText, FixSource, FixTarget, ColumnCount };

    explicit CompareGridModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Replaces every row (an empty vector clears the grid).
    void SetRows(std::vector<ComparisonRow> rows);
    const std::vector<ComparisonRow>& Rows() const { return rows_; }
    // For the repair, which marks rows in place; call RowsChanged afterwards.
    std::vector<ComparisonRow>& MutableRows() { return rows_; }
    void RowsChanged();

    // A click on a fix cell: a box is ticked or unticked, and ticking one direction clears the
    // other. Cells without a box do nothing. Returns whether anything changed.
    bool ToggleFix(const QModelIndex& index);

    // Whether the cell shows a picture (the report and the delegate ask).
    static bool IsPictureColumn(int column);

private:
    QPixmap IconPicture(IconKey key) const;
    QPixmap MarkPicture(FixMark mark) const;

    std::vector<ComparisonRow> rows_;
    std::array<QPixmap, 7> icons_; // by IconKey
    QPixmap checkOn_;
    QPixmap checkOff_;
};

// Paints the pictures of the icon and fix columns centred in their cells.
class CompareGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
};

// A horizontal header that draws neighbouring sections with equal texts as one section.
class MergedHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit MergedHeaderView(QWidget* parent = nullptr);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    QString SectionText(int logicalIndex) const;
};

} // namespace parvane
