#pragma once
// The renamer's file list as its view shows it: a row per entry with its check box and the
// columns "Original File" (with a small picture of the file when thumbnails are on), "New File"
// and "Date taken". The model owns the list; every change goes through the planner's
// operations and tells the view about the rows it touched and no others (a tick is one row, a
// move two, a renumbering the range of rows whose name changed), so a folder of 100,000 files
// stays quick to work with. A row can be dragged to another place.

#include "rename/RenameList.h"
#include "rename/RenameNaming.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <optional>

namespace parvane {

class ThumbnailStore;

class RenameListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { OriginalColumn = 0, NewColumn = 1, DateColumn = 2 };

    explicit RenameListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // The check box of the first column; a change is followed by CheckChanged.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
        const QModelIndex& parent) override;

    const RenameList& List() const { return list_; }
    // Shows another list (a fresh listing, or none).
    void SetList(RenameList list);
    // Takes the facts read of a copy of the list made a moment ago (the same entries in the
    // same order).
    void TakeFacts(const RenameList& read);
    // Pictures in the first column from the store (null: none).
    void SetThumbnails(ThumbnailStore* store);

    void SetAllChecked(bool checked);
    // Moves the entry one place up or down; its new row, or nothing when it cannot move.
    std::optional<int> MoveEntry(int row, MoveDirection direction);
    // Names the ticked entries; nothing changes when the naming input is not valid.
    void AssignNewNames(const NamingInput& input);

Q_SIGNALS:
    // The user ticked or unticked the entry of this row.
    void CheckChanged(int row);
    // An entry was dropped at this row.
    void EntryDropped(int row);

private:
    void RowsChanged(int first, int last, int firstColumn, int lastColumn);

    RenameList list_;
    QPointer<ThumbnailStore> thumbnails_;
};

} // namespace parvane
