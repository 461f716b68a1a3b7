#pragma once
// Draws a row of the sample page in the window: the font's name as the page's caption (Arial,
// 10 points), the sample wrapped at word boundaries in the font's own face, size and styles,
// and below it the note of the characters the face lacks. A face is opened the first time a
// row of it is drawn and kept open; a screenful opens faces only while its time lasts (the
// rest are drawn on the next turn), so paging through thousands of fonts never holds the
// window. A row not yet drawn has the height its text would have in a face of average width.

#include <QElapsedTimer>
#include <QFont>
#include <QStyledItemDelegate>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace parvane {

class SampleRowsModel;
struct FontListItem;

class SampleDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    SampleDelegate(const SampleRowsModel* rows, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The model holds a new page: the rows' heights are measured again.
    void ContentChanged();
    // A screenful is about to be drawn: it may open faces for the next kPassMilliseconds.
    void BeginPass();
    // A row of the last screenful was drawn without its sample (its face was left for later).
    bool Deferred() const { return deferred_; }
    // A row drawn was of another height than it was given.
    bool SizesChanged() const { return sizesChanged_; }

    // The font the sample of a row is drawn in.
    QFont SampleFont(int row) const;
    // The lines the sample of a row is broken into at the view's width.
    QStringList SampleLines(int row) const;

    static constexpr int kPassMilliseconds = 12;

private:
    struct Geometry;
    Geometry Measure(const QStyleOptionViewItem& option) const;
    int EstimatedSampleHeight(int row, const Geometry& geometry) const;

    const SampleRowsModel* rows_;
    QFont caption_;
    mutable int width_ = 0; // the view's, rows are laid out in
    mutable std::unordered_map<const FontListItem*, QFont> faces_; // opened, kept
    mutable std::unordered_set<const FontListItem*> laidOut_; // at this page's size and style
    mutable std::vector<int> sampleHeights_; // per row at width_, -1 until drawn
    mutable QElapsedTimer pass_;
    mutable bool deferred_ = false;
    mutable bool sizesChanged_ = false;
};

} // namespace parvane
