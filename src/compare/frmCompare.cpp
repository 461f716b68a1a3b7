#include "compare/frmCompare.h"

#include "common/AppPaths.h"
#include "common/FileSystem.h"
#include "common/FormStuff.h"
#include "common/Html.h"
#include "common/Utf8.h"
#include "compare/CompareGridModel.h"
#include "compare/CompareReport.h"
#include "compare/frmCompareInfo.h"
#include "controls/BackgroundRun.h"
#include "controls/uctSelectDir.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>

namespace parvane {

namespace {

const QString kTitle = QStringLiteral("Directory Comparison");

constexpr std::array<const char*, 7> kOptionCaptions {
    "Flag when file exists in SOURCE but does not exist in TARGET",
    "Flag when file exists in TARGET but does not exist in SOURCE",
    "Flag when file in SOURCE is newer than file in TARGET",
    "Flag when file in TARGET is newer than file in SOURCE",
    "Flag when there is a difference in size of SOURCE and TARGET file",
    "Flag when sub-folder exists in SOURCE but does not exist in TARGET",
    "Flag when sub-folder exists in TARGET but does not exist in SOURCE",
};

const std::vector<double> kGridColumns {500, 0.5, 500, 0.3, 0.1, 0.1};

ToolWindowDesign Design()
{
    ToolWindowDesign design;
    design.objectName = QStringLiteral("frmCompare");
    design.caption = kTitle;
    design.iconKey = QStringLiteral("DirCompare");
    design.innerSize = QSize(800, 560);
    return design;
}

// One repair, over copies of the ticked rows so the grid can go on painting its own.
struct RepairJob {
    std::vector<ComparisonRow> rows;
    std::vector<size_t> gridRows; // where each copied row stands in the grid
    int32_t count = 0;
};

} // namespace

frmCompare::frmCompare(QWidget* parent)
    : ToolWindow(Design(), parent)
{
    BuildControls();
    const CompareRequest start = CompareRequest::FromSettings();
    uctSelSource_->SetCaption(QStringLiteral("Source Directory"));
    uctSelTarget_->SetCaption(QStringLiteral("Target Directory"));
    uctSelSource_->SetFolder(FromUtf8(start.sourceRoot));
    uctSelTarget_->SetFolder(FromUtf8(start.targetRoot));
    LoadCompareOptions(start);
    InitResultGrid();
    ShowOptions(false);
    cmdFix_->setVisible(false);
}

frmCompare::~frmCompare() = default;

void frmCompare::BuildControls()
{
    uctSelSource_ = new uctSelectDir(this);
    uctSelSource_->setObjectName(QStringLiteral("uctSelSource"));
    uctSelTarget_ = new uctSelectDir(this);
    uctSelTarget_->setObjectName(QStringLiteral("uctSelTarget"));

    chkShowOptions_
        = MakeToolButton(QStringLiteral("&Options"), QStringLiteral("chkShowOptions"), this);
    chkShowOptions_->setCheckable(true);
    cmdFix_
        = MakeToolButton(QStringLiteral("&Fix"), QStringLiteral("cmdFix"), this, QColor(0, 255, 0));
    cmdCompare_ = MakeToolButton(
        QStringLiteral("Co&mpare"), QStringLiteral("cmdCompare"), this, QColor(128, 255, 128));
    cmdClose_ = MakeToolButton(
        QStringLiteral("&Close"), QStringLiteral("cmdClose"), this, QColor(255, 128, 128));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkShowOptions_);
    buttons->addStretch(1);
    buttons->addWidget(cmdFix_);
    buttons->addSpacing(16);
    buttons->addWidget(cmdCompare_);
    buttons->addSpacing(16);
    buttons->addWidget(cmdClose_);

    model_ = new CompareGridModel(this);
    grdCompare_ = new QTableView(this);
    grdCompare_->setObjectName(QStringLiteral("grdCompare"));
    grdCompare_->setAccessibleName(QStringLiteral("Comparison results"));
    grdCompare_->setHorizontalHeader(new MergedHeaderView(grdCompare_));
    grdCompare_->setModel(model_);
    grdCompare_->setItemDelegate(new CompareGridDelegate(grdCompare_));
    grdCompare_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdCompare_->setSelectionMode(QAbstractItemView::SingleSelection);
    grdCompare_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdCompare_->setWordWrap(false);
    grdCompare_->setCornerButtonEnabled(false);
    grdCompare_->verticalHeader()->hide();
    // Fixed row heights keep a million rows cheap to lay out and scroll.
    grdCompare_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grdCompare_->verticalHeader()->setDefaultSectionSize(
        qMax(20, grdCompare_->fontMetrics().height() + 4));
    grdCompare_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grdCompare_->horizontalHeader()->setStretchLastSection(false);
    grdCompare_->horizontalHeader()->setMinimumSectionSize(0);
    grdCompare_->installEventFilter(this);

