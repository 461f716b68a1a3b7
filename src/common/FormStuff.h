#pragma once
// Sizing and reading list and grid controls.

#include <QList>
#include <cstdint>
#include <optional>
#include <vector>

class QAbstractButton;
class QHeaderView;
class QAbstractItemView;
class QWidget;

namespace parvane {

// The two passes of the column-resize rule, in twips. widths: one entry per column; exactly 0
// or at least 1 is an absolute width, between 0 and 1 a fraction of what remains, negative
// keeps the column's current width. Returns nothing when the count differs from columnCount.
// FlexGrid: whole twips, rounded half to even. ListView: fractional twips, not rounded.
std::optional<std::vector<double>> FlexGridColumnWidths(int columnCount, double outerWidthTwips,
    int scrollBarAllowance, const std::vector<double>& widths, const std::vector<double>& current);
std::optional<std::vector<double>> ListViewColumnWidths(int columnCount, double outerWidthTwips,
    int scrollBarAllowance, const std::vector<double>& widths, const std::vector<double>& current);

// The same applied to a view's horizontal header (widths converted from twips to pixels); on a
// wrong count the critical message of the rule is shown and nothing changes.
void FlexGrid_ColumnResize(QAbstractItemView* grid, const std::vector<double>& widths);
void ListView_ColumnResize(QAbstractItemView* list, const std::vector<double>& widths);

// Twips per pixel of the screen the widget is on (1440 / logical DPI).
double TwipsPerPixel(const QWidget* widget = nullptr);

// A designed length in twips as whole pixels of that screen.
int TwipsToPixels(int twips, const QWidget* widget = nullptr);

// The vertical scroll bar's width in twips plus 85, rounded half to even.
int16_t GetScrollBarAllowance();

// Checked items of a list whose model shows check boxes; 0 when it shows none.
int16_t CountCheckedItems(const QAbstractItemView* list);

// The index of the last checked button of the group (in the order given), or -1.
int32_t GetSelectedOptionIndex(const QList<QAbstractButton*>& options);

} // namespace parvane
