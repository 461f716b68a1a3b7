/*
 * Holds the run's rows and lets the view learn of them in batches. Append and SetResult change
 * only rows_ and the dirty range; rowCount and data answer by shown_, so the view sees no row
 * before Publish announces it. Publish first reports changed results, then inserts the new rows.
 */
#include "replace/ReplaceResultsModel.h"

#include <algorithm>

namespace parvane {

ReplaceResultsModel::ReplaceResultsModel(QObject* parent)
    : QAbstractTableModel(parent)
    , captions_ {QStringLiteral("File"), QStringLiteral("Replacements")}
{ }

int ReplaceResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : shown_;
}

int ReplaceResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant ReplaceResultsModel::data(const QModelIndex& index, int role) const
{
    // The bound is shown_, not rows_.size(): rows gathered but not yet announced answer nothing.
    if (!index.isValid() || index.row() >= shown_)
        return {};
    const Row& row = rows_[static_cast<size_t>(index.row())];
    if (role == WithoutMatchRole)
        return row.withoutMatch;
    const std::string& text = index.column() == FileColumn ? row.path : row.result;
    if (role == Qt::DisplayRole || (role == Qt::ToolTipRole && index.column() == FileColumn))
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return {};
}

QVariant ReplaceResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 1)
        return {};
    return captions_[static_cast<size_t>(section)];
}

void ReplaceResultsModel::Clear()
{
    beginResetModel();
    rows_.clear();
    // clear() alone would keep the memory of a large run.
    rows_.shrink_to_fit();
    shown_ = 0;
    // A range left over would make the next Publish announce rows that no longer exist.
    dirtyFirst_ = dirtyLast_ = -1;
    endResetModel();
}

QString ReplaceResultsModel::Caption(int column) const
{
    return captions_.at(static_cast<size_t>(column));
}

void ReplaceResultsModel::SetCaption(int column, const QString& caption)
{
    captions_.at(static_cast<size_t>(column)) = caption;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

void ReplaceResultsModel::Append(std::string path)
{
    rows_.push_back({std::move(path), {}});
}

bool ReplaceResultsModel::SetResult(int32_t index, std::string text, bool withoutMatch)
{
    if (index < 1 || static_cast<size_t>(index) > rows_.size())
        return false;
    // Index 1 is row 0.
    const int row = index - 1;
    rows_[static_cast<size_t>(row)].result = std::move(text);
    rows_[static_cast<size_t>(row)].withoutMatch = withoutMatch;
    // Rows not yet shown are announced whole by the next insertion.
    if (row < shown_) {
        // One range covers all changes: results for rows 7, 3 and 5 give 3 to 7, and rows between
        // them are announced too.
        dirtyFirst_ = dirtyFirst_ < 0 ? row : std::min(dirtyFirst_, row);
        dirtyLast_ = std::max(dirtyLast_, row);
    }
    return true;
}

void ReplaceResultsModel::Publish()
{
    if (dirtyFirst_ >= 0) {
        Q_EMIT dataChanged(index(dirtyFirst_, ResultColumn), index(dirtyLast_, ResultColumn),
            {Qt::DisplayRole, WithoutMatchRole});
        dirtyFirst_ = dirtyLast_ = -1;
    }
    const int total = static_cast<int>(rows_.size());
    if (total > shown_) {
        // With 10 rows shown and 14 gathered this inserts 10 to 13; shown_ may grow only between
        // the begin and end calls.
        beginInsertRows({}, shown_, total - 1);
        shown_ = total;
        endInsertRows();
    }
}

} // namespace parvane