    gridOrOptions_ = new QStackedWidget(this);
    gridOrOptions_->addWidget(grdCompare_);
    gridOrOptions_->addWidget(BuildOptionsFrame());

    stbCompare_ = new QStatusBar(this);
    stbCompare_->setObjectName(QStringLiteral("stbCompare"));
    stbCompare_->setSizeGripEnabled(false);
    message_ = new QLabel(stbCompare_);
    message_->setObjectName(QStringLiteral("MESSAGE"));
    ShowsData(message_, QStringLiteral("Status"));
    stbCompare_->addWidget(message_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 4, 4, 0);
    layout->setSpacing(4);
    layout->addWidget(uctSelSource_);
    layout->addWidget(uctSelTarget_);
    layout->addLayout(buttons);
    layout->addWidget(gridOrOptions_, 1);
    layout->addWidget(stbCompare_);

    setTabOrder(uctSelSource_, uctSelTarget_);
    setTabOrder(uctSelTarget_, chkShowOptions_);
    setTabOrder(chkShowOptions_, cmdFix_);
    setTabOrder(cmdFix_, cmdCompare_);
    setTabOrder(cmdCompare_, cmdClose_);
    setTabOrder(cmdClose_, grdCompare_);
    setTabOrder(grdCompare_, chkOption_[0]);

    connect(chkShowOptions_, &QPushButton::toggled, this, &frmCompare::ShowOptions);
    connect(cmdCompare_, &QPushButton::clicked, this, &frmCompare::Compare);
    connect(cmdFix_, &QPushButton::clicked, this, &frmCompare::FixDifferences);
    connect(cmdClose_, &QPushButton::clicked, this, &frmCompare::CloseWindow);
    connect(grdCompare_, &QTableView::clicked, this, &frmCompare::ToggleFix);
    connect(grdCompare_, &QTableView::doubleClicked, this, &frmCompare::OpenDetails);
}

QWidget* frmCompare::BuildOptionsFrame()
{
    fraOptions_ = new QGroupBox(QStringLiteral("Directory Comparison Options"));
    fraOptions_->setObjectName(QStringLiteral("fraOptions"));

    auto* flags = new QVBoxLayout;
    for (size_t i = 0; i < chkOption_.size(); ++i) {
        auto* box = new QCheckBox(QString::fromLatin1(kOptionCaptions[i]), fraOptions_);
        box->setObjectName(QStringLiteral("chkOption_%1").arg(i));
        box->setProperty("tag", QString::fromLatin1(kCompareFlagKeys[i]));
        connect(box, &QCheckBox::clicked, this, [i](bool checked) { SaveCompareFlag(i, checked); });
        flags->addWidget(box);
        chkOption_[i] = box;
    }
    flags->addStretch(1);

    auto* hdgExtensions
        = new QLabel(QStringLiteral("Exclude files with extension(s)"), fraOptions_);
    hdgExtensions->setObjectName(QStringLiteral("hdgExtensions"));
    txtExtensions_ = new QLineEdit(fraOptions_);
    txtExtensions_->setObjectName(QStringLiteral("txtExtensions"));
    txtExtensions_->setAccessibleName(hdgExtensions->text());
    hdgExtensions->setBuddy(txtExtensions_);
    auto* hdgPrefix
        = new QLabel(QStringLiteral("Exclude files/folders that begin with:"), fraOptions_);
    hdgPrefix->setObjectName(QStringLiteral("hdgPrefix"));
    txtPrefix_ = new QLineEdit(fraOptions_);
    txtPrefix_->setObjectName(QStringLiteral("txtPrefix"));
    txtPrefix_->setAccessibleName(hdgPrefix->text());
    hdgPrefix->setBuddy(txtPrefix_);
    chkSubfolders_ = new QCheckBox(QStringLiteral("Compare subfolders"), fraOptions_);
    chkSubfolders_->setObjectName(QStringLiteral("chkSubfolders"));

    // Saved as typed; only Compare shows the tidied lists.
    connect(txtExtensions_, &QLineEdit::textEdited, this,
        [](const QString& text) { SaveCompareExtensions(ToUtf8(text)); });
    connect(txtPrefix_, &QLineEdit::textEdited, this,
        [](const QString& text) { SaveComparePrefix(ToUtf8(text)); });
    connect(chkSubfolders_, &QCheckBox::clicked, this, &SaveCompareSubfolders);

    auto* fields = new QVBoxLayout;
    fields->addWidget(hdgExtensions);
    fields->addWidget(txtExtensions_);
    fields->addSpacing(8);
    fields->addWidget(hdgPrefix);
    fields->addWidget(txtPrefix_);
    fields->addSpacing(8);
    fields->addWidget(chkSubfolders_);
    fields->addStretch(1);

    auto* layout = new QHBoxLayout(fraOptions_);
    layout->addLayout(flags, 1);
    layout->addLayout(fields, 1);

    QWidget* previous = chkOption_[0];
    for (QWidget* next : {static_cast<QWidget*>(chkOption_[1]),
             static_cast<QWidget*>(chkOption_[2]), static_cast<QWidget*>(chkOption_[3]),
             static_cast<QWidget*>(chkOption_[4]), static_cast<QWidget*>(chkOption_[5]),
             static_cast<QWidget*>(chkOption_[6]), static_cast<QWidget*>(txtExtensions_),
             static_cast<QWidget*>(txtPrefix_), static_cast<QWidget*>(chkSubfolders_)}) {
        setTabOrder(previous, next);
        previous = next;
    }
    return fraOptions_;
}

