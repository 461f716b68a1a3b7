/*
 * Shows the rename list to a Qt view as a flat table and turns the view's edits, ticks and drops
 * into changes of that list. Reads come in through data(), which looks up the entry by row and the
 * value by column and role. Changes alter list_ first, partly through the free functions of the
 * same names, and then report the touched cells through RowsChanged or Qt's move and reset calls.
 * Tick and drop signals go out last, so a receiver that renumbers already finds the list in its
 * new state.
 */
#include "rename/RenameListModel.h"

#include "common/Utf8.h"
#include "rename/ThumbnailStore.h"

#include <QDateTime>
#include <QMimeData>
#include <algorithm>

namespace parvane {

RenameListModel::RenameListModel(QObject* parent)
    : QAbstractTableModel(parent)
{ }

// A valid parent is a cell, and cells have no children, so it reports 0 rows. The functions below
// call this without a parent to get the length of the list.
int RenameListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(list_.size());
}

int RenameListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

namespace {

// The one kind of thing a row of this list carries in a drag: its row number.
const QString kRowMime = QStringLiteral("application/x-parvane-rename-row");

// Empty until the date has been read, or when no source for it was found. The time is formatted as
// UTC, just as Compose does for a date token, so the column and a new name show the same clock
// time.
QString DateText(const PhotoFacts& facts)
{
    if (!(facts.read & kNeedTaken) || facts.takenFrom == TakenFrom::Unknown)
        return {};
    const QString date = QDateTime::fromMSecsSinceEpoch(facts.takenMs, Qt::UTC)
                             .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return facts.takenFrom == TakenFrom::Exif ? date : date + QStringLiteral(" (modified)");
}

} // namespace

QVariant RenameListModel::data(const QModelIndex& index, int role) const
{
    // Refuses an index of another model or one outside the table, which is what makes the
    // unchecked list_ access below valid.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const RenameEntry& entry = list_[static_cast<size_t>(index.row())];
    const int column = index.column();
    if (role == Qt::DisplayRole) {
        if (column == DateColumn)
            return DateText(entry.facts);
        return FromUtf8(column == OriginalColumn ? entry.OriginalName : entry.NewName);
    }
    // Facts that were read without finding a date match neither case and fall through to the empty
    // value at the end.
    if (role == Qt::ToolTipRole && column == DateColumn && (entry.facts.read & kNeedTaken)) {
        if (entry.facts.takenFrom == TakenFrom::Exif)
            return QStringLiteral("The date the photo was taken, from its EXIF data");
        if (entry.facts.takenFrom == TakenFrom::Modified)
            return QStringLiteral("The file holds no date taken: this is when it was last "
                                  "modified");
    }
    if (role == Qt::CheckStateRole && column == OriginalColumn)
        return static_cast<int>(entry.Checked ? Qt::Checked : Qt::Unchecked);
    // thumbnails_ is a QPointer and turns null when the store is destroyed, so this test also
    // covers a store that is gone.
    if (role == Qt::DecorationRole && column == OriginalColumn && thumbnails_) {
        const QPixmap picture = thumbnails_->Picture(FromUtf8(entry.OriginalName));
        return picture.isNull() ? QVariant() : QVariant(picture);
    }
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
    if (section == DateColumn)
        return QStringLiteral("Date taken");
    return {};
}

bool RenameListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != OriginalColumn
        || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    RenameEntry& entry = list_[static_cast<size_t>(index.row())];
    const bool checked = value.toInt() == Qt::Checked;
    // Setting the state a row already has succeeds without a signal, so nothing is repainted or
    // renumbered for it.
    if (entry.Checked == checked)
        return true;
    entry.Checked = checked;
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    Q_EMIT CheckChanged(index.row());
    return true;
}

