#pragma once
// One of the window's two property lists: the entries in output order, each checkable; the key
// of an entry is its KeyRole. Moving an entry keeps its check mark and, for a view, its
// selection.

#include "dirdisplay/DisplayProperties.h"

#include <QAbstractListModel>

namespace parvane {

class PropertyListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int KeyRole = Qt::UserRole;

    explicit PropertyListModel(QObject* parent = nullptr);

    void SetProperties(PropertyList properties);
    const PropertyList& Properties() const { return properties_; }

    // Moves the entry at row one place up (step -1) or down (+1); false, and nothing moves, when
    // that would leave the list.
    bool MoveEntry(int row, int step);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    PropertyList properties_;
};

} // namespace parvane
