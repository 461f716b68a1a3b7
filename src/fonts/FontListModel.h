#pragma once
// The font list as the window shows it: one row per face of the loaded list, its check box
// kept here (the list itself stays as loaded and may be read by background work meanwhile),
// and the faces that lack some of the sample text's characters marked, with a tooltip that
// says how many.

#include <QAbstractListModel>
#include <QString>
#include <memory>
#include <string>
#include <vector>

namespace parvane {

class FontList;
struct FontListItem;

class FontListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit FontListModel(QObject* parent = nullptr);
    ~FontListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Shows this list, every face checked as the list says, none marked.
    void SetFonts(std::shared_ptr<const FontList> fonts);
    const std::shared_ptr<const FontList>& Fonts() const { return fonts_; }

    void SetAllChecked(bool checked);
    void SetChecked(const std::vector<int>& rows, bool checked);
    // The checked faces, in list order (they live as long as Fonts()).
    std::vector<const FontListItem*> CheckedItems() const;

    // Per row, how many of the sample's characters the face lacks; ignored unless it holds one
    // count per row.
    void SetMissingCounts(std::vector<int> counts);
    int MissingCount(int row) const;

private:
    std::shared_ptr<const FontList> fonts_;
    std::vector<QString> names_;
    std::vector<char> checked_;
    std::vector<int> missing_;
};

} // namespace parvane
