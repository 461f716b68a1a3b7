#include "compare/frmCompare.h"

#include "compare/CompareWorkers.h"

#include "common/AppPaths.h"
#include "common/FileSystem.h"
#include "common/FormStuff.h"
#include "common/Html.h"
#include "common/Messages.h"
#include "common/Settings.h"
#include "compare/CompareGridModel.h"
#include "compare/CompareReport.h"
#include "compare/frmCompareInfo.h"
#include "controls/frmImages.h"
#include "controls/uctSelectDir.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace parvane {

namespace {

const QString kTitle = QStringLiteral("Directory Comparison");
const QString kSection = QStringLiteral("Compare");

constexpr std::array<const char*, 7> kOptionCaptions {
    "Flag when file exists in SOURCE but does not exist in TARGET",
    "Flag when file exists in TARGET but does not exist in SOURCE",
    "Flag when file in SOURCE is newer than file in TARGET",
    "Flag when file in TARGET is newer than file in SOURCE",
    "Flag when there is a difference in size of SOURCE and TARGET file",
    "Flag when sub-folder exists in SOURCE but does not exist in TARGET",
    "Flag when sub-folder exists in TARGET but does not exist in SOURCE",
};

// The status text is refreshed at most this often; the walk itself never waits for it.
constexpr int kProgressIntervalMs = 10;

std::string ToBytes(const QString& text)
{
    return text.toUtf8().toStdString();
}

QString FlagText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

void StyleButton(QPushButton* button, const QColor& background)
{
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    if (background.isValid()) {
        QPalette palette = button->palette();
        palette.setColor(QPalette::Button, background);
        button->setPalette(palette);
        button->setAutoFillBackground(true);
    }
}

// Runs work on the comparison workers; finished follows on the owner's thread, unless the owner is
// gone by then.
void RunOnWorker(QObject* owner, std::function<void()> work, std::function<void()> finished)
{
    auto* watcher = new QFutureWatcher<void>(owner);
    QObject::connect(watcher, &QFutureWatcherBase::finished, owner, [watcher, finished] {
        watcher->deleteLater();
        finished();
    });
    watcher->setFuture(QtConcurrent::run(&CompareWorkers(), std::move(work)));
}

} // namespace

// Work on a worker thread. The window and the worker share only this; the window may be gone
// before the worker notices the cancel flag.
struct WorkerRun {
    std::atomic<bool> cancel {false};
    std::mutex mutex;
    std::condition_variable wake; // the worker waits here for an answer or the cancel
    std::string latest; // the newest progress text (guarded by mutex)
    bool latestChanged = false;

    void Publish(std::string_view text)
    {
        std::lock_guard lock(mutex);
        latest.assign(text);
        latestChanged = true;
    }
    // The progress text if it changed since last asked.
    std::optional<std::string> TakeLatest()
    {
        std::lock_guard lock(mutex);
        if (!latestChanged)
            return std::nullopt;
        latestChanged = false;
        return latest;
    }
    void Cancel()
    {
        {
            std::lock_guard lock(mutex);
            cancel = true;
        }
        wake.notify_all();
    }
};

// One walk.
struct CompareRun : WorkerRun {
    CompareResult result; // written by the worker, read once it has finished
    std::string error; // the walk could not be done at all
};

// One repair, over copies of the ticked rows so the grid can go on painting its own.
struct RepairRun : WorkerRun {
    std::vector<ComparisonRow> rows;
    std::vector<size_t> gridRows; // where each copied row stands in the grid
    int32_t count = 0;
    // A failed row waiting for the user's OK (both guarded by mutex); the worker sleeps on wake
    // until the window clears it, so no further copy starts before the user has seen it.
    std::optional<std::string> failure;
    bool failureShowing = false; // a timer tick inside the box must not show it again
};

frmCompare::frmCompare(QWidget* parent)
    : QWidget(parent)
{
    setWindowTitle(kTitle);
    setWindowIcon(frmImages::instance().GetIcon(QStringLiteral("DirCompare")));
    setMinimumSize(600, 400);
    resize(800, 560);
    BuildControls();

    uctSelSource_->SetCaption(QStringLiteral("Source Directory"));
    uctSelTarget_->SetCaption(QStringLiteral("Target Directory"));
    uctSelSource_->SetFolder(ReadSetting(kSection, QStringLiteral("SourceFolder"), QString()));
    uctSelTarget_->SetFolder(ReadSetting(kSection, QStringLiteral("TargetFolder"), QString()));
    LoadCompareOptions();
    InitResultGrid();
    ShowOptions(false);
    cmdFix_->setVisible(false);
}

