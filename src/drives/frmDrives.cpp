/*
 * Shows the drive list in a window, reads it in the background and prints it as a report. The
 * constructor builds the controls and starts the first read; Refresh starts later ones, one at a
 * time through read_. A finished read goes to ShowDrives, which fills the model, fits the columns
 * and writes what could not be read into the status label. That label also carries progress texts
 * while a read runs. Columns are fitted again whenever the list's viewport changes size.
 */
#include "drives/frmDrives.h"

#include "common/FormStuff.h"
#include "common/Teardown.h"
#include "common/Utf8.h"
#include "controls/ControlBuilder.h"
#include "drives/DriveListModel.h"
#include "drives/DriveReport.h"
#include "drives/UsedShareDelegate.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace parvane {

namespace {

ToolWindowDesign Design()
{
    ToolWindowDesign design;
    design.objectName = QStringLiteral("frmDrives");
    design.caption = QString::fromLatin1(kDriveCaption);
    design.iconKey = QStringLiteral("Drive");
    design.innerSize = QSize(TwipsToPixels(13500), TwipsToPixels(5400));
    return design;
}

// The controls in tab order.
const ControlDesign kControls[] = {
    Control("lvwDrives").Named("Drives"),
    Control("cmdClose").Text("&Close").Least(1185, 375),
};

} // namespace

frmDrives::frmDrives(QWidget* parent, DriveListRequest request)
    : ToolWindow(Design(), parent)
    , request_(std::move(request))
{
    // The controls must come first: starting a read disables mnuRefresh_ and connects to
    // lblStatus_.
    BuildControls();
    FillDriveList();
}

frmDrives::~frmDrives()
{
    DisconnectChildren(this);
}

void frmDrives::BuildControls()
{
    const auto px = [this](int lengthTwips) { return TwipsToPixels(lengthTwips, this); };
    ControlBuilder ui(this, kControls);

    drives_ = new DriveListModel(this);
    lvwDrives_ = ui.Make<QTreeView>("lvwDrives");
    ShapeAsList(lvwDrives_, ListRows::Whole);
    lvwDrives_->setModel(drives_);
    // A view does not take ownership of its delegate, so the list is made its parent to have it
    // deleted.
    lvwDrives_->setItemDelegateForColumn(kFreeSpaceColumn, new UsedShareDelegate(lvwDrives_));
    lvwDrives_->viewport()->installEventFilter(this); // its width is what the columns share
    mnuRefresh_ = new QAction(QStringLiteral("&Refresh"), this);
    mnuRefresh_->setObjectName(QStringLiteral("mnuRefresh"));
    mnuRefresh_->setShortcut(QKeySequence::Refresh);
    mnuRefresh_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(mnuRefresh_); // F5 anywhere in the window
    // The context menu policy below shows the list's own actions, so the window's action is added
    // here as well.
    lvwDrives_->addAction(mnuRefresh_);
    lvwDrives_->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(mnuRefresh_, &QAction::triggered, this, &frmDrives::Refresh);

    lblStatus_ = new QLabel(this);
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    lblStatus_->setWordWrap(true);
    ShowsData(lblStatus_, QStringLiteral("Drives that could not be read"));
    cmdClose_ = ui.Make<QPushButton>("cmdClose");
    ui.SetTabOrder();

    QHBoxLayout* foot
        = LayRow({{lblStatus_, 1}, {cmdClose_, 0, Qt::AlignRight | Qt::AlignBottom}}, px(240));
    LayColumnOn(
        this, {{lvwDrives_, 1}, foot}, px(120), QMargins(px(120), px(120), px(120), px(120)));

    connect(cmdClose_, &QPushButton::clicked, this, &frmDrives::CloseWindow);
}

void frmDrives::Refresh()
{
    // A call during a read does nothing; the running read goes on and no second one is queued.
    if (!read_.IsBusy())
        FillDriveList();
}

void frmDrives::FillDriveList()
{
    mnuRefresh_->setEnabled(false);
    // The work gets its own copy of the request and so does not touch the window's members. The
    // second function receives the result and updates the controls.
    BackgroundRun* run = RunInBackground<DriveListResult>(
        this, read_, RunCursor::Busy,
        [request = request_](RunContext& context) { return request.Run(context.Hooks()); },
        [this](RunEnd<DriveListResult>& end) {
            // Comes before the early return, so that Refresh can be used again after a stopped or
            // failed read as well.
            mnuRefresh_->setEnabled(true);
            // The drives already listed stay as they are, and DrivesListed is not emitted.
            if (end.stopped || !end.error.empty())
                return;
            ShowDrives(end.result);
            Q_EMIT DrivesListed();
        });
    connect(run, &BackgroundRun::Progress, lblStatus_, &QLabel::setText);
}

void frmDrives::ShowDrives(DriveListResult& result)
{
    // Moves only the drives out of the result; its problems are still needed below.
    drives_->SetDrives(std::move(result.drives));
    // The widths depend on the texts, so this has to follow the new rows.
    FitColumns();
    QStringList problems;
    for (const std::string& problem : result.problems)
        problems << FromUtf8(problem);
    // Without problems the empty text clears the last progress message.
    lblStatus_->setText(problems.isEmpty()
            ? QString()
            : QStringLiteral("Not read: %1").arg(problems.join(QStringLiteral("; "))));
}

// Only asks the read to stop and does not wait for it here.
void frmDrives::Unload()
{
    read_.RequestStop();
}

// The resize is only watched: the event is passed on, so the viewport still handles it.
bool frmDrives::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lvwDrives_->viewport() && event->type() == QEvent::Resize)
        FitColumns();
    return ToolWindow::eventFilter(watched, event);
}

void frmDrives::FitColumns()
{
    QHeaderView* header = lvwDrives_->header();
    const int columns = header->count();
    std::vector<int> widths(static_cast<size_t>(columns));
    int total = 0;
    for (int column = 0; column < columns; ++column) {
        // The widest of the heading and the texts, with the cell's own margins.
        lvwDrives_->resizeColumnToContents(column);
        const int width = header->sectionSize(column);
        // Kept apart from the header, as the second loop needs each natural width after the total
        // is known.
        widths[static_cast<size_t>(column)] = width;
        total += width;
    }
    // Room to spare goes to every column alike; without it the list scrolls sideways.
    const int spare = std::max(0, lvwDrives_->viewport()->width() - total);
    // Pixels left over by the division go one each to the first columns. With 29 to spare and 12
    // columns, each gets 2 and the first five get one more: 5 * 3 + 7 * 2 = 29. Without columns
    // the loop does not run, so nothing is divided by zero.
    for (int column = 0; column < columns; ++column)
        header->resizeSection(column,
            widths[static_cast<size_t>(column)] + spare / columns + (column < spare % columns));
}

void frmDrives::PrintData()
{
    std::vector<double> widths;
    const QHeaderView* header = lvwDrives_->header();
    // The report takes the widths as they are on screen, in pixels like the list's outer width
    // passed below. A hidden column still needs its entry, given as 0, so that the widths stay
    // matched to the columns.
    for (int column = 0; column < header->count(); ++column)
        widths.push_back(header->isSectionHidden(column) ? 0.0 : header->sectionSize(column));
    PrintReport(this,
        BuildDriveReport(DescribeDriveList(drives_->Drives(), widths, lvwDrives_->width())),
        kDriveReportFile);
}

} // namespace parvane
