/*
 * Builds the dialog that shows what a repair would copy and asks whether to go on. The dialog
 * holds the plan; a table model reads it by reference and arranges only a list of indices, so the
 * plan's own order stays as it was handed in. Labels carry the warning, a text for each side and
 * the problems, and those with nothing to say are hidden. The constructor works all of this out
 * once. Nothing is copied here: OK and Cancel just end the dialog as accepted or rejected.
 */
#include "compare/frmFixPlan.h"

#include "common/Teardown.h"
#include "common/Utf8.h"
#include "controls/ToolWindow.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace parvane {

namespace {

// The plan's items, the copies over a NEWER file first, then the rest direction by direction
// (into the source, into the target), each in the order of the rows.
class PlanModel : public QAbstractTableModel {
public:
    // The values are the column numbers from left to right. ColumnCount has to stay last, because
    // columnCount() returns it.
    enum Column { Action, Into, Path, Bytes, ColumnCount };

    PlanModel(const FixPlan& plan, QObject* parent)
        : QAbstractTableModel(parent)
        , plan_(plan)
        , warning_(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning))
    {
        order_.reserve(plan.items.size());
        // Appends the indices of the matching items in plan order. The three calls below exclude
        // each other and together cover every item, so each one gets exactly one row.
        const auto take = [&](auto wanted) {
            for (size_t i = 0; i < plan.items.size(); ++i)
                if (wanted(plan.items[i]))
                    order_.push_back(i);
        };
        const auto newer
            = [](const PlanItem& item) { return item.action == PlanAction::OverwriteNewer; };
        // For example, a new file into the target, a copy over a newer file and a new file into
        // the source, at indices 0, 1 and 2, give the order 1, 2, 0.
        take(newer);
        take([&](const PlanItem& item) { return !newer(item) && item.intoSource; });
        take([&](const PlanItem& item) { return !newer(item) && !item.intoSource; });
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A table has no rows below a cell, so a valid parent has to give 0; columnCount() does
        // the same.
        return parent.isValid() ? 0 : static_cast<int>(order_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : ColumnCount;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        // The view's row is a position in order_, which gives the index into the plan's items.
        // Using the row directly on the items would show the wrong one.
        const PlanItem& item = plan_.items[order_[static_cast<size_t>(index.row())]];
        const bool newer = item.action == PlanAction::OverwriteNewer;
        switch (role) {
        case Qt::DisplayRole:
        // The tooltip repeats the cell's text, so a path shortened in the middle can still be read
        // in full.
        case Qt::ToolTipRole:
            if (index.column() == Action)
                return ActionText(item);
            if (index.column() == Into)
                return item.intoSource ? QStringLiteral("Source") : QStringLiteral("Target");
            if (index.column() == Path)
                return FromUtf8(item.path);
            if (index.column() == Bytes)
                return item.action == PlanAction::MakeFolder ? QString()
                                                             : FromUtf8(GroupedNumber(item.bytes));
            return {};
        case Qt::DecorationRole:
            if (index.column() == Action && newer)
                return warning_;
            return {};
        case Qt::TextAlignmentRole:
            // Both branches are spelled out as Qt::Alignment so that the conditional has a single
            // type and the variant holds the flags, not a bare enum value.
            return QVariant::fromValue(index.column() == Bytes
                    ? Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter)
                    : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        switch (section) {
        case Action:
            return QStringLiteral("Copy");
        case Into:
            return QStringLiteral("Into");
        case Path:
            return QStringLiteral("Path");
        case Bytes:
            return QStringLiteral("Bytes");
        default:
            return {};
        }
    }

private:
    static QString ActionText(const PlanItem& item)
    {
        // There is no default case, so a compiler that checks enum switches can point out an
        // action added later. A value outside the enum falls through to the empty text.
        switch (item.action) {
        case PlanAction::Copy:
            return QStringLiteral("New file");
        case PlanAction::Overwrite:
            return QStringLiteral("Over an older file");
        case PlanAction::OverwriteNewer:
            return QStringLiteral("Over a NEWER file");
        case PlanAction::MakeFolder:
            return QStringLiteral("New folder");
        }
        return {};
    }

    // The dialog's plan_, not a copy. Its items must not be added, removed or reordered while the
    // model is in use, since order_ refers to them by index.
    const FixPlan& plan_;
    QIcon warning_;
    std::vector<size_t> order_;
};

QString SideText(const char* into, const PlanSide& side)
{
    // An empty text makes the constructor hide this side's label.
    if (!side.HasWork())
        return {};
    // The three values go in through one arg() call, which replaces them in a single pass. With
    // chained calls, a folder whose name contains "%3" would have that part replaced too.
    QString text
        = QStringLiteral("Into the %1 (%2): %3.")
              .arg(QString::fromLatin1(into), FromUtf8(side.root), FromUtf8(PlanSideText(side)));
    if (!side.EnoughSpace())
        text += QLatin1Char('\n') + FromUtf8(NotEnoughSpaceText(side));
    return text;
}

} // namespace

// The plan is moved into plan_ first; the parameter is empty-handed afterwards, so everything
// below reads plan_.
frmFixPlan::frmFixPlan(FixPlan plan, QWidget* parent)
    : QDialog(parent)
    , plan_(std::move(plan))
{
    setObjectName(QStringLiteral("frmFixPlan"));
    setWindowTitle(QStringLiteral("Before Fix"));

    // Both sides are added up for one warning: 2 into the source and 1 into the target read "3
    // copies would put", while a total of 1 switches to "copy would put" and "it is".
    const int newer = plan_.source.newerOverwrites + plan_.target.newerOverwrites;
    lblNewer_ = new QLabel(this);
    lblNewer_->setObjectName(QStringLiteral("lblNewer"));
    lblNewer_->setWordWrap(true);
    auto* newerIcon = new QLabel(this);
    newerIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(QSize(32, 32)));
    if (newer > 0) {
        lblNewer_->setText(
            QStringLiteral("%1 %2 an older file over a NEWER one; %3 listed first. "
                           "The newer content would be lost.")
                .arg(FromUtf8(GroupedNumber(newer)),
                    newer == 1 ? QStringLiteral("copy would put")
                               : QStringLiteral("copies would put"),
                    newer == 1 ? QStringLiteral("it is") : QStringLiteral("they are")));
    } else {
        // The icon is a label of its own, so it has to be hidden along with the text.
        newerIcon->hide();
        lblNewer_->hide();
    }
    ShowsData(lblNewer_, QStringLiteral("Warning"));

