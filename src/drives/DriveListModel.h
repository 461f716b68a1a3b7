#pragma once
// The drive list as the window shows it: one row per drive, the twelve cells as the report
// has them, and each drive's used share for the bar behind its Free Space cell.

#include "drives/DriveList.h"

#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <vector>

namespace parvane {

class DriveListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The used share of a drive, 0 to 1, as a double; nothing when not known.
    static constexpr int UsedShareRole = Qt::UserRole + 1;

    explicit DriveListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void SetDrives(std::vector<DriveInfo> drives);
    const std::vector<DriveInfo>& Drives() const { return drives_; }

private:
    std::vector<DriveInfo> drives_;
    std::vector<std::array<QString, 12>> cells_;
};

} // namespace parvane
