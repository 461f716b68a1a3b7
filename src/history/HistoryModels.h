#pragma once
// The History window's two lists over models: the entries, newest first (when, tool, folder,
// files changed, whether and why it can be undone), and the files of the selected entry with
// what undo does or would do with each. The texts are made once, where the rows are read.

#include "history/HistoryStore.h"
#include "history/HistoryUndo.h"

#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <vector>

namespace parvane {

// An entry as the list shows it.
struct HistoryRow {
    EntryRecord entry;
    bool running = false; // its process still runs
    bool undoable = false; // something of it can be put back
    std::array<QString, 5> cells;
};

// The entries with their texts; on any thread.
std::vector<HistoryRow> HistoryRows(History& history);

class HistoryEntriesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { When, Tool, Folder, Files, Undo };

    explicit HistoryEntriesModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void SetRows(std::vector<HistoryRow> rows);
    const std::vector<HistoryRow>& Rows() const { return rows_; }
    // The row of an entry, or -1.
    int RowOf(int64_t id) const;

private:
    std::vector<HistoryRow> rows_;
};

class HistoryFilesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { File, Action, Reason };

    explicit HistoryFilesModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // done: the files of an undo that has been made, else of one that would be.
    void SetFiles(const std::vector<UndoFile>& files, bool done);
    void Clear();

private:
    std::vector<std::array<QString, 3>> rows_;
};

} // namespace parvane
