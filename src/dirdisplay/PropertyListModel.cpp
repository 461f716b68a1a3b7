/*
 * Presents a property list to Qt views as a flat, checkable list, in which the row is the position
 * in the output. Each change is announced through the matching Qt signal, so views stay in step
 * without a reload, and only the check mark can be changed through setData.
 */
#include "dirdisplay/PropertyListModel.h"

#include "common/Utf8.h"

namespace parvane {

PropertyListModel::PropertyListModel(QObject* parent)
    : QAbstractListModel(parent)
{ }

void PropertyListModel::SetProperties(PropertyList properties)
{
    beginResetModel();
    properties_ = std::move(properties);
    endResetModel();
}

bool PropertyListModel::MoveEntry(int row, int step)
{
    // Row 2 moving down has target 3 and the Qt destination 4; moving up, it has 1 for both. Steps
    // other than one are refused, because the swap below only equals a move between neighbours.
    const int target = row + step;
    if ((step != -1 && step != 1) || row < 0 || target < 0 || target >= rowCount())
        return false;
    // Qt names the row a moved row goes in front of: one further when moving down.
    beginMoveRows({}, row, row, {}, step > 0 ? target + 1 : target);
    std::swap(properties_[static_cast<size_t>(row)], properties_[static_cast<size_t>(target)]);
    endMoveRows();
    return true;
}

int PropertyListModel::rowCount(const QModelIndex& parent) const
{
    // Entries have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(properties_.size());
}

QVariant PropertyListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const DisplayProperty& entry = properties_[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return FromUtf8(entry.displayName);
    case Qt::CheckStateRole:
        return static_cast<int>(entry.checked ? Qt::Checked : Qt::Unchecked);
    case KeyRole:
        return FromUtf8(entry.key);
    default:
        return {};
    }
}

bool PropertyListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole
        || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    // Only a full check counts; a partial check state is stored as unchecked.
    properties_[static_cast<size_t>(index.row())].checked = value.toInt() == Qt::Checked;
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags PropertyListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable
        | Qt::ItemNeverHasChildren;
}

} // namespace parvane
