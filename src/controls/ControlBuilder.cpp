/*
 * Dresses a window's controls from a table of design rows and offers helpers for laying them out.
 * A control is matched to its row by name, either exactly or through a group row ending in "_*"
 * that serves numbered controls. Apply() gives the control its object name, and the heading lookup
 * and the tab order later find widgets by such names, so they have to run after the controls are
 * set up inside the window. A name without a row ends the program with a message. The layout
 * helpers stand apart from the table and share one fill routine.
 */
#include "controls/ControlBuilder.h"

#include "common/FormStuff.h"
#include "controls/ToolWindow.h"
#include "controls/frmImages.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>

#include <map>

namespace parvane {

namespace {

QString Utf8(const char* text)
{
    // Null becomes a null QString, so optional fields of a row can be passed without a check.
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

// The rows come as a span, which does not own them: the table behind it must outlive the builder.
ControlBuilder::ControlBuilder(QWidget* window, std::span<const ControlDesign> rows)
    : window_(window)
    , rows_(rows)
{ }

namespace {

// The number of an indexed control's name under a group row "chkExtension_*", or -1.
int IndexInGroup(const char* rowName, const QString& name)
{
    const QString group = QString::fromUtf8(rowName);
    if (!group.endsWith(QStringLiteral("_*")))
        return -1;
    // Only the star is cut off, the underscore stays: "chkExtension_*" gives "chkExtension_", so
    // "chkExtension_12" yields 12, while "chkExtension_x" and "chkExtension_-1" yield -1.
    const QString prefix = group.chopped(1);
    if (!name.startsWith(prefix))
        return -1;
    bool number = false;
    const int index = name.mid(prefix.size()).toInt(&number);
    return number && index >= 0 ? index : -1;
}

} // namespace

const ControlDesign& ControlBuilder::Row(QAnyStringView name) const
{
    // Exact names are tried over the whole table first, so a control with a row of its own gets
    // that row even when a group row stands earlier.
    for (const ControlDesign& row : rows_)
        if (QAnyStringView(row.name) == name)
            return row;
    const QString wanted = name.toString();
    for (const ControlDesign& row : rows_)
        if (IndexInGroup(row.name, wanted) >= 0)
            return row;
    qFatal("%s has no row for the control %s", qPrintable(window_->objectName()),
        qPrintable(name.toString()));
}

void ControlBuilder::Apply(QWidget* control, QAnyStringView name)
{
    Apply(control, Row(name), name.toString());
}

void ControlBuilder::Apply(QWidget* control, const ControlDesign& row, const QString& name)
{
    control->setObjectName(name);
    const QString text = Utf8(row.text);
    // Not part of the chain below: a push button is an abstract button too and goes on to get its
    // text and icon there.
    if (auto* push = qobject_cast<QPushButton*>(control))
        StyleToolButton(push, row.colour);
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        // A button without a text in its row keeps the one it has. The group box and the fields
        // below are set in any case, so there a missing text empties them.
        if (row.text)
            button->setText(text);
        if (row.iconKey)
            button->setIcon(frmImages::instance().GetIcon(Utf8(row.iconKey)));
        if (qobject_cast<QToolButton*>(button))
            button->setFocusPolicy(Qt::StrongFocus); // reached with Tab like any button
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        group->setTitle(text);
    } else if (auto* line = qobject_cast<QLineEdit*>(control)) {
        line->setText(text); // what the field holds when the window opens
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        plain->setPlainText(text);
    }
    if (row.tip) {
        control->setToolTip(Utf8(row.tip));
        if (!row.text && !row.accessibleName && !row.headingName)
            control->setAccessibleName(Utf8(row.tip)); // a picture says nothing to a reader
    }
    if (row.headingName) {
        // The heading goes where the control is, so the control should have its parent before
        // Apply() runs; without one the window takes the heading.
        QWidget* parent = control->parentWidget() ? control->parentWidget() : window_;
        QLabel* heading
            = MakeHeading(Utf8(row.headingText), Utf8(row.headingName), control, parent);
        if (row.plainHeading)
            heading->setFont(parent->font());
    }
    if (row.accessibleName) // after the heading's: a name of its own wins
        control->setAccessibleName(Utf8(row.accessibleName));
    if (!row.leastTwips.isEmpty()) {
        // Never smaller than designed, nor than the caption needs.
        const QSize designed(TwipsToPixels(row.leastTwips.width(), window_),
            TwipsToPixels(row.leastTwips.height(), window_));
        // Taken last, because the size hint depends on the text and icon set above. Width and
        // height are compared separately: a design of 80 by 24 and a hint of 95 by 22 give 95 by
        // 24.
        control->setMinimumSize(designed.expandedTo(control->sizeHint()));
    }
}

QLabel* ControlBuilder::HeadingOf(QAnyStringView name) const
{
    const ControlDesign& row = Row(name);
    // Found by object name among the window's descendants, so Apply() must have made the heading
    // before.
    auto* heading = row.headingName ? window_->findChild<QLabel*>(Utf8(row.headingName)) : nullptr;
    if (!heading)
        qFatal("the control %s has no heading", qPrintable(name.toString()));
    return heading;
}

// The tab order is the order of the table's rows, so moving a row moves its control in the chain.
void ControlBuilder::SetTabOrder() const
{
    QWidget* previous = nullptr;
    const auto chain = [&previous](QWidget* next) {
        // A skipped control leaves previous as it is: with A, B and C, where B takes no focus, Tab
        // goes from A to C.
        if (!next || next->focusPolicy() == Qt::NoFocus)
            return;
        if (previous)
            QWidget::setTabOrder(previous, next);
        previous = next;
    };
    for (const ControlDesign& row : rows_) {
        if (!QString::fromUtf8(row.name).endsWith(QStringLiteral("_*"))) {
            chain(window_->findChild<QWidget*>(Utf8(row.name)));
            continue;
        }
        // A group row: its controls in the order of their numbers.
        std::map<int, QWidget*> group;
        // The map sorts by number, so 2 comes before 10, which sorting by name would turn round.
        // Should two controls carry the same number, the first one found is kept and the other is
        // not chained.
        for (QWidget* child : window_->findChildren<QWidget*>())
            if (const int index = IndexInGroup(row.name, child->objectName()); index >= 0)
                group.emplace(index, child);
        for (const auto& [index, control] : group)
            chain(control);
    }
}

// Makes a tree view look and act like a flat list. Uniform row heights let the view measure one
// row for all, so the rows must really be equally high.
void ShapeAsList(QTreeView* view, ListRows rows)
{
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->header()->setStretchLastSection(false);
    if (rows == ListRows::Whole) {
        view->setAllColumnsShowFocus(true);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
    }
}

BoxItem Gap(int pixels)
{
    // The cast picks the constructor for a widget. With no widget set, Fill() goes by the gap, and
    // 0 still counts as a gap.
    BoxItem item(static_cast<QWidget*>(nullptr));
    item.gap = pixels;
    return item;
}

BoxItem Stretch(int factor)
{
    BoxItem item(static_cast<QWidget*>(nullptr), factor);
    return item;
}

namespace {

template<class Box>
Box* Fill(
    Box* box, std::initializer_list<BoxItem> items, int spacing, std::optional<QMargins> margins)
{
    // No margins and a negative spacing both mean that the layout keeps its defaults; a spacing of
    // 0 is applied.
    if (margins)
        box->setContentsMargins(*margins);
    if (spacing >= 0)
        box->setSpacing(spacing);
    for (const BoxItem& item : items) {
        // The first match decides: widget, layout, gap, and what is left becomes a stretch. A
        // negative gap therefore also ends up as a stretch.
        if (item.widget)
            box->addWidget(item.widget, item.factor, item.align);
        else if (item.layout)
            box->addLayout(item.layout, item.factor);
        else if (item.gap >= 0)
            box->addSpacing(item.gap);
        else
            box->addStretch(item.factor);
    }
    return box;
}

} // namespace

QHBoxLayout* LayRow(
    std::initializer_list<BoxItem> items, int spacing, std::optional<QMargins> margins)
{
    // This layout has no parent yet; the caller has to add it to another layout or set it on a
    // widget.
    return Fill(new QHBoxLayout, items, spacing, margins);
}

QVBoxLayout* LayColumn(
    std::initializer_list<BoxItem> items, int spacing, std::optional<QMargins> margins)
{
    return Fill(new QVBoxLayout, items, spacing, margins);
}

QHBoxLayout* LayRowOn(QWidget* widget, std::initializer_list<BoxItem> items, int spacing,
    std::optional<QMargins> margins)
{
    // Constructing the layout with the widget installs it there at once. The widget must not have
    // a layout already, since Qt refuses a second one.
    return Fill(new QHBoxLayout(widget), items, spacing, margins);
}

QVBoxLayout* LayColumnOn(QWidget* widget, std::initializer_list<BoxItem> items, int spacing,
    std::optional<QMargins> margins)
{
    return Fill(new QVBoxLayout(widget), items, spacing, margins);
}

} // namespace parvane
