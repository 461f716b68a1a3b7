/*
 * Answers the view from three vectors that run parallel to the rows: names, check marks and
 * missing counts. SetFonts fills the first two and empties the third, which stays empty until
 * SetMissingCounts delivers one count per row. Later changes emit dataChanged with just the roles
 * they touch. CheckedItems goes from rows back to the list's own items, so names and marks must
 * keep the list's order.
 */
#include "fonts/FontListModel.h"

#include "common/Utf8.h"
#include "fonts/FontList.h"

#include <QBrush>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <algorithm>

namespace parvane {

FontListModel::FontListModel(QObject* parent)
    : QAbstractListModel(parent)
{ }

FontListModel::~FontListModel() = default;

// A valid parent is itself a row, and rows have no children, hence 0.
int FontListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

QVariant FontListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const auto row = static_cast<size_t>(index.row());
    const int missing = missing_.empty() ? 0 : missing_[row];
    switch (role) {
    case Qt::DisplayRole:
        return names_[row];
    case Qt::CheckStateRole:
        return checked_[row] ? Qt::Checked : Qt::Unchecked;
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        if (missing > 0)
            return FromUtf8(LacksTooltip(missing));
        return {};
    case Qt::ForegroundRole:
        if (missing > 0)
            return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        return {};
    case Qt::FontRole:
        if (missing > 0) {
            QFont italic;
            italic.setItalic(true);
            return italic;
        }
        return {};
    default:
        return {};
    }
}

bool FontListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= rowCount())
        return false;
    // A partly checked value counts as unchecked.
    const bool checked = value.toInt() == Qt::Checked;
    checked_[static_cast<size_t>(index.row())] = checked;
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags FontListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable
        | Qt::ItemNeverHasChildren;
}

void FontListModel::SetFonts(std::shared_ptr<const FontList> fonts)
{
    // The number of rows may change, so the vectors are swapped inside a reset, which makes views
    // drop their old indexes.
    beginResetModel();
    fonts_ = std::move(fonts);
    names_.clear();
    checked_.clear();
    // Counts left from the list before would be read by the new rows, past their end if the new
    // list is longer.
    missing_.clear();
    if (fonts_) {
        names_.reserve(fonts_->items().size());
        checked_.reserve(fonts_->items().size());
        for (const FontListItem& item : fonts_->items()) {
            names_.push_back(FromUtf8(item.text));
            checked_.push_back(item.checked);
        }
    }
    endResetModel();
}

void FontListModel::SetAllChecked(bool checked)
{
    // Without rows the last index below would be row -1, which is invalid.
    if (names_.empty())
        return;
    std::fill(checked_.begin(), checked_.end(), checked);
    Q_EMIT dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
}

void FontListModel::SetChecked(const std::vector<int>& rows, bool checked)
{
    if (rows.empty())
        return;
    for (const int row : rows)
        checked_.at(static_cast<size_t>(row)) = checked;
    // One signal spans the lowest to the highest row, so the rows may come in any order: 7, 2, 4
    // reports 2 to 7, and those between are merely refreshed.
    const auto [first, last] = std::minmax_element(rows.begin(), rows.end());
    Q_EMIT dataChanged(index(*first), index(*last), {Qt::CheckStateRole});
}

std::vector<const FontListItem*> FontListModel::CheckedItems() const
{
    std::vector<const FontListItem*> checked;
    if (!fonts_)
        return checked;
    const std::vector<FontListItem>& items = fonts_->items();
    for (size_t row = 0; row < items.size(); ++row)
        if (checked_[row])
            checked.push_back(&items[row]);
    return checked;
}

void FontListModel::SetMissingCounts(std::vector<int> counts)
{
    // Drops counts whose number does not fit the rows, which data() indexes unchecked, and spares
    // a repaint when nothing changed.
    if (counts.size() != names_.size() || names_.empty() || counts == missing_)
        return;
    missing_ = std::move(counts);
    Q_EMIT dataChanged(index(0), index(rowCount() - 1),
        {Qt::ToolTipRole, Qt::AccessibleDescriptionRole, Qt::ForegroundRole, Qt::FontRole});
}

// Gives 0 for a row out of range and while no counts have arrived.
int FontListModel::MissingCount(int row) const
{
    if (row < 0 || static_cast<size_t>(row) >= missing_.size())
        return 0;
    return missing_[static_cast<size_t>(row)];
}

} // namespace parvane
