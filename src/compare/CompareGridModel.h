#pragma once
// The comparison grid: a table model over the result rows (no item per cell, so a million rows
// load at once), the header that merges "Folder / Filename" and "Comparison Result" over two
// columns each, and the delegate that centres the pictures.
//
// The rows stay in the order the comparison gave them (by name), which the repair and the report
// use. What the grid shows is a list of row numbers over them: sorted by a heading, and without
// the rows that are the same when only the differences are wanted.

#include "compare/CompareEngine.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace parvane {

class CompareGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { KindIcon, Name, ResultIcon, ResultText, FixSource, FixTarget, ColumnCount };
    // The comparison's own order (as it gave the rows), names in natural order, results.
    enum class SortKey { Comparison, Name, Result };

    explicit CompareGridModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Replaces every row (an empty vector clears the grid), in the comparison's order. The sort
    // and the filter stay as chosen; the fix boxes are offered again.
    void SetRows(std::vector<ComparisonRow> rows);
    // Hands the rows over and leaves the grid empty (SetRows puts them back).
    std::vector<ComparisonRow> TakeRows();
    // Every row in the comparison's order, shown or not.
    const std::vector<ComparisonRow>& Rows() const { return rows_; }
    // For the repair, which marks rows in place; call RowsChanged afterwards.
    std::vector<ComparisonRow>& MutableRows() { return rows_; }
    void RowsChanged();

    // Where a grid row's data stands in Rows(), and back (-1: not shown).
    size_t RowAt(int gridRow) const { return shown_[static_cast<size_t>(gridRow)]; }
    int GridRowOf(size_t row) const;
    // The row a grid cell shows, or null.
    const ComparisonRow* ShownRow(const QModelIndex& index) const;

    // Sorts what the grid shows, stably: in the comparison's own order, by name in natural
    // order (f2 before f10, case ignored, then the comparison's order) or by result (what the
    // row says, differences first). Rows are not moved, only their numbers.
    void Sort(SortKey key, Qt::SortOrder order);
    SortKey SortedBy() const { return sortKey_; }
    Qt::SortOrder SortOrder() const { return sortOrder_; }
    // Hides the rows that are the same (green) while on.
    void SetDifferencesOnly(bool on);
    bool DifferencesOnly() const { return differencesOnly_; }
    // Rows whose result is not the same.
    size_t DifferenceCount() const;

    // Once off (after a repair) the fix cells show no box and take no click.
    void SetFixOffered(bool offered);
    bool FixOffered() const { return fixOffered_; }

    // A click on a fix cell: a box is ticked or unticked, and ticking one direction clears the
    // other. Cells without a box do nothing. Returns whether anything changed.
    bool ToggleFix(const QModelIndex& index);

    // Ticks (or unticks) one direction (FixSource or FixTarget) on every row that offers it,
    // shown or not; a row ticked the other way loses that tick. Ticking leaves out the rows whose
    // copy would overwrite a newer file (they can still be ticked one by one). Returns the rows
    // changed.
    size_t SetAllFix(Column direction, bool on);
    // Whether SetAllFix(direction, on) would change anything.
    bool CanSetAllFix(Column direction, bool on) const;

    // Whether Fix in that direction would put an older file over the newer one.
    static bool OverwritesNewer(const ComparisonRow& row, Column direction);

    // Whether the cell shows a picture (the report and the delegate ask).
    static bool IsPictureColumn(int column);

private:
    QPixmap IconPicture(IconKey key) const;
    QPixmap MarkPicture(FixMark mark) const;
    // Rebuilds the shown rows from the sort and the filter; the selection follows its rows.
    void Arrange();
    std::vector<uint32_t> Arranged() const;

    std::vector<ComparisonRow> rows_;
    std::vector<uint32_t> shown_; // the rows the grid shows, in its order
    SortKey sortKey_ = SortKey::Comparison;
    std::vector<uint32_t> naturalOrder_; // the rows in natural order of names, once asked for
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool differencesOnly_ = false;
    bool fixOffered_ = true;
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

// A horizontal header that draws neighbouring sections with equal texts as one section, and
// takes a click on any part of it as a click on the whole heading.
class MergedHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit MergedHeaderView(QWidget* parent = nullptr);

    // The first and last section (logical) of the heading the section belongs to.
    std::pair<int, int> Heading(int logicalIndex) const;

Q_SIGNALS:
    // A click on a heading, named by its first section (the one that carries a sort mark).
    void HeadingClicked(int firstLogicalIndex);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    QString SectionText(int logicalIndex) const;
};

} // namespace parvane
