/*
 * Presents comparison rows as a grid, changes the fix ticks in them, and paints the cells and
 * merged headings. The rows keep the order they came in; shown_ lists row numbers, and a grid row
 * reaches its data through that list. Arranged() builds the list from the sort key, the sort order
 * and the differences filter. SetRows and TakeRows exchange the whole content inside a model
 * reset, whereas Sort and SetDifferencesOnly only rebuild the list through Arrange. The delegate
 * asks the model for pictures and text by role, and the header joins neighbouring sections whose
 * heading texts are equal.
 */
#include "compare/CompareGridModel.h"

#include "common/Cores.h"
#include "common/TextCase.h"
#include "compare/CompareSort.h"
#include "controls/frmImages.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>

namespace parvane {

namespace {

// IconPicture uses the numeric value of an IconKey as an index into the pictures loaded in this
// order, so the order here must follow the enumerators' values and the length must match icons_.
constexpr std::array<IconKey, 7> kIconKeys {IconKey::File, IconKey::FolderOpen, IconKey::ArrowRedR,
    IconKey::ArrowRedL, IconKey::ArrowYellowDbl, IconKey::ArrowGreenDbl, IconKey::Checkmark};

// Two pairs of columns return the same text on purpose: MergedHeaderView compares these strings to
// decide which sections form one heading, so changing one of a pair would split it.
QString HeaderText(int section)
{
    switch (section) {
    case CompareGridModel::KindIcon:
    case CompareGridModel::Name:
        return QStringLiteral("Folder / Filename");
    case CompareGridModel::ResultIcon:
    case CompareGridModel::ResultText:
        return QStringLiteral("Comparison Result");
    case CompareGridModel::FixSource:
        return QStringLiteral("Fix Source");
    case CompareGridModel::FixTarget:
        return QStringLiteral("Fix Target");
    default:
        return {};
    }
}

// What a screen reader says for a picture cell.
QString MarkName(FixMark mark)
{
    switch (mark) {
    case FixMark::Off:
        return QStringLiteral("not ticked");
    case FixMark::On:
        return QStringLiteral("ticked");
    case FixMark::None:
        break;
    }
    return {};
}

// Where a row goes when sorted by result: by what its icon shows (only in the source, only in
// the target, differs, the same, repaired), then by what its text says.
uint8_t ResultRank(const ComparisonRow& row)
{
    constexpr std::array<IconKey, 5> kByIcon {IconKey::ArrowRedR, IconKey::ArrowRedL,
        IconKey::ArrowYellowDbl, IconKey::ArrowGreenDbl, IconKey::Checkmark};
    const auto icon = std::find(kByIcon.begin(), kByIcon.end(), row.resultIcon);
    // An icon outside the list is ranked with the differing rows, group 2.
    const int group = icon == kByIcon.end() ? 2 : static_cast<int>(icon - kByIcon.begin());
    // Each icon group owns 32 ranks. A yellow arrow with result number 3 gives 2 * 32 + 3 = 67.
    // The cap at 31 keeps a large result number from spilling into the next group, and the highest
    // rank, 4 * 32 + 31 = 159, fits in a byte.
    return static_cast<uint8_t>(group * 32 + std::min(static_cast<int>(row.result), 31));
}

} // namespace

CompareGridModel::CompareGridModel(QObject* parent)
    : QAbstractTableModel(parent)
{
    // Looked up once: data() runs for every painted cell.
    const frmImages& images = frmImages::instance();
    for (size_t i = 0; i < kIconKeys.size(); ++i)
        icons_[i] = images.GetPicture(QString::fromLatin1(IconKeyText(kIconKeys[i])));
    checkOn_ = images.CheckOn();
    checkOff_ = images.CheckOff();
}

int CompareGridModel::rowCount(const QModelIndex& parent) const
{
    // Qt asks for the children of a cell by passing it as parent; a flat table must answer zero
    // there.
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int CompareGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

bool CompareGridModel::IsPictureColumn(int column)
{
    return column == KindIcon || column == ResultIcon || column == FixSource || column == FixTarget;
}

QPixmap CompareGridModel::IconPicture(IconKey key) const
{
    const auto index = static_cast<size_t>(key);
    // A key past the loaded pictures yields a null pixmap, which the delegate leaves unpainted.
    return index < icons_.size() ? icons_[index] : QPixmap();
}

QPixmap CompareGridModel::MarkPicture(FixMark mark) const
{
    switch (mark) {
    case FixMark::Off:
        return checkOff_;
    case FixMark::On:
        return checkOn_;
    case FixMark::None:
        break;
    }
    return {};
}

const ComparisonRow* CompareGridModel::ShownRow(const QModelIndex& index) const
{
    // RowAt does no bounds check, so an index left over from a longer list has to be stopped here.
    // Callers take null to mean that there is nothing to show.
    if (!index.isValid() || index.row() >= static_cast<int>(shown_.size()))
        return nullptr;
    return &rows_[RowAt(index.row())];
}

QVariant CompareGridModel::data(const QModelIndex& index, int role) const
{
    const ComparisonRow* shown = ShownRow(index);
    if (!shown)
        return {};
    const ComparisonRow& row = *shown;
    const int column = index.column();
    const bool fixColumn = column == FixSource || column == FixTarget;
    // Withdrawing the fix empties these cells for pictures, tooltips and screen readers alike,
    // although the marks stay in the rows.
    if (fixColumn && !fixOffered_ && role != Qt::TextAlignmentRole)
        return {};

    switch (role) {
    case Qt::DisplayRole:
        if (column == Name)
            return QString::fromUtf8(row.displayName);
        if (column == ResultText)
            return QString::fromUtf8(row.resultText());
        return {};
    case Qt::DecorationRole:
        if (column == KindIcon)
            return IconPicture(row.kindIcon);
        if (column == ResultIcon)
            return IconPicture(row.resultIcon);
        if (column == FixSource)
            return MarkPicture(row.fixSource);
        if (column == FixTarget)
            return MarkPicture(row.fixTarget);
        return {};
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        // A long path or result may be cut in its cell: the whole of it is the tooltip.
        if (column == Name || column == ResultText)
            return data(index, Qt::DisplayRole);
        if (column == KindIcon)
            return QString::fromLatin1(IconKeyText(row.kindIcon));
        if (column == ResultIcon)
            return QString::fromLatin1(IconKeyText(row.resultIcon));
        if (column == FixSource)
            return MarkName(row.fixSource);
        if (column == FixTarget)
            return MarkName(row.fixTarget);
        if (role == Qt::AccessibleTextRole)
            return data(index, Qt::DisplayRole);
        return {};
    case Qt::TextAlignmentRole:
        if (IsPictureColumn(column))
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignTop));
    default:
        return {};
    }
}