void frmCompare::LoadCompareOptions(const CompareRequest& start)
{
    for (size_t i = 0; i < chkOption_.size(); ++i)
        chkOption_[i]->setChecked(start.options.flags[i]);
    txtExtensions_->setText(FromUtf8(start.options.extensionList));
    txtPrefix_->setText(FromUtf8(start.options.prefixList));
    chkSubfolders_->setChecked(start.options.compareSubfolders);
}

void frmCompare::InitResultGrid()
{
    model_->SetRows({});
    FlexGrid_ColumnResize(grdCompare_, kGridColumns);
}

CompareRequest frmCompare::RequestFromControls() const
{
    CompareRequest request;
    request.sourceRoot = ToUtf8(uctSelSource_->Folder());
    request.targetRoot = ToUtf8(uctSelTarget_->Folder());
    CompareOptions& options = request.options;
    for (size_t i = 0; i < chkOption_.size(); ++i)
        options.flags[i] = chkOption_[i]->isChecked();
    options.compareSubfolders = chkSubfolders_->isChecked();
    // The engine tidies the lists itself; tidying them here as well would drop a second
    // trailing ";" and with it an empty entry.
    options.extensionList = ToUtf8(txtExtensions_->text());
    options.prefixList = ToUtf8(txtPrefix_->text());
    return request;
}

void frmCompare::Compare()
{
    if (walk_ || repair_)
        return;
    CompareRequest request = RequestFromControls();
    if (const CheckResult refusal = request.Check()) {
        ShowRefusal(*refusal);
        return;
    }
    if (chkShowOptions_->isChecked())
        chkShowOptions_->setChecked(false);
    InitResultGrid();

    request.options.showFullPath = ShowFullPathSetting();
    compared_ = {request.sourceRoot, request.targetRoot, request.options.showFullPath};
    // Shown tidied, not saved: the setting keeps what was typed.
    txtExtensions_->setText(FromUtf8(NormaliseCompareList(request.options.extensionList)));
    txtPrefix_->setText(FromUtf8(NormaliseCompareList(request.options.prefixList)));

    auto result = std::make_shared<CompareResult>();
    auto error = std::make_shared<std::string>();
    auto* run = new BackgroundRun(this);
    walk_ = run;
    connect(run, &BackgroundRun::Progress, message_, &QLabel::setText);
    connect(run, &BackgroundRun::Finished, this, [this, run, result, error](bool stopped) {
        run->deleteLater();
        FinishWalk(*result, *error, stopped);
    });
    cmdFix_->setVisible(false);
    SetRunning(true);
    run->Start([request, result, error](RunContext& context) {
        try {
            *result = CompareFolders(
                request.sourceRoot, request.targetRoot, request.options, context.Hooks());
        } catch (const std::exception& failure) {
            *error = failure.what();
        }
    });
}

void frmCompare::SetRunning(bool running)
{
    cmdCompare_->setEnabled(!running);
    cmdFix_->setEnabled(!running);
    if (running)
        waitCursor_.emplace();
    else
        waitCursor_.reset();
}

void frmCompare::FinishWalk(CompareResult& result, const std::string& error, bool stopped)
{
    walk_ = nullptr;
    SetRunning(false);
    if (stopped || result.cancelled) {
        message_->clear(); // an incomplete walk shows nothing
        return;
    }
    if (!error.empty()) {
        message_->clear();
        Tell(FromUtf8(error), MsgIcon::Critical);
        Q_EMIT ComparisonFinished();
        return;
    }
    const bool empty = result.rows.empty();
    model_->SetRows(std::move(result.rows));
    message_->setText(empty ? QString::fromLatin1(kNothingToCompareText) : QString());
    cmdFix_->setVisible(true);
    Q_EMIT ComparisonFinished();
}

