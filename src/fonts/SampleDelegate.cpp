/*
 * Measures and paints the rows of the sample page, opening a face only when a row of it is painted
 * while the pass still has time. Heights start as estimates and give way to measured ones as paint
 * lays rows out; the two flags a pass leaves behind tell the view whether to paint again or to lay
 * its rows out again. Both sizeHint and paint are const, so the caches they share are mutable.
 * ContentChanged must follow each new page in the model, and BeginPass must start the clock before
 * a screenful is painted.
 */
#include "fonts/SampleDelegate.h"

#include "common/Utf8.h"
#include "fonts/FontList.h"
#include "fonts/SampleRows.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace parvane {

namespace {

// The text laid out in lines of width, wrapped at word boundaries (a word longer than a line
// is broken where it must be); its height.
qreal LayOut(QTextLayout& layout, qreal width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // Keeps the shaped text after endLayout; otherwise drawing it would shape it a second time.
    layout.setCacheEnabled(true);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

} // namespace

// Pixel measures shared by sizeHint and paint, so that the height a row is given and the parts
// drawn in it agree.
struct SampleDelegate::Geometry {
    int margin;
    int captionHeight;
    int noteHeight;
    int textWidth;
    // At 96 dots per inch this is 96 / 72 = 1.33, so 12 points are 16 pixels.
    qreal pixelsPerPoint;
};

SampleDelegate::SampleDelegate(const SampleRowsModel* rows, QObject* parent)
    : QStyledItemDelegate(parent)
    , rows_(rows)
{
    caption_.setPointSize(10);
}

// Measured heights and the set of faces laid out hold for one page only. The opened fonts in
// faces_ stay, since they carry neither the page's size nor its styles.
void SampleDelegate::ContentChanged()
{
    caption_.setFamilies({rows_->Content().captionFamily});
    laidOut_.clear();
    sampleHeights_.assign(rows_->Content().rows.size(), -1);
}

// Clears both flags along with the clock, so that after the paint they speak of that pass alone.
void SampleDelegate::BeginPass()
{
    pass_.start();
    deferred_ = false;
    sizesChanged_ = false;
}

QFont SampleDelegate::SampleFont(int row) const
{
    const SampleContent& content = rows_->Content();
    const SampleContent::Row& sample = content.rows.at(static_cast<size_t>(row));
    auto opened = faces_.find(sample.face);
    if (opened == faces_.end()) {
        // The face as the list found it: its family (a styled name such as "DejaVu Sans Bold"
        // names none, and would be looked up through every installed font), weight, slant
        // and width.
        const FontListItem& face = *sample.face;
        QFont font;
        font.setFamilies({FromUtf8(face.family.empty() ? face.text : face.family)});
        font.setWeight(static_cast<QFont::Weight>(face.weight));
        font.setItalic(face.italic);
        font.setStretch(face.width);
        opened = faces_.emplace(sample.face, font).first;
    }
    // A copy, so that this page's size and styles stay out of the cached font, which later pages
    // start from.
    QFont font = opened->second;
    font.setPointSizeF(content.points);
    const SampleStyle& style = content.style;
    // The styles are only ever added: with bold off, a face that is bold by itself keeps its
    // weight, and likewise its slant.
    if (style.bold)
        font.setWeight(QFont::Bold);
    if (style.italic)
        font.setItalic(true);
    // The page declares underline, then line-through: a browser shows the second only.
    font.setUnderline(style.underline && !style.strikethru);
    font.setStrikeOut(style.strikethru);
    return font;
}

// Lays the text out afresh with the margin Measure uses, at the width it last stored. Before any
// Measure width_ is 0 and the lines are one pixel wide.
QStringList SampleDelegate::SampleLines(int row) const
{
    const QString& text = rows_->Content().text;
    QTextLayout layout(text, SampleFont(row));
    const int margin = QFontMetrics(caption_).height() / 2;
    LayOut(layout, std::max(1, width_ - 2 * margin));
    QStringList lines;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        lines << text.mid(line.textStart(), line.textLength());
    }
    return lines;
}

