#include "drives/frmDrives.h"

#include "common/FormStuff.h"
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

// The column rule: 700 twips for the drive, then 9 per cent each of what is left.
std::vector<double> ColumnWidths()
{
    std::vector<double> widths(kDriveColumns.size(), 0.09);
    widths[0] = 700;
    return widths;
}

// The controls in tab order.
const ControlDesign kControls[] = {
    Control("lvwDrives").Named("Drives"),
    Control("cmdClose").Text("&Close").Least(1185, 375),
};

} // namespace

frmDrives::frmDrives(QWidget* parent, DriveListRequest request)
    : ToolWindow(Design(), parent)
{
    BuildControls();
    FillDriveList(request);
}

frmDrives::~frmDrives() = default;

void frmDrives::BuildControls()
{
    const auto px = [this](int lengthTwips) { return TwipsToPixels(lengthTwips, this); };
    ControlBuilder ui(this, kControls);

    drives_ = new DriveListModel(this);
    lvwDrives_ = ui.Make<QTreeView>("lvwDrives");
    ShapeAsList(lvwDrives_, ListRows::Whole);
    lvwDrives_->setModel(drives_);
    lvwDrives_->setItemDelegateForColumn(kFreeSpaceColumn, new UsedShareDelegate(lvwDrives_));
    lvwDrives_->installEventFilter(this);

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

void frmDrives::FillDriveList(const DriveListRequest& request)
{
    BackgroundRun* run = RunInBackground<DriveListResult>(
        this, read_, RunCursor::Busy,
        [request](RunContext& context) { return request.Run(context.Hooks()); },
        [this](RunEnd<DriveListResult>& end) {
            if (end.stopped || !end.error.empty())
                return;
            ShowDrives(end.result);
            Q_EMIT DrivesListed();
        });
    connect(run, &BackgroundRun::Progress, lblStatus_, &QLabel::setText);
}

void frmDrives::ShowDrives(DriveListResult& result)
{
    drives_->SetDrives(std::move(result.drives));
    QStringList problems;
    for (const std::string& problem : result.problems)
        problems << FromUtf8(problem);
    lblStatus_->setText(problems.isEmpty()
            ? QString()
            : QStringLiteral("Not read: %1").arg(problems.join(QStringLiteral("; "))));
}

void frmDrives::Unload()
{
    read_.RequestStop();
}

bool frmDrives::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lvwDrives_ && event->type() == QEvent::Resize)
        ListView_ColumnResize(lvwDrives_, ColumnWidths());
    return ToolWindow::eventFilter(watched, event);
}

void frmDrives::PrintData()
{
    std::vector<double> widths;
    const QHeaderView* header = lvwDrives_->header();
    for (int column = 0; column < header->count(); ++column)
        widths.push_back(header->isSectionHidden(column) ? 0.0 : header->sectionSize(column));
    PrintReport(this,
        BuildDriveReport(DescribeDriveList(drives_->Drives(), widths, lvwDrives_->width())),
        kDriveReportFile);
}

} // namespace parvane