frmCompare::~frmCompare()
{
    Unload();
    if (waitCursor_)
        QGuiApplication::restoreOverrideCursor();
}

void frmCompare::BuildControls()
{
    uctSelSource_ = new uctSelectDir(this);
    uctSelSource_->setObjectName(QStringLiteral("uctSelSource"));
    uctSelTarget_ = new uctSelectDir(this);
    uctSelTarget_->setObjectName(QStringLiteral("uctSelTarget"));

    chkShowOptions_ = new QPushButton(QStringLiteral("&Options"), this);
    chkShowOptions_->setObjectName(QStringLiteral("chkShowOptions"));
    chkShowOptions_->setCheckable(true);
    StyleButton(chkShowOptions_, QColor());
    cmdFix_ = new QPushButton(QStringLiteral("&Fix"), this);
    cmdFix_->setObjectName(QStringLiteral("cmdFix"));
    StyleButton(cmdFix_, QColor(0, 255, 0));
    cmdCompare_ = new QPushButton(QStringLiteral("Co&mpare"), this);
    cmdCompare_->setObjectName(QStringLiteral("cmdCompare"));
    StyleButton(cmdCompare_, QColor(128, 255, 128));
    cmdClose_ = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose_->setObjectName(QStringLiteral("cmdClose"));
    StyleButton(cmdClose_, QColor(255, 128, 128));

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
    message_->setAccessibleName(QStringLiteral("Status"));
    message_->setTextFormat(Qt::PlainText);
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

    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(kProgressIntervalMs);
    connect(progressTimer_, &QTimer::timeout, this, &frmCompare::ShowProgress);

    connect(chkShowOptions_, &QPushButton::toggled, this, &frmCompare::ShowOptions);
    connect(cmdCompare_, &QPushButton::clicked, this, &frmCompare::Compare);
    connect(cmdFix_, &QPushButton::clicked, this, &frmCompare::FixDifferences);
    connect(cmdClose_, &QPushButton::clicked, this, [this] {
        if (auto* subWindow = qobject_cast<QMdiSubWindow*>(parentWidget()))
            subWindow->close();
        else
            close();
    });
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
        connect(box, &QCheckBox::clicked, this, [i](bool checked) {
            WriteSetting(kSection, QString::fromLatin1(kCompareFlagKeys[i]), FlagText(checked));
        });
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
        [](const QString& text) { WriteSetting(kSection, QStringLiteral("Extensions"), text); });
    connect(txtPrefix_, &QLineEdit::textEdited, this,
        [](const QString& text) { WriteSetting(kSection, QStringLiteral("Prefix"), text); });
    connect(chkSubfolders_, &QCheckBox::clicked, this, [](bool checked) {
        WriteSetting(kSection, QStringLiteral("CompareSubfolders"), FlagText(checked));
    });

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

void frmCompare::LoadCompareOptions()
{
    for (size_t i = 0; i < chkOption_.size(); ++i) {
        const QString key = chkOption_[i]->property("tag").toString();
        chkOption_[i]->setChecked(SettingCheckState(ReadSetting(kSection, key, 1)) == 1);
    }
    txtExtensions_->setText(ReadSetting(kSection, QStringLiteral("Extensions"), QString()));
    txtPrefix_->setText(ReadSetting(kSection, QStringLiteral("Prefix"), QString()));
    chkSubfolders_->setChecked(
        SettingCheckState(ReadSetting(kSection, QStringLiteral("CompareSubfolders"), 1)) == 1);
}

void frmCompare::InitResultGrid()
{
    model_->SetRows({});
    FlexGrid_ColumnResize(grdCompare_, {500, 0.5, 500, 0.3, 0.1, 0.1});
}