QVariant CompareGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return HeaderText(section);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

Qt::ItemFlags CompareGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void CompareGridModel::SetRows(std::vector<ComparisonRow> rows)
{
    // A full reset, so views forget their selection and current cell instead of applying them to
    // unrelated rows.
    beginResetModel();
    rows_ = std::move(rows);
    fixOffered_ = true;
    // The cached order holds numbers of the old rows and must go. Under a name sort it is rebuilt
    // before Arranged(), which reads one entry for each row; under another key Sort() builds it
    // when it is first needed.
    naturalOrder_.clear();
    if (sortKey_ == SortKey::Name)
        naturalOrder_ = NaturalOrder(rows_, UsableCores());
    shown_ = Arranged();
    endResetModel();
}

std::vector<ComparisonRow> CompareGridModel::TakeRows()
{
    beginResetModel();
    std::vector<ComparisonRow> rows = std::move(rows_);
    // A moved-from vector has no guaranteed content, so it is cleared explicitly. The two index
    // lists are emptied with it, since their numbers would point at rows that are gone.
    rows_.clear();
    shown_.clear();
    naturalOrder_.clear();
    endResetModel();
    return rows;
}

// Announces new cell contents only. Neither the sort nor the filter is applied again, so a row
// whose result has changed keeps its place until the next Arrange or SetRows. Rows may be edited
// in place, but adding or removing them would leave shown_ out of step.
void CompareGridModel::RowsChanged()
{
    // Without this test the last row would be -1 and the signal would carry invalid indexes.
    if (shown_.empty())
        return;
    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

int CompareGridModel::GridRowOf(size_t row) const
{
    // A linear search through the shown rows, so the cost grows with the grid when this is called
    // in a loop.
    const auto at = std::find(shown_.begin(), shown_.end(), row);
    return at == shown_.end() ? -1 : static_cast<int>(at - shown_.begin());
}

// Works the list out from the current settings without touching shown_, because Arrange needs the
// old and the new list side by side.
std::vector<uint32_t> CompareGridModel::Arranged() const
{
    const size_t count = rows_.size();
    // This must stay the same test as in DifferenceCount(), which supplies the size to reserve.
    auto kept = [this](size_t i) {
        return !differencesOnly_ || rows_[i].resultIcon != IconKey::ArrowGreenDbl;
    };
    std::vector<uint32_t> order;
    order.reserve(differencesOnly_ ? DifferenceCount() : count);

    if (sortKey_ != SortKey::Result) {
        // The comparison's own order is case-insensitive name order; natural order is worked
        // out once for the rows. Reversed run by run, so equal names keep their order.
        const bool natural = sortKey_ == SortKey::Name;
        // The row number at position k of the unfiltered ascending order: looked up for natural
        // order, k itself for the comparison's order.
        const auto at
            = [&](size_t k) { return natural ? naturalOrder_[k] : static_cast<uint32_t>(k); };
        const auto equal = [&](uint32_t x, uint32_t y) {
            return natural ? NaturalCompare(rows_[x].displayName, rows_[y].displayName) == 0
                           : CompareNoCase(rows_[x].displayName, rows_[y].displayName) == 0;
        };
        if (sortOrder_ == Qt::AscendingOrder) {
            for (size_t k = 0; k < count; ++k)
                if (kept(at(k)))
                    order.push_back(at(k));
            return order;
        }
        // Descending order takes whole runs of equal names from the back but writes each run
        // forwards. With rows 0 to 3 named a, b, B, c in the comparison's order, the result is 3,
        // 1, 2, 0: b still comes before B.
        size_t end = count;
        while (end > 0) {
            size_t begin = end - 1;
            while (begin > 0 && equal(at(begin - 1), at(begin)))
                --begin;
            for (size_t k = begin; k < end; ++k)
                if (kept(at(k)))
                    order.push_back(at(k));
            end = begin;
        }
        return order;
    }

    // By result: a counting sort over the few results there are, stable and in one pass.
    constexpr size_t kBuckets = 256;
    // Descending order mirrors the rank instead of reversing the finished list: rank 67 goes to
    // bucket 188 and rank 0 to 255. Rows of equal rank therefore keep the comparison's order in
    // both directions.
    auto bucket = [this](size_t i) {
        const uint8_t rank = ResultRank(rows_[i]);
        return sortOrder_ == Qt::AscendingOrder ? rank : static_cast<uint8_t>(kBuckets - 1 - rank);
    };
    std::array<size_t, kBuckets + 1> starts {};
    // Counts go one slot higher than their bucket, so that after the running sum starts[b] is the
    // first position of bucket b. For ascending ranks 67, 0, 67 that gives starts[0] = 0 and
    // starts[67] = 1, with a total of 3 in the last slot.
    for (size_t i = 0; i < count; ++i)
        if (kept(i))
            ++starts[bucket(i) + 1];
    for (size_t b = 1; b <= kBuckets; ++b)
        starts[b] += starts[b - 1];
    order.resize(starts[kBuckets]);
    // Each row takes the next free position of its bucket. In the same example row 0 goes to
    // position 1, row 1 to 0 and row 2 to 2, so the order is 1, 0, 2.
    for (size_t i = 0; i < count; ++i)
        if (kept(i))
            order[starts[bucket(i)]++] = static_cast<uint32_t>(i);
    return order;
}

void CompareGridModel::Arrange()
{
    // This signal has to come before the persistent indexes are read: selection models respond to
    // it by saving their ranges as persistent indexes, which then appear in the list below.
    Q_EMIT layoutAboutToBeChanged();
    std::vector<uint32_t> next = Arranged();
    // The selection and the current cell stay on their rows (or go, when those are hidden).
    const QModelIndexList before = persistentIndexList();
    if (!before.isEmpty()) {
        // The inverse of the new list: for each row number its new grid row, or -1 when it is
        // hidden. If next is {2, 0} for three rows, the table is {1, -1, 0}.
        std::vector<int> gridRow(rows_.size(), -1);
        for (size_t i = 0; i < next.size(); ++i)
            gridRow[next[i]] = static_cast<int>(i);
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& old : before) {
            const int row = old.row() < static_cast<int>(shown_.size())
                ? gridRow[shown_[static_cast<size_t>(old.row())]]
                : -1;
            after.push_back(row < 0 ? QModelIndex() : index(row, old.column()));
        }
        changePersistentIndexList(before, after);
    }
    // Replaced only now, because the loop above still translates old grid rows through the
    // previous list.
    shown_ = std::move(next);
    Q_EMIT layoutChanged();
}

