#pragma once
// The renamer's file list as its view shows it: a row per entry with its check box and the two
// columns "Original File" and "New File". The model owns the list; every change goes through
// the planner's operations and tells the view about the rows it touched and no others (a tick is
// one row, a move two, a renumbering the range of rows whose name changed), so a folder of
// 100,000 files stays quick to work with.

#include "rename/RenameList.h"

#include <QAbstractTableModel>
#include <QLocale>
#include <optional>
#include <string_view>

namespace parvane {

class RenameListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { OriginalColumn = 0, NewColumn = 1 };

    explicit RenameListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // The check box of the first column; a change is followed by CheckChanged.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const RenameList& List() const { return list_; }
    // Shows another list (a fresh listing, or none).
    void SetList(RenameList list);

    void SetAllChecked(bool checked);
    // Moves the entry one place up or down; its new row, or nothing when it cannot move.
    std::optional<int> MoveEntry(int row, MoveDirection direction);
    // Names the ticked entries; nothing changes when the naming input is not valid.
    void AssignNewNames(std::string_view prefix, std::string_view startText, const QLocale& locale);

Q_SIGNALS:
    // The user ticked or unticked the entry of this row.
    void CheckChanged(int row);

private:
    void RowsChanged(int first, int last, int firstColumn, int lastColumn);

    RenameList list_;
};

} // namespace parvane