bool frmCompare::ValidateFolders()
{
    struct Check {
        uctSelectDir* selector;
        const char* empty;
        const char* missing;
    };
    const Check checks[] = {
        {uctSelSource_, "Please select the source folder.", "The source folder does not exist."},
        {uctSelTarget_, "Please select the target folder.", "The target folder does not exist."},
    };
    for (const Check& check : checks) {
        const QString folder = check.selector->Folder();
        if (folder.isEmpty()) {
            ShowMessage(this, kTitle, QString::fromLatin1(check.empty), MsgIcon::Exclamation);
            return false;
        }
        if (!gFSO().FolderExists(ToBytes(folder))) {
            ShowMessage(this, kTitle, QString::fromLatin1(check.missing), MsgIcon::Critical);
            return false;
        }
    }
    return true;
}

void frmCompare::Compare()
{
    if (run_ || repair_ || !ValidateFolders())
        return;
    if (chkShowOptions_->isChecked())
        chkShowOptions_->setChecked(false);
    InitResultGrid();

    compared_.showFullPath
        = SettingEqualsOne(ReadSetting(kSection, QStringLiteral("ShowFullPath"), 0));
    compared_.sourceRoot = ToBytes(uctSelSource_->Folder());
    compared_.targetRoot = ToBytes(uctSelTarget_->Folder());

    CompareOptions options;
    for (size_t i = 0; i < chkOption_.size(); ++i)
        options.flags[i] = chkOption_[i]->isChecked();
    options.compareSubfolders = chkSubfolders_->isChecked();
    options.showFullPath = compared_.showFullPath;
    // The engine tidies the lists itself; tidying them here as well would drop a second
    // trailing ";" and with it an empty entry.
    options.extensionList = ToBytes(txtExtensions_->text());
    options.prefixList = ToBytes(txtPrefix_->text());
    // Shown tidied, not saved: the setting keeps what was typed.
    txtExtensions_->setText(QString::fromUtf8(NormaliseCompareList(options.extensionList)));
    txtPrefix_->setText(QString::fromUtf8(NormaliseCompareList(options.prefixList)));

    auto run = std::make_shared<CompareRun>();
    run_ = run;
    cmdFix_->setVisible(false);
    SetRunning(true);

    const RepairRoots roots = compared_;
    RunOnWorker(
        this,
        [run, roots, options] {
            QElapsedTimer sinceReport;
            sinceReport.start();
            CompareHooks hooks;
            hooks.progress = [&](std::string_view text) {
                if (text.empty() || sinceReport.elapsed() < kProgressIntervalMs)
                    return;
                sinceReport.restart();
                run->Publish(text);
            };
            hooks.yield = [&] { return !run->cancel.load(std::memory_order_relaxed); };
            try {
                run->result = CompareFolders(roots.sourceRoot, roots.targetRoot, options, hooks);
            } catch (const FsError& error) {
                run->error = error.description();
            } catch (const std::exception& error) {
                run->error = error.what();
            }
        },
        [this, run] { FinishRun(run); });
}

void frmCompare::SetRunning(bool running)
{
    cmdCompare_->setEnabled(!running);
    cmdFix_->setEnabled(!running);
    if (running) {
        if (!waitCursor_)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        waitCursor_ = true;
        progressTimer_->start();
    } else {
        progressTimer_->stop();
        if (waitCursor_)
            QGuiApplication::restoreOverrideCursor();
        waitCursor_ = false;
    }
}

WorkerRun* frmCompare::ActiveRun() const
{
    if (run_)
        return run_.get();
    return repair_.get();
}

void frmCompare::ShowProgress()
{
    WorkerRun* run = ActiveRun();
    if (!run)
        return;
    if (const auto text = run->TakeLatest())
        message_->setText(QString::fromStdString(*text));
    if (repair_)
        ShowRepairFailure(repair_);
}

void frmCompare::FinishRun(const std::shared_ptr<CompareRun>& run)
{
    if (run != run_)
        return; // a walk this window has given up on
    run_.reset();
    SetRunning(false);
    if (run->cancel || run->result.cancelled) {
        message_->clear(); // an incomplete walk shows nothing
        return;
    }
    if (!run->error.empty()) {
        message_->clear();
        ShowMessage(this, kTitle, QString::fromUtf8(run->error), MsgIcon::Critical);
        Q_EMIT ComparisonFinished();
        return;
    }
    const bool empty = run->result.rows.empty();
    model_->SetRows(std::move(run->result.rows));
    message_->setText(
        empty ? QStringLiteral("No files or folders were found to compare.") : QString());
    cmdFix_->setVisible(true);
    Q_EMIT ComparisonFinished();
}

