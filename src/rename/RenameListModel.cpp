/*
 * Shows the list it owns as a flat table of two columns and passes edits on to the free functions
 * that work on a RenameList. Each edit changes the list first and then announces the touched
 * cells, so a view that reads back at once gets the new values. A single tick comes in through
 * setData, which also emits CheckChanged; the bulk operations emit only dataChanged. Replacing the
 * whole list is a model reset instead.
 */
#include "rename/RenameListModel.h"

#include "common/Utf8.h"
#include "rename/RenameNaming.h"

#include <algorithm>

namespace parvane {

RenameListModel::RenameListModel(QObject* parent)
    : QAbstractTableModel(parent)
{ }

int RenameListModel::rowCount(const QModelIndex& parent) const
{
    // Entries have no children: a valid parent must give 0, or a tree view would find the whole
    // list again beneath every row.
    return parent.isValid() ? 0 : static_cast<int>(list_.size());
}

int RenameListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant RenameListModel::data(const QModelIndex& index, int role) const
{
    // This also checks the row against rowCount, which keeps the list access below within bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const RenameEntry& entry = list_[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole)
        return FromUtf8(index.column() == OriginalColumn ? entry.OriginalName : entry.NewName);
    // The second column gives no check state at all, so the view draws no box there.
    if (role == Qt::CheckStateRole && index.column() == OriginalColumn)
        return static_cast<int>(entry.Checked ? Qt::Checked : Qt::Unchecked);
    return {};
}

QVariant RenameListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (section == OriginalColumn)
        return QStringLiteral("Original File");
    if (section == NewColumn)
        return QStringLiteral("New File");
    return {};
}

bool RenameListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != OriginalColumn
        || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    RenameEntry& entry = list_[static_cast<size_t>(index.row())];
    // Only the full Checked state ticks the entry; a partial state counts as unticked.
    const bool checked = value.toInt() == Qt::Checked;
    // Setting the state it already has succeeds without any signal, so listeners react to real
    // changes only.
    if (entry.Checked == checked)
        return true;
    entry.Checked = checked;
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    // Comes last, so a slot that reads List() already finds the new tick.
    Q_EMIT CheckChanged(index.row());
    return true;
}

Qt::ItemFlags RenameListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == OriginalColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

void RenameListModel::SetList(RenameList list)
{
    // The list may be replaced only between these two calls; the view then drops its selection and
    // indexes into the old rows.
    beginResetModel();
    list_ = std::move(list);
    endResetModel();
}

void RenameListModel::SetAllChecked(bool checked)
{
    // Qualified because the member of the same name hides the free function.
    parvane::SetAllChecked(list_, checked);
    // For an empty list the last row is -1, which RowsChanged ignores.
    RowsChanged(0, rowCount() - 1, OriginalColumn, OriginalColumn);
}

std::optional<int> RenameListModel::MoveEntry(int row, MoveDirection direction)
{
    // Tested before the cast, which would turn -1 into a huge row number.
    if (row < 0)
        return std::nullopt;
    const std::optional<size_t> moved
        = parvane::MoveEntry(list_, static_cast<size_t>(row), direction);
    if (!moved)
        return std::nullopt;
    // The two neighbours traded places: only their rows show something else.
    const int target = static_cast<int>(*moved);
    // Moving row 5 up gives target 4 and announces rows 4 to 5, in both columns since ticks and
    // names moved too.
    RowsChanged(std::min(row, target), std::max(row, target), OriginalColumn, NewColumn);
    return target;
}

void RenameListModel::AssignNewNames(
    std::string_view prefix, std::string_view startText, const QLocale& locale)
{
    // No span means invalid input or names that came out the same; either way the view has nothing
    // to redraw.
    if (const std::optional<RowSpan> changed
        = parvane::AssignNewNames(list_, prefix, startText, locale))
        RowsChanged(static_cast<int>(changed->first), static_cast<int>(changed->last), NewColumn,
            NewColumn);
}

void RenameListModel::RowsChanged(int first, int last, int firstColumn, int lastColumn)
{
    if (first > last)
        return;
    // No roles are named, which tells the view that any of them may have changed, the check state
    // included.
    Q_EMIT dataChanged(index(first, firstColumn), index(last, lastColumn));
}

} // namespace parvane