Qt::ItemFlags RenameListModel::flags(const QModelIndex& index) const
{
    // The invalid index stands for the table itself. Rows carry no drop flag of their own, which
    // leads the view to place a drop between them.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled; // a drop between rows
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
        | Qt::ItemIsDragEnabled;
    if (index.column() == OriginalColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

Qt::DropActions RenameListModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

QStringList RenameListModel::mimeTypes() const
{
    return {kRowMime};
}

QMimeData* RenameListModel::mimeData(const QModelIndexList& indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    // A selected row can arrive as one index per column, so the first index alone decides which
    // row is dragged. The caller takes ownership of the returned object.
    data->setData(kRowMime, QByteArray::number(indexes.first().row()));
    return data;
}

bool RenameListModel::dropMimeData(
    const QMimeData* data, Qt::DropAction action, int row, int, const QModelIndex& parent)
{
    if (action != Qt::MoveAction || !data || !data->hasFormat(kRowMime))
        return false;
    bool ok = false;
    const int from = data->data(kRowMime).toInt(&ok);
    if (!ok || from < 0 || from >= rowCount())
        return false;
    // Dropped on a row: before it; between rows: there; below the last: at the end.
    int before = row >= 0 ? row : (parent.isValid() ? parent.row() : rowCount());
    // `before` counts places with the dragged row still in the list, `to` with it taken out.
    // Dragging row 1 to before row 4 gives to = 3; dragging row 4 to before row 1 gives to = 1.
    // Row 2 dropped before row 2 or row 3 gives to = 2, which is no move.
    const int to = before > from ? before - 1 : before;
    if (to == from || to < 0 || to >= rowCount())
        return false;
    // Qt expects the destination in terms of the list before the move, hence `before` and not
    // `to`. The change has to lie between the begin and end calls so that selections and
    // persistent indexes follow the row.
    beginMoveRows({}, from, from, {}, before);
    MoveEntryTo(list_, static_cast<size_t>(from), static_cast<size_t>(to));
    endMoveRows();
    // The move dropped the entry's new name, so that cell needs repainting besides the row move
    // itself.
    RowsChanged(to, to, NewColumn, NewColumn);
    Q_EMIT EntryDropped(to);
    // The move is made here: the view must not remove the dragged row afterwards.
    return false;
}

void RenameListModel::TakeFacts(const RenameList& read)
{
    // A list of another length means the entries have changed since the copy was made, and the
    // facts are ignored as a whole. With equal lengths, a row whose name differs keeps the facts
    // it has.
    if (read.size() != list_.size())
        return;
    for (size_t row = 0; row < list_.size(); ++row)
        if (read[row].OriginalName == list_[row].OriginalName)
            list_[row].facts = read[row].facts;
    RowsChanged(0, rowCount() - 1, DateColumn, DateColumn);
}

void RenameListModel::SetThumbnails(ThumbnailStore* store)
{
    // Without this, a replaced store that still exists would go on refreshing the first column.
    if (thumbnails_)
        disconnect(thumbnails_, nullptr, this, nullptr);
    thumbnails_ = store;
    if (store)
        connect(store, &ThumbnailStore::PicturesRead, this,
            [this] { RowsChanged(0, rowCount() - 1, OriginalColumn, OriginalColumn); });
    RowsChanged(0, rowCount() - 1, OriginalColumn, OriginalColumn);
}

void RenameListModel::SetList(RenameList list)
{
    beginResetModel();
    list_ = std::move(list);
    endResetModel();
}

void RenameListModel::SetAllChecked(bool checked)
{
    // The qualified name reaches the free function, which this method hides. CheckChanged is not
    // emitted for a change of all rows.
    parvane::SetAllChecked(list_, checked);
    RowsChanged(0, rowCount() - 1, OriginalColumn, OriginalColumn);
}

// Reported to the view as changed cells and not as a row move, so the view's current row stays
// where it is. The caller uses the returned row to follow the entry.
std::optional<int> RenameListModel::MoveEntry(int row, MoveDirection direction)
{
    // A negative row would turn into a huge one in the cast to size_t below.
    if (row < 0)
        return std::nullopt;
    const std::optional<size_t> moved
        = parvane::MoveEntry(list_, static_cast<size_t>(row), direction);
    if (!moved)
        return std::nullopt;
    // The two neighbours traded places: only their rows show something else.
    const int target = static_cast<int>(*moved);
    RowsChanged(std::min(row, target), std::max(row, target), OriginalColumn, NewColumn);
    return target;
}

void RenameListModel::AssignNewNames(const NamingInput& input)
{
    // An empty result means that no name changed or that the input was not valid; either way the
    // view hears nothing.
    if (const std::optional<RowSpan> changed = parvane::AssignNewNames(list_, input))
        RowsChanged(static_cast<int>(changed->first), static_cast<int>(changed->last), NewColumn,
            NewColumn);
}

void RenameListModel::RowsChanged(int first, int last, int firstColumn, int lastColumn)
{
    // An empty list gives last = -1 in the callers that refresh a whole column, and there is no
    // cell to report.
    if (first > last)
        return;
    Q_EMIT dataChanged(index(first, firstColumn), index(last, lastColumn));
}

} // namespace parvane