void frmCompare::FixDifferences()
{
    if (run_ || repair_)
        return;
    auto run = std::make_shared<RepairRun>();
    const auto& rows = model_->Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].fixSource == FixMark::On || rows[i].fixTarget == FixMark::On) {
            run->rows.push_back(rows[i]);
            run->gridRows.push_back(i);
        }
    }
    repair_ = run;
    SetRunning(true);

    const RepairRoots roots = compared_;
    RunOnWorker(
        this,
        [run, roots] {
            RepairHooks hooks;
            hooks.status = [&](std::string_view text) { run->Publish(text); };
            hooks.failure
                = [&](const std::string& kind, const std::string& name, const FsError& error) {
                      std::unique_lock lock(run->mutex);
                      run->failure = FixFailureMessage(kind, name, error);
                      run->wake.wait(lock, [&] { return !run->failure || run->cancel; });
                  };
            hooks.shouldStop = [&] { return run->cancel.load(); };
            run->count = FixSelectedDifferences(run->rows, roots, hooks);
        },
        [this, run] { FinishRepair(run); });
}

void frmCompare::ShowRepairFailure(const std::shared_ptr<RepairRun>& run)
{
    std::string text;
    {
        std::lock_guard lock(run->mutex);
        if (!run->failure || run->failureShowing)
            return;
        text = *run->failure;
        run->failureShowing = true;
    }
    // The row's "Fixing" text stays visible behind its failure.
    if (const auto latest = run->TakeLatest())
        message_->setText(QString::fromStdString(*latest));
    QGuiApplication::changeOverrideCursor(Qt::ArrowCursor);
    ShowMessage(this, kTitle, QString::fromUtf8(text), MsgIcon::Exclamation);
    if (waitCursor_)
        QGuiApplication::changeOverrideCursor(Qt::WaitCursor);
    {
        std::lock_guard lock(run->mutex);
        run->failure.reset();
        run->failureShowing = false;
    }
    run->wake.notify_all();
}

void frmCompare::FinishRepair(const std::shared_ptr<RepairRun>& run)
{
    if (run != repair_)
        return;
    repair_.reset();
    SetRunning(false);
    if (const auto latest = run->TakeLatest())
        message_->setText(QString::fromStdString(*latest));
    auto& rows = model_->MutableRows();
    for (size_t i = 0; i < run->rows.size(); ++i)
        if (run->rows[i].fixed && run->gridRows[i] < rows.size())
            MarkRowFixed(rows[run->gridRows[i]]);
    model_->RowsChanged();
    if (run->cancel)
        return; // the window is closing: the copies made are marked, nothing more is said
    ShowMessage(
        this, kTitle, QString::fromUtf8(FixedCountMessage(run->count)), MsgIcon::Information);
    cmdFix_->setVisible(false);
    Q_EMIT RepairFinished();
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
    item.sourceDir = ToBytes(uctSelSource_->Folder());
    item.targetDir = ToBytes(uctSelTarget_->Folder());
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
    layout.imagesFolder = ToBytes(DataFolder() + QStringLiteral("/images"));
    PrintReport(this, BuildCompareReport(model_->Rows(), layout), "dir_compare.htm");
}

bool frmCompare::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grdCompare_) {
        if (event->type() == QEvent::Resize) {
            FlexGrid_ColumnResize(grdCompare_, {500, 0.5, 500, 0.3, 0.1, 0.1});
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

void frmCompare::closeEvent(QCloseEvent* event)
{
    Unload();
    event->accept();
}

void frmCompare::Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    // The walk stops after its current entry, the repair after its current row; a repair
    // waiting for the user's OK on a failure is woken.
    if (WorkerRun* run = ActiveRun())
        run->Cancel();
    const QString source = QStringLiteral("SourceFolder");
    const QString target = QStringLiteral("TargetFolder");
    if (SettingTrueFalse(ReadSetting(kSection, QStringLiteral("SaveFolders"), 1))) {
        WriteSetting(kSection, source, uctSelSource_->Folder());
        WriteSetting(kSection, target, uctSelTarget_->Folder());
    } else {
        RemoveSetting(kSection, source);
        RemoveSetting(kSection, target);
    }
}

} // namespace parvane
