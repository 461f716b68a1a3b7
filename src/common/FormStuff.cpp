/*
 * Sizes the columns of table and tree views from widths in twips, converts twips to pixels, and
 * reads checked items and buttons. A resize call measures the view and its header in twips, hands
 * those numbers to a rule that touches no widget, and applies the returned widths in pixels only
 * when the rule accepts them. The two rules share one calculation and differ only in whether the
 * widths they set are rounded. The results depend on the DPI of the widget or, without one, of the
 * primary screen.
 */
#include "common/FormStuff.h"

#include "common/Messages.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QTreeView>

#include <cmath>
#include <limits>

namespace parvane {

namespace {

double RoundHalfEven(double value)
{
    return std::nearbyint(value); // the default rounding mode sends halves to even
}

// The two passes shared by both rules; `whole` rounds every width set to whole twips.
std::optional<std::vector<double>> ColumnWidths(bool whole, int columnCount, double outerWidthTwips,
    int scrollBarAllowance, const std::vector<double>& widths, const std::vector<double>& current)
{
    if (columnCount < 0 || widths.size() != static_cast<size_t>(columnCount))
        return std::nullopt;
    std::vector<double> result(widths.size(), 0.0);
    for (size_t i = 0; i < result.size() && i < current.size(); ++i)
        result[i] = current[i];

    // What remains is kept in whole twips under both rules. With an outer width of 6000, an
    // allowance of 325 and widths 1000, 0.5 and 0.5, it goes from 5675 to 4675; each half is then
    // 2337.5, which becomes 2338 when rounding and stays 2337.5 otherwise.
    double available = RoundHalfEven(outerWidthTwips - scrollBarAllowance);
    for (size_t i = 0; i < widths.size(); ++i) {
        const double w = widths[i];
        if (w == 0 || w >= 1) {
            result[i] = whole ? RoundHalfEven(w) : w;
            // The width as given is subtracted, not its rounded result. This pass must finish
            // first, because a fraction may stand before a fixed width in the list.
            available = RoundHalfEven(available - w);
        }
    }
    // The remainder is not reduced here, so the order of the fractions does not matter. If the
    // fixed widths used up more than there was, it is negative and so are these results.
    for (size_t i = 0; i < widths.size(); ++i) {
        const double w = widths[i];
        if (w > 0 && w < 1)
            result[i] = whole ? RoundHalfEven(w * available) : w * available;
    }
    return result;
}

QHeaderView* HorizontalHeader(QAbstractItemView* view)
{
    if (auto* table = qobject_cast<QTableView*>(view))
        return table->horizontalHeader();
    if (auto* tree = qobject_cast<QTreeView*>(view))
        return tree->header();
    return nullptr;
}

using Rule = std::optional<std::vector<double>> (*)(
    int, double, int, const std::vector<double>&, const std::vector<double>&);

void ResizeColumns(QAbstractItemView* view, const std::vector<double>& widths, Rule rule,
    const char* name, const char* counted)
{
    // A null view, or one that is neither a table nor a tree, counts as having no columns: any
    // non-empty list of widths is then refused with the message.
    QHeaderView* header = view ? HorizontalHeader(view) : nullptr;
    const int count = header ? header->count() : 0;
    const double tpp = TwipsPerPixel(view);
    std::vector<double> current(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        current[static_cast<size_t>(i)] = header->sectionSize(i) * tpp;
    const double outer = view ? view->width() * tpp : 0.0;

    const auto result = rule(count, outer, GetScrollBarAllowance(), widths, current);
    if (!result) {
        ShowMessage(view, QString::fromLatin1(name),
            QStringLiteral("ERROR: ILLEGAL CALL TO %1.  ParamArray size does not match "
                           "the # of %2.")
                .arg(QLatin1String(name), QLatin1String(counted)),
            MsgIcon::Critical);
        return;
    }
    for (int i = 0; i < count; ++i) {
        if (widths[static_cast<size_t>(i)] < 0)
            continue; // keeps its width
        // A header cannot be narrower than nothing: a width at or below 0 hides the column.
        const int pixels = static_cast<int>(std::lround((*result)[static_cast<size_t>(i)] / tpp));
        // At 96 DPI a pixel is 15 twips, so 7 twips round to 0 pixels and hide the column, while 8
        // round to 1 pixel and show it, even if it was hidden before.
        header->setSectionHidden(i, pixels <= 0);
        if (pixels <= 0)
            continue;
        // The header's own minimum must not widen a column the rule makes narrow.
        if (pixels < header->minimumSectionSize())
            header->setMinimumSectionSize(pixels);
        // A minimum lowered for one column holds for the whole header and is not put back
        // afterwards.
        header->resizeSection(i, pixels);
    }
}

} // namespace

std::optional<std::vector<double>> FlexGridColumnWidths(int columnCount, double outerWidthTwips,
    int scrollBarAllowance, const std::vector<double>& widths, const std::vector<double>& current)
{
    return ColumnWidths(true, columnCount, outerWidthTwips, scrollBarAllowance, widths, current);
}

std::optional<std::vector<double>> ListViewColumnWidths(int columnCount, double outerWidthTwips,
    int scrollBarAllowance, const std::vector<double>& widths, const std::vector<double>& current)
{
    return ColumnWidths(false, columnCount, outerWidthTwips, scrollBarAllowance, widths, current);
}

void FlexGrid_ColumnResize(QAbstractItemView* grid, const std::vector<double>& widths)
{
    ResizeColumns(grid, widths, &FlexGridColumnWidths, "FlexGrid_ColumnResize", "columns");
}

void ListView_ColumnResize(QAbstractItemView* list, const std::vector<double>& widths)
{
    ResizeColumns(list, widths, &ListViewColumnWidths, "ListView_ColumnResize", "ColumnHeaders");
}

double TwipsPerPixel(const QWidget* widget)
{
    int dpi = 0;
    if (widget)
        dpi = widget->logicalDpiX();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        dpi = qRound(screen->logicalDotsPerInchX());
    // Falls back to 96 DPI, which gives 15, when there is no widget or screen to ask, so the
    // division never meets a zero.
    return 1440.0 / (dpi > 0 ? dpi : 96);
}

int TwipsToPixels(int twips, const QWidget* widget)
{
    return qRound(twips / TwipsPerPixel(widget));
}

int16_t GetScrollBarAllowance()
{
    // Without a widgets application there is no style to ask; 16 pixels is the common width.
    int extent = 16;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        extent = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // At 96 DPI with a 16 pixel bar this is 15 * 16 + 85 = 325.
    const double twips = RoundHalfEven(TwipsPerPixel() * extent + 85);
    constexpr double highest = std::numeric_limits<int16_t>::max();
    // The limit is applied before the cast, since converting a double outside the range of int16_t
    // is undefined.
    return static_cast<int16_t>(twips > highest ? highest : twips);
}

int16_t CountCheckedItems(const QAbstractItemView* list)
{
    const QAbstractItemModel* model = list ? list->model() : nullptr;
    if (!model)
        return 0;
    const QModelIndex root = list->rootIndex();
    const int rows = model->rowCount(root);
    int checked = 0;
    for (int row = 0; row < rows; ++row) {
        // Only column 0 of the rows directly below the view's root is looked at; nested rows are
        // not counted, nor are partially checked ones.
        const QModelIndex index = model->index(row, 0, root);
        if ((model->flags(index) & Qt::ItemIsUserCheckable)
            && index.data(Qt::CheckStateRole).toInt() == Qt::Checked)
            ++checked;
    }
    return static_cast<int16_t>(checked > std::numeric_limits<int16_t>::max()
            ? std::numeric_limits<int16_t>::max()
            : checked);
}

int32_t GetSelectedOptionIndex(const QList<QAbstractButton*>& options)
{
    int32_t selected = -1;
    // A null entry is skipped but keeps its place in the numbering, so a null followed by a
    // checked button gives 1.
    for (int i = 0; i < options.size(); ++i)
        if (options[i] && options[i]->isChecked())
            selected = i;
    return selected;
}

} // namespace parvane
