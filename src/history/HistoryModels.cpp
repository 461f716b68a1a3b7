/*
 * Turns history entries and undo results into finished table texts and serves them to Qt views.
 * HistoryRows reads the store and builds the cells without touching a model, and SetRows then
 * takes the result over, while SetFiles makes its texts itself. After that both models only look
 * up stored strings by row and column. Rows are replaced as a whole inside a model reset, which
 * makes views drop their old indexes.
 */
#include "history/HistoryModels.h"

#include "common/Utf8.h"

#include <QDateTime>

namespace parvane {

namespace {

// The order must match the Column enum and the cells filled in HistoryRows, since all three are
// indexed by the same column number.
constexpr std::array<const char*, 5> kEntryColumns
    = {"When", "Tool", "Folder", "Files changed", "Can it be undone?"};
constexpr std::array<const char*, 3> kFileColumns = {"File", "Undo", "Why it is left"};

QString When(int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

std::vector<HistoryRow> HistoryRows(History& history)
{
    std::vector<HistoryRow> rows;
    if (!history.Available())
        return rows;
    std::vector<EntryRecord> entries = history.Store().Entries();
    rows.reserve(entries.size());
    for (EntryRecord& entry : entries) {
        HistoryRow& row = rows.emplace_back();
        // The recorded state alone is not enough: a killed run leaves "running" behind. Such an
        // entry gets running = false here, and undoable = false below, until its state changes.
        row.running = entry.state == "running" && history.IsRunning(entry.id);
        row.undoable = entry.state != "running" && HasSomethingToUndo(entry);
        // Edited files and renames are counted together: 3 files and 2 renames show as "5".
        row.cells = {When(entry.startedMs), FromUtf8(ToolTitle(entry)), FromUtf8(entry.folder),
            QString::number(entry.files + entry.renames),
            FromUtf8(UndoVerdict(entry, row.running))};
        // Moved last, because the lines above still read the entry.
        row.entry = std::move(entry);
    }
    return rows;
}

HistoryEntriesModel::HistoryEntriesModel(QObject* parent)
    : QAbstractTableModel(parent)
{ }

int HistoryEntriesModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int HistoryEntriesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(kEntryColumns.size());
}

QVariant HistoryEntriesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const HistoryRow& row = rows_[static_cast<size_t>(index.row())];
    // Folder is column 2, so columns 2 to 4 repeat their text as a tooltip, while When and Tool
    // have none.
    if (role == Qt::DisplayRole || (role == Qt::ToolTipRole && index.column() >= Folder))
        return row.cells[static_cast<size_t>(index.column())];
    if (role == Qt::TextAlignmentRole && index.column() == Files)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant HistoryEntriesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= columnCount())
        return {};
    return QString::fromLatin1(kEntryColumns[static_cast<size_t>(section)]);
}

void HistoryEntriesModel::SetRows(std::vector<HistoryRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// A linear search; the row it returns holds only until the next SetRows.
int HistoryEntriesModel::RowOf(int64_t id) const
{
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].entry.id == id)
            return static_cast<int>(i);
    return -1;
}

HistoryFilesModel::HistoryFilesModel(QObject* parent)
    : QAbstractTableModel(parent)
{ }

int HistoryFilesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int HistoryFilesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(kFileColumns.size());
}

QVariant HistoryFilesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return rows_[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())];
    return {};
}

QVariant HistoryFilesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= columnCount())
        return {};
    return QString::fromLatin1(kFileColumns[static_cast<size_t>(section)]);
}

void HistoryFilesModel::SetFiles(const std::vector<UndoFile>& files, bool done)
{
    beginResetModel();
    rows_.clear();
    rows_.reserve(files.size());
    for (const UndoFile& file : files) {
        // A file not put back reads "leave" whether or not the undo was made; otherwise ": done"
        // is added to its action once it was.
        QString action = file.putBack
            ? FromUtf8(file.action) + (done ? QStringLiteral(": done") : QString())
            : QStringLiteral("leave");
        rows_.push_back({FromUtf8(file.path), std::move(action), FromUtf8(file.reason)});
    }
    endResetModel();
}

void HistoryFilesModel::Clear()
{
    beginResetModel();
    rows_.clear();
    endResetModel();
}

} // namespace parvane