void CompareGridModel::Sort(SortKey key, Qt::SortOrder order)
{
    // SetRows and TakeRows clear the cache, so a differing size means it has to be built. This
    // must happen before Arrange, which indexes the cache without checking. Only the size is
    // compared, so the cache relies on names not being edited in place.
    if (key == SortKey::Name && naturalOrder_.size() != rows_.size())
        naturalOrder_ = NaturalOrder(rows_, UsableCores());
    sortKey_ = key;
    sortOrder_ = order;
    Arrange();
}

void CompareGridModel::SetDifferencesOnly(bool on)
{
    if (differencesOnly_ == on)
        return;
    differencesOnly_ = on;
    Arrange();
}

// Only the green arrow counts as the same, so a row showing the repaired checkmark is still
// counted and still passes the differences filter.
size_t CompareGridModel::DifferenceCount() const
{
    return static_cast<size_t>(std::count_if(rows_.begin(), rows_.end(),
        [](const ComparisonRow& row) { return row.resultIcon != IconKey::ArrowGreenDbl; }));
}

// Only the offer changes; the marks in the rows are kept. While it is off, ToggleFix and SetAllFix
// refuse to work as well.
void CompareGridModel::SetFixOffered(bool offered)
{
    if (fixOffered_ == offered)
        return;
    fixOffered_ = offered;
    if (!shown_.empty())
        Q_EMIT dataChanged(index(0, FixSource), index(rowCount() - 1, FixTarget));
}

