#include "compare/CompareGridModel.h"

#include "controls/frmImages.h"

#include <QApplication>
#include <QPainter>

namespace parvane {

namespace {

constexpr std::array<IconKey, 7> kIconKeys {IconKey::File, IconKey::FolderOpen, IconKey::ArrowRedR,
    IconKey::ArrowRedL, IconKey::ArrowYellowDbl, IconKey::ArrowGreenDbl, IconKey::Checkmark};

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
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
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

QVariant CompareGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()))
        return {};
    const ComparisonRow& row = rows_[static_cast<size_t>(index.row())];
    const int column = index.column();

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
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void CompareGridModel::RowsChanged()
{
    if (rows_.empty())
        return;
    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

bool CompareGridModel::ToggleFix(const QModelIndex& index)
{
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()))
        return false;
    const int column = index.column();
    if (column != FixSource && column != FixTarget)
        return false;
    ComparisonRow& row = rows_[static_cast<size_t>(index.row())];
    FixMark& mark = column == FixSource ? row.fixSource : row.fixTarget;
    FixMark& other = column == FixSource ? row.fixTarget : row.fixSource;
    if (mark == FixMark::None)
        return false;
    if (mark == FixMark::On) {
        mark = FixMark::Off;
    } else {
        mark = FixMark::On;
        if (other == FixMark::On)
            other = FixMark::Off;
    }
    Q_EMIT dataChanged(this->index(index.row(), FixSource), this->index(index.row(), FixTarget));
    return true;
}

void CompareGridDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Painted directly rather than through the style's item layout: a page of the grid is
    // repainted on every scroll step, and the general layout (rich text, word wrap, icons
    // beside text) costs most of that time for one line of plain text.
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
        : (option.state & QStyle::State_Active)                                ? QPalette::Active
                                                                               : QPalette::Inactive;
    if (selected)
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));

    if (CompareGridModel::IsPictureColumn(index.column())) {
        const QPixmap picture = index.data(Qt::DecorationRole).value<QPixmap>();
        if (!picture.isNull()) {
            QRect target(QPoint(0, 0), picture.deviceIndependentSize().toSize());
            target.moveCenter(option.rect.center());
            painter->drawPixmap(target, picture);
        }
    } else {
        const QString text = index.data(Qt::DisplayRole).toString();
        if (!text.isEmpty()) {
            const int margin = 3;
            const QRect area = option.rect.adjusted(margin, 1, -margin, -1);
            const auto align = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
            painter->save();
            painter->setFont(option.font);
            painter->setPen(
                option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
            painter->drawText(area, static_cast<int>(align) | Qt::TextSingleLine,
                option.fontMetrics.elidedText(text, Qt::ElideRight, area.width()));
            painter->restore();
        }
    }

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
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
    setSectionsClickable(false);
    setHighlightSections(false);
}

QString MergedHeaderView::SectionText(int logicalIndex) const
{
    return model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString()
                   : QString();
}

void MergedHeaderView::paintSection(QPainter* painter, const QRect& rect, int logical) const
{
    // Each section paints the whole run of equal neighbours, clipped to its own part, so the
    // run reads as one cell whatever part is repainted.
    const QString text = SectionText(logical);
    const int visual = visualIndex(logical);
    int first = visual;
    int last = visual;
    while (first > 0 && !isSectionHidden(this->logicalIndex(first - 1))
        && SectionText(this->logicalIndex(first - 1)) == text)
        --first;
    while (last + 1 < count() && !isSectionHidden(this->logicalIndex(last + 1))
        && SectionText(this->logicalIndex(last + 1)) == text)
        ++last;
    if (first == last || text.isEmpty()) {
        QHeaderView::paintSection(painter, rect, logical);
        return;
    }
    const int firstLogical = this->logicalIndex(first);
    const int lastLogical = this->logicalIndex(last);
    const int left = sectionViewportPosition(firstLogical);
    const int right = sectionViewportPosition(lastLogical) + sectionSize(lastLogical);
    const QRect span(left, rect.top(), right - left, rect.height());
    painter->save();
    painter->setClipRect(rect, Qt::IntersectClip);
    QHeaderView::paintSection(painter, span, firstLogical);
    painter->restore();
}

} // namespace parvane