void frmCompare::FixDifferences()
{
    if (walk_ || repair_)
        return;
    auto job = std::make_shared<RepairJob>();
    const auto& rows = model_->Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].fixSource == FixMark::On || rows[i].fixTarget == FixMark::On) {
            job->rows.push_back(rows[i]);
            job->gridRows.push_back(i);
        }
    }
    auto* run = new BackgroundRun(this);
    repair_ = run;
    connect(run, &BackgroundRun::Progress, message_, &QLabel::setText);
    connect(run, &BackgroundRun::Finished, this, [this, run, job](bool stopped) {
        run->deleteLater();
        repair_ = nullptr;
        SetRunning(false);
        auto& gridRows = model_->MutableRows();
        for (size_t i = 0; i < job->rows.size(); ++i)
            if (job->rows[i].fixed && job->gridRows[i] < gridRows.size())
                MarkRowFixed(gridRows[job->gridRows[i]]);
        model_->RowsChanged();
        if (stopped)
            return;
        Tell(FromUtf8(FixedCountMessage(job->count)), MsgIcon::Information);
        cmdFix_->setVisible(false);
        Q_EMIT RepairFinished();
    });
    SetRunning(true);

    // Each failure is shown, and answered, before the next copy starts.
    const QPointer<frmCompare> window(this);
    const RepairRoots roots = compared_;
    run->Start([job, roots, window](RunContext& context) {
        RepairHooks hooks;
        static_cast<RunHooks&>(hooks) = context.Hooks();
        hooks.failure
            = [&](const std::string& kind, const std::string& name, const FsError& error) {
                  const QString text = FromUtf8(FixFailureMessage(kind, name, error));
                  context.AskAndWait([window, text] {
                      if (!window)
                          return;
                      window->waitCursor_->Suspend();
                      window->Tell(text, MsgIcon::Exclamation);
                      window->waitCursor_->Resume();
                  });
              };
        job->count = FixSelectedDifferences(job->rows, roots, hooks);
    });
}

void frmCompare::ToggleFix(const QModelIndex& index)
{
    if (!repair_) // the ticks are the repair's to read until it ends
        model_->ToggleFix(index);
}

void frmCompare::ShowOptions(bool show)
{
    gridOrOptions_->setCurrentWidget(show ? static_cast<QWidget*>(fraOptions_) : grdCompare_);
}

void frmCompare::OpenDetails(const QModelIndex& index)
{
    const auto& rows = model_->Rows();
    if (!index.isValid() || index.row() >= static_cast<int>(rows.size()))
        return;
    const ComparisonRow& row = rows[static_cast<size_t>(index.row())];
    if (row.displayName.empty())
        return;

    CompareInfoItem item;
    item.objectType
        = row.kindIcon == IconKey::File ? QStringLiteral("File") : QStringLiteral("Folder");
    item.sourceDir = ToUtf8(uctSelSource_->Folder());
    item.targetDir = ToUtf8(uctSelTarget_->Folder());
    // A full path loses the root it was compared under, the own side's first.
    item.objectName = row.displayName;
    if (compared_.showFullPath) {
        // The row's side, not its icon: a repaired row shows the check mark instead.
        const bool target = row.targetSide;
        for (const std::string* root : {target ? &compared_.targetRoot : &compared_.sourceRoot,
                 target ? &compared_.sourceRoot : &compared_.targetRoot}) {
            if (!root->empty() && std::string_view(item.objectName).starts_with(*root)) {
                item.objectName.erase(0, root->size());
                break;
            }
        }
    }
    auto* details = new frmCompareInfo(item, this);
    details->setAttribute(Qt::WA_DeleteOnClose);
    details->setModal(true);
    details->show();
}

void frmCompare::PrintData()
{
    CompareReportLayout layout;
    for (int column = 0; column < 4; ++column)
        layout.columnWidths[static_cast<size_t>(column)] = grdCompare_->columnWidth(column);
    layout.gridWidth = grdCompare_->width();
    layout.imagesFolder = ToUtf8(DataFolder() + QStringLiteral("/images"));
    PrintReport(this, BuildCompareReport(model_->Rows(), layout), "dir_compare.htm");
}

bool frmCompare::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grdCompare_) {
        if (event->type() == QEvent::Resize) {
            FlexGrid_ColumnResize(grdCompare_, kGridColumns);
        } else if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QModelIndex current = grdCompare_->currentIndex();
            if (key->key() == Qt::Key_Space && current.isValid()) {
                ToggleFix(current);
                return true;
            }
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                && current.isValid()) {
                OpenDetails(current);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmCompare::Unload()
{
    // The walk stops after its current entry, the repair after its current row; a repair
    // waiting for the user's OK on a failure is woken.
    if (walk_)
        walk_->RequestStop();
    if (repair_)
        repair_->RequestStop();
    SaveCompareFolders(ToUtf8(uctSelSource_->Folder()), ToUtf8(uctSelTarget_->Folder()));
}

} // namespace parvane