bool CompareGridModel::ToggleFix(const QModelIndex& index)
{
    const int column = index.column();
    if (!fixOffered_ || !ShownRow(index) || (column != FixSource && column != FixTarget))
        return false;
    // RowAt can be called directly here because ShownRow has already checked the index.
    ComparisonRow& row = rows_[RowAt(index.row())];
    FixMark& mark = column == FixSource ? row.fixSource : row.fixTarget;
    FixMark& other = column == FixSource ? row.fixTarget : row.fixSource;
    // None means that the row has no box in this direction, which is different from an unticked
    // one.
    if (mark == FixMark::None)
        return false;
    if (mark == FixMark::On) {
        mark = FixMark::Off;
    } else {
        mark = FixMark::On;
        // Only a tick is cleared. If the other side is None it stays None, so no box appears where
        // none was offered.
        if (other == FixMark::On)
            other = FixMark::Off;
    }
    // Both fix cells are announced, since ticking one may have cleared the other. The parameter
    // hides the index() method, hence the explicit this.
    Q_EMIT dataChanged(this->index(index.row(), FixSource), this->index(index.row(), FixTarget));
    return true;
}

bool CompareGridModel::OverwritesNewer(const ComparisonRow& row, Column direction)
{
    // The direction names the side that is written to, so FixSource does harm when the source is
    // the newer one. Any other column is treated as FixTarget; the callers here check the column
    // first.
    return row.newer == (direction == FixSource ? Newer::Source : Newer::Target);
}

bool CompareGridModel::CanSetAllFix(Column direction, bool on) const
{
    if (!fixOffered_ || (direction != FixSource && direction != FixTarget))
        return false;
    // The state a box must be in for the change to apply: ticking looks for unticked boxes,
    // unticking for ticked ones. The exception for newer files applies to ticking only, so a tick
    // set by hand can still be removed in bulk.
    const FixMark from = on ? FixMark::Off : FixMark::On;
    return std::any_of(rows_.begin(), rows_.end(), [&](const ComparisonRow& row) {
        return (direction == FixSource ? row.fixSource : row.fixTarget) == from
            && !(on && OverwritesNewer(row, direction));
    });
}

size_t CompareGridModel::SetAllFix(Column direction, bool on)
{
    // Also rejects columns that are not fix columns, which the loop below would otherwise treat as
    // FixTarget.
    if (!CanSetAllFix(direction, on))
        return 0;
    size_t changed = 0;
    for (ComparisonRow& row : rows_) {
        FixMark& mark = direction == FixSource ? row.fixSource : row.fixTarget;
        FixMark& other = direction == FixSource ? row.fixTarget : row.fixSource;
        // These conditions must match CanSetAllFix, or the method could pass the check above and
        // change nothing.
        if (on && mark == FixMark::Off && !OverwritesNewer(row, direction)) {
            mark = FixMark::On;
            if (other == FixMark::On)
                other = FixMark::Off;
            // Counts rows, not boxes: a row that gains one tick and loses the other counts once.
            ++changed;
        } else if (!on && mark == FixMark::On) {
            mark = FixMark::Off;
            ++changed;
        }
    }
    // Hidden rows are changed too, so there may be changes to return while no cell is there to
    // repaint.
    if (!shown_.empty())
        Q_EMIT dataChanged(index(0, FixSource), index(rowCount() - 1, FixTarget));
    return changed;
}

void CompareGridDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Painted directly rather than through the style's item layout: a page of the grid is
    // repainted on every scroll step, and the general layout (rich text, word wrap, icons
    // beside text) costs most of that time for one line of plain text.
    const bool selected = option.state & QStyle::State_Selected;
    // Picks the palette colours for a disabled, active or inactive view, so that highlight and
    // text dim together.
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
        : (option.state & QStyle::State_Active)                                ? QPalette::Active
                                                                               : QPalette::Inactive;
    if (selected)
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));

    if (CompareGridModel::IsPictureColumn(index.column())) {
        const QPixmap picture = index.data(Qt::DecorationRole).value<QPixmap>();
        if (!picture.isNull()) {
            // The size in logical pixels; using the raw pixel size would draw a picture made for a
            // high-density screen too large.
            QRect target(QPoint(0, 0), picture.deviceIndependentSize().toSize());
            target.moveCenter(option.rect.center());
            painter->drawPixmap(target, picture);
        }
    } else {
        const QString text = index.data(Qt::DisplayRole).toString();
        if (!text.isEmpty()) {
            const int margin = 3;
            // Three pixels are kept free at the sides and one above and below, so a 100 by 20 cell
            // leaves 94 by 18 for the text. The text is shortened to that width, not to the
            // cell's.
            const QRect area = option.rect.adjusted(margin, 1, -margin, -1);
            const auto align = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
            painter->save();
            painter->setFont(option.font);
            painter->setPen(
                option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
            // A path loses its middle, so the file name stays in view; a result its end.
            const Qt::TextElideMode elide
                = index.column() == CompareGridModel::Name ? Qt::ElideMiddle : Qt::ElideRight;
            painter->drawText(area, static_cast<int>(align) | Qt::TextSingleLine,
                option.fontMetrics.elidedText(text, elide, area.width()));
            painter->restore();
        }
    }

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Assigns only the base part of the option, such as rectangle, state and palette, because
        // a focus option and an item option share nothing further.
        focus.QStyleOption::operator=(option);
        focus.backgroundColor
            = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
}

MergedHeaderView::MergedHeaderView(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    // A plain QHeaderView is not clickable by default and would not emit sectionClicked, on which
    // HeadingClicked depends.
    setSectionsClickable(true);
    setHighlightSections(false);
    connect(this, &QHeaderView::sectionClicked, this,
        [this](int logical) { Q_EMIT HeadingClicked(Heading(logical).first); });
}

QString MergedHeaderView::SectionText(int logicalIndex) const
{
    return model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString()
                   : QString();
}

// Walks outwards in visual order, so sections merge by where they stand on screen, and a hidden
// section ends the walk. In the default order Heading(1) gives {0, 1}; with section 0 hidden it
// gives {1, 1}.
std::pair<int, int> MergedHeaderView::Heading(int logical) const
{
    const QString text = SectionText(logical);
    const int visual = visualIndex(logical);
    // Sections without text are never merged with each other, and a section the header does not
    // know is returned as its own heading.
    if (text.isEmpty() || visual < 0)
        return {logical, logical};
    int first = visual;
    int last = visual;
    while (first > 0 && !isSectionHidden(logicalIndex(first - 1))
        && SectionText(logicalIndex(first - 1)) == text)
        --first;
    while (last + 1 < count() && !isSectionHidden(logicalIndex(last + 1))
        && SectionText(logicalIndex(last + 1)) == text)
        ++last;
    return {logicalIndex(first), logicalIndex(last)};
}

void MergedHeaderView::paintSection(QPainter* painter, const QRect& rect, int logical) const
{
    // Each section paints the whole heading, clipped to its own part, so the heading reads as
    // one cell whatever part is repainted.
    const auto [firstLogical, lastLogical] = Heading(logical);
    if (firstLogical == lastLogical) {
        QHeaderView::paintSection(painter, rect, logical);
        return;
    }
    // The span comes from the viewport positions of both end sections, not from rect. With widths
    // of 20 and 200 starting at 0, both sections lay out the heading across 0 to 220, and each
    // shows only its own part.
    const int left = sectionViewportPosition(firstLogical);
    const int right = sectionViewportPosition(lastLogical) + sectionSize(lastLogical);
    const QRect span(left, rect.top(), right - left, rect.height());
    painter->save();
    painter->setClipRect(rect, Qt::IntersectClip);
    // Painted as the first section whichever part is asked for, so that text and sort mark are the
    // same in every part.
    QHeaderView::paintSection(painter, span, firstLogical);
    painter->restore();
}

} // namespace parvane