// Also notices a resized view: it stores the new width and forgets the measured heights. Callers
// therefore run it before they read width_ or sampleHeights_.
SampleDelegate::Geometry SampleDelegate::Measure(const QStyleOptionViewItem& option) const
{
    const QFontMetrics captionMetrics(caption_);
    Geometry geometry {};
    geometry.margin = captionMetrics.height() / 2;
    geometry.captionHeight = captionMetrics.height();
    geometry.noteHeight = option.fontMetrics.height();
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    if (const int width = view ? view->viewport()->width() : width_; width != width_) {
        width_ = width; // the rows drawn are measured again at the new width
        std::fill(sampleHeights_.begin(), sampleHeights_.end(), -1);
    }
    // A view narrower than its two margins would give a negative width, hence the floor of 1.
    geometry.textWidth = std::max(1, width_ - 2 * geometry.margin);
    const QWidget* widget = option.widget;
    geometry.pixelsPerPoint = (widget ? widget->logicalDpiY() : 96) / 72.0;
    return geometry;
}

// The measured height if there is one, else a guess that opens no face. At 12 points and 96 dots
// per inch a character is 0.55 * 16 = 8.8 pixels wide, so 440 pixels hold 50; lines of 43 and 120
// characters take 1 + 3 lines, and 4 * 1.2 * 16 = 76.8 gives 77.
int SampleDelegate::EstimatedSampleHeight(int row, const Geometry& geometry) const
{
    // The model may hold a new page before ContentChanged has been told.
    const auto at = static_cast<size_t>(row);
    if (const int known = at < sampleHeights_.size() ? sampleHeights_[at] : -1; known >= 0)
        return known;
    // An average face: a line 1.2 times the size high, a character 0.55 times it wide.
    const SampleContent& content = rows_->Content();
    const qreal pixels = content.points * geometry.pixelsPerPoint;
    const qreal perLine = std::max(1.0, geometry.textWidth / (0.55 * pixels));
    qreal lines = 0;
    for (const QStringView line : QStringView(content.text).split(QChar::LineSeparator))
        lines += std::max(1.0, std::ceil(static_cast<qreal>(line.size()) / perLine));
    return static_cast<int>(std::ceil(lines * 1.2 * pixels));
}

// Adds up the same parts paint steps through with y; a part added to one must be added to the
// other.
QSize SampleDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Geometry geometry = Measure(option);
    const SampleContent::Row& row = rows_->Content().rows.at(static_cast<size_t>(index.row()));
    int height = geometry.margin + geometry.captionHeight
        + EstimatedSampleHeight(index.row(), geometry) + geometry.margin;
    if (!row.lacks.isEmpty())
        height += geometry.noteHeight;
    return QSize(width_, height);
}

void SampleDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int row = index.row();
    const SampleContent& content = rows_->Content();
    const SampleContent::Row& sample = content.rows.at(static_cast<size_t>(row));
    const Geometry geometry = Measure(option);
    const QRect cell = option.rect;
    painter->save();
    // A sample taller than its estimate would otherwise run into the next row until the rows are
    // laid out again.
    painter->setClipRect(cell);
    const QPalette& palette = option.palette;
    painter->setPen(palette.color(QPalette::Text));

    int y = cell.top() + geometry.margin;
    const int x = cell.left() + geometry.margin;
    painter->setFont(caption_);
    painter->drawText(QRect(x, y, geometry.textWidth, geometry.captionHeight),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, sample.name);
    y += geometry.captionHeight;

    int sampleHeight = EstimatedSampleHeight(row, geometry);
    // Only a face not yet laid out for this page waits on the clock. The time is checked before
    // the layout, not during it, so one slow face can overrun the limit.
    const bool open = laidOut_.count(sample.face) || pass_.elapsed() < kPassMilliseconds;
    if (open) {
        QTextLayout layout(content.text, SampleFont(row), painter->device());
        const int height = static_cast<int>(std::ceil(LayOut(layout, geometry.textWidth)));
        layout.draw(painter, QPointF(x, y));
        laidOut_.insert(sample.face);
        if (height != sampleHeight)
            sizesChanged_ = true;
        // Makes room for the write below when the model's page has more rows than the last
        // ContentChanged saw.
        if (sampleHeights_.size() < content.rows.size())
            sampleHeights_.resize(content.rows.size(), -1);
        // The local height changes too, so the note goes below the sample as drawn, not as
        // estimated.
        sampleHeights_[static_cast<size_t>(row)] = sampleHeight = height;
    } else {
        deferred_ = true;
    }
    y += sampleHeight;

    if (!sample.lacks.isEmpty()) {
        QFont note = option.font;
        note.setItalic(true);
        painter->setFont(note);
        painter->setPen(palette.color(QPalette::PlaceholderText));
        painter->drawText(QRect(x, y, geometry.textWidth, geometry.noteHeight),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            option.fontMetrics.elidedText(sample.lacks, Qt::ElideRight, geometry.textWidth));
    }
    painter->restore();
}

} // namespace parvane