    lvwPlan_ = new QTableView(this);
    lvwPlan_->setObjectName(QStringLiteral("lvwPlan"));
    lvwPlan_->setAccessibleName(QStringLiteral("Planned copies"));
    // The model gets the member, which lives as long as the dialog, and the view as its parent,
    // which deletes it.
    lvwPlan_->setModel(new PlanModel(plan_, lvwPlan_));
    lvwPlan_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwPlan_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvwPlan_->setWordWrap(false);
    lvwPlan_->verticalHeader()->hide();
    lvwPlan_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed heights from the font keep the rows even and spare the view from measuring their
    // contents.
    lvwPlan_->verticalHeader()->setDefaultSectionSize(lvwPlan_->fontMetrics().height() + 6);
    lvwPlan_->horizontalHeader()->setSectionResizeMode(PlanModel::Path, QHeaderView::Stretch);
    // Wide enough for the text that has the warning icon beside it, with 48 pixels more for the
    // icon and the cell's margins.
    lvwPlan_->setColumnWidth(PlanModel::Action,
        lvwPlan_->fontMetrics().horizontalAdvance(QStringLiteral("Over a NEWER file")) + 48);
    // Shortening in the middle keeps both the start of a path and the file name at its end in
    // view.
    lvwPlan_->setTextElideMode(Qt::ElideMiddle);

    // Makes a label under the table, hidden when its text is empty so that it takes no room in the
    // layout.
    const auto sideLabel = [this](const char* name, const QString& text) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(name));
        label->setWordWrap(true);
        label->setVisible(!text.isEmpty());
        ShowsData(label, QStringLiteral("Totals"));
        return label;
    };
    lblSourcePlan_ = sideLabel("lblSourcePlan", SideText("source", plan_.source));
    lblTargetPlan_ = sideLabel("lblTargetPlan", SideText("target", plan_.target));
    QString problems;
    if (plan_.items.empty())
        problems = QStringLiteral("Nothing would be copied.");
    // The line break goes in front of a problem only when some text is there already: an empty
    // plan with one problem gives two lines, a filled plan with one problem gives one.
    for (const std::string& problem : plan_.problems)
        problems += (problems.isEmpty() ? QString() : QStringLiteral("\n")) + FromUtf8(problem);
    lblProblems_ = sideLabel("lblProblems", problems);

    cmdOK_ = new QPushButton(QStringLiteral("OK"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    // Copies that do not fit would fail half way: nothing is started.
    cmdOK_->setEnabled(plan_.EnoughSpace());
    (plan_.EnoughSpace() ? cmdOK_ : cmdCancel_)->setDefault(true);
    connect(cmdOK_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* warning = new QHBoxLayout;
    warning->addWidget(newerIcon, 0, Qt::AlignTop);
    warning->addWidget(lblNewer_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK_);
    buttons->addWidget(cmdCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(warning);
    // Only the table has a stretch factor here, so it takes the extra height when the dialog
    // grows.
    layout->addWidget(lvwPlan_, 1);
    layout->addWidget(lblSourcePlan_);
    layout->addWidget(lblTargetPlan_);
    layout->addWidget(lblProblems_);
    layout->addLayout(buttons);
    resize(720, 420);
}

frmFixPlan::~frmFixPlan()
{
    // Done while the members still exist. The child widgets are deleted later, by the QWidget
    // base, when plan_ is already gone.
    DisconnectChildren(this);
}

} // namespace parvane
