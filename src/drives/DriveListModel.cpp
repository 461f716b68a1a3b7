/*
 * Serves the drives to a view from two parallel lists, the drives themselves and their ready-made
 * cell texts. SetDrives fills both within one model reset, and data then picks the texts by row
 * and column, so painting formats no sizes. The used share is worked out on request and given for
 * the Free Space column alone.
 */
#include "drives/DriveListModel.h"

#include "common/Utf8.h"
#include "drives/DriveReport.h"

#include <cmath>

namespace parvane {

// A row is stored as an array of twelve texts, so a change in the number of columns has to change
// that array too.
static_assert(kDriveColumns.size() == 12);

DriveListModel::DriveListModel(QObject* parent)
    : QAbstractTableModel(parent)
{ }

int DriveListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(cells_.size());
}

int DriveListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(kDriveColumns.size());
}

QVariant DriveListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const auto row = static_cast<size_t>(index.row());
    const bool freeSpace = index.column() == kFreeSpaceColumn;
    switch (role) {
    case Qt::DisplayRole:
        return cells_[row][static_cast<size_t>(index.column())];
    case UsedShareRole:
        if (const std::optional<double> share = drives_[row].UsedShare(); share && freeSpace)
            return *share;
        return {};
    // A share of 0.756 becomes 75.6 and is rounded to "76% in use"; cells of other columns get no
    // tooltip.
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        // The bar, in words.
        if (const std::optional<double> share = drives_[row].UsedShare(); share && freeSpace)
            return QStringLiteral("%1% in use, %2 free")
                .arg(std::lround(*share * 100))
                .arg(cells_[row][static_cast<size_t>(kFreeSpaceColumn)]);
        return {};
    default:
        return {};
    }
}

QVariant DriveListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= columnCount())
        return {};
    return QString::fromLatin1(kDriveColumns[static_cast<size_t>(section)].text);
}

void DriveListModel::SetDrives(std::vector<DriveInfo> drives)
{
    // Row n of cells_ must belong to row n of drives_, so both are replaced inside the one reset,
    // which also makes views drop their old indexes.
    beginResetModel();
    drives_ = std::move(drives);
    cells_.clear();
    cells_.reserve(drives_.size());
    for (const DriveInfo& drive : drives_) {
        const std::vector<std::string> texts = DriveRowCells(drive);
        std::array<QString, 12>& cells = cells_.emplace_back();
        // A row with fewer texts than columns keeps blank cells at its end.
        for (size_t column = 0; column < cells.size() && column < texts.size(); ++column)
            cells[column] = FromUtf8(texts[column]);
    }
    endResetModel();
}

} // namespace parvane
