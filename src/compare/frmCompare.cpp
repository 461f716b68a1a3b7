/*
 * Drives one comparison window: folders and options become a request, a background walk turns that
 * into rows for the grid, and the ticked rows become a repair. The walk, the reading of the plan
 * and the repair each have a run handle (walk_, plan_, repair_), and starting a run requires all
 * three to be idle. Work lambdas get copies or shared objects and leave the controls alone; the
 * closing lambdas put the results into the model and the buttons. compared_ and comparedOptions_
 * describe the rows in the grid, whatever the controls say by then, and the repair takes its roots
 * from there.
 */
#include "compare/frmCompare.h"

#include "common/AppPaths.h"
#include "common/Cores.h"
#include "common/FileSystem.h"
#include "common/FormStuff.h"
#include "common/Html.h"
#include "common/Teardown.h"
#include "common/Utf8.h"
#include "compare/CompareGridModel.h"
#include "compare/ComparePlan.h"
#include "compare/CompareReport.h"
#include "compare/frmCompareInfo.h"
#include "compare/frmFixPlan.h"
#include "controls/BackgroundRun.h"
#include "controls/ControlBuilder.h"
#include "controls/uctSelectDir.h"
#include "history/HistoryRecovery.h"
#include "history/HistoryRun.h"
#include "history/WindowHistory.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include <atomic>
#include <memory>

namespace parvane {

namespace {

const QString kTitle = QStringLiteral("Directory Comparison");

// The controls in tab order: the selectors, the buttons, the grid, then the options page.
const ControlDesign kControls[] = {
    Control("uctSelSource"),
    Control("cmdSwap").Text("Swap sides").Tip("Swap the source and target folders"),
    Control("uctSelTarget"),
    Control("chkShowOptions").Text("&Options"),
    Control("chkDifferencesOnly").Text("Show differences only"),
    Control("cmdFix").Text("&Fix").Colour(0, 255, 0),
    Control("cmdStop").Text("&Stop").Tip(
        "Stop the comparison or the repair after the item in hand"),
    Control("cmdUndoLast")
        .Text("&Undo last run")
        .Tip("Put back what this window's last repair changed"),
    Control("cmdCompare").Text("Co&mpare").Colour(128, 255, 128),
    Control("cmdClose").Text("&Close").Colour(255, 128, 128),
    Control("grdCompare").Named("Comparison results"),
    Control("fraOptions").Text("Directory Comparison Options"),
    Control("chkOption_0").Text("Flag when file exists in SOURCE but does not exist in TARGET"),
    Control("chkOption_1").Text("Flag when file exists in TARGET but does not exist in SOURCE"),
    Control("chkOption_2").Text("Flag when file in SOURCE is newer than file in TARGET"),
    Control("chkOption_3").Text("Flag when file in TARGET is newer than file in SOURCE"),
    Control("chkOption_4")
        .Text("Flag when there is a difference in size of SOURCE and TARGET file"),
    Control("chkOption_5")
        .Text("Flag when sub-folder exists in SOURCE but does not exist in TARGET"),
    Control("chkOption_6")
        .Text("Flag when sub-folder exists in TARGET but does not exist in SOURCE"),
    Control("txtExtensions")
        .Heading("hdgExtensions", "Exclude files with extension(s)")
        .PlainHeading(),
    Control("txtPrefix")
        .Heading("hdgPrefix", "Exclude files/folders that begin with:")
        .PlainHeading(),
    Control("chkSubfolders").Text("Compare subfolders"),
    Control("chkCompareContents").Text("Compare file contents when the sizes are equal"),
    Control("txtTimeTolerance")
        .Heading("hdgTimeTolerance", "Times this many seconds apart count as equal:")
        .PlainHeading(),
    Control("chkIgnoreHourShift").Text("Ignore one-hour shifts (daylight saving time)"),
};

const std::vector<double> kGridColumns {500, 0.5, 500, 0.3, 0.1, 0.1};

// The longest result texts a row commonly shows, repaired; the result column is kept wide
// enough for them.
const QString kLongestResults[] = {
    QStringLiteral("Source and target files have different content (FIXED)"),
    QStringLiteral("Target file is newer than source file (FIXED)"),
};

// The grid's columns: the shares of the rule, but never so narrow that a common result text or
// a fix heading is cut; what that needs comes off the name column, whose long paths are
// shortened in the middle instead.
void SizeGridColumns(QTableView* grid)
{
    // The shares must be set first: the widening below measures each column as this call left it
    // and only ever makes it wider.
    FlexGrid_ColumnResize(grid, kGridColumns);
    const QFontMetrics text = grid->fontMetrics();
    const QFontMetrics heading = grid->horizontalHeader()->fontMetrics();
    constexpr int kMargin = 12;
    int resultWanted = 0;
    for (const QString& result : kLongestResults)
        resultWanted = std::max(resultWanted, text.horizontalAdvance(result) + kMargin);
    int taken = 0;
    // Widens a column only when it is too narrow, and adds the gain to taken. With 200 pixels now
    // and 330 wanted, the column grows to 330 and taken rises by 130; with 400 now, nothing
    // changes.
    const auto widen = [&](int column, int wanted) {
        const int now = grid->columnWidth(column);
        if (wanted > now) {
            grid->setColumnWidth(column, wanted);
            taken += wanted - now;
        }
    };
    widen(CompareGridModel::ResultText, resultWanted);
    for (const int fix : {CompareGridModel::FixSource, CompareGridModel::FixTarget})
        widen(fix,
            heading.horizontalAdvance(grid->model()->headerData(fix, Qt::Horizontal).toString())
                + 2 * kMargin);
    const int name = grid->columnWidth(CompareGridModel::Name);
    // The name column pays for the widening but keeps room for 16 letters. If it has 300 pixels
    // and 210 were taken, it would drop to 90; with an "x" of 7 pixels the floor is 112, so it
    // gets 112 and the columns together come out 22 pixels wider than the shares gave.
    const int leastName = text.horizontalAdvance(QLatin1Char('x')) * 16;
    grid->setColumnWidth(CompareGridModel::Name, std::max(leastName, name - taken));
}

// A free function, because its result goes to the base class's constructor, before any member of
// the window exists.
ToolWindowDesign Design()
{
    ToolWindowDesign design;
    design.objectName = QStringLiteral("frmCompare");
    design.caption = kTitle;
    design.iconKey = QStringLiteral("DirCompare");
    design.innerSize = QSize(800, 560);
    return design;
}

// How many progress texts the work has given so far (one per entry read, one per copy). Counted
// on the work's thread, read and written out by the window when a text arrives.
using ProgressCount = std::shared_ptr<std::atomic<int64_t>>;

// Wraps the run's own hooks so that each progress text is counted on its way through. The context
// is held by reference, so the returned hooks must not outlive the run; the counter is shared,
// because the window's progress slot reads it too.
RunHooks CountingHooks(RunContext& context, const ProgressCount& count)
{
    RunHooks hooks = context.Hooks();
    hooks.progress = [&context, count](std::string_view text) {
        // An empty text only clears the message, so it is passed on but not counted. Counting
        // comes before passing on, so the number shown beside a text includes that text.
        if (!text.empty())
            count->fetch_add(1, std::memory_order_relaxed);
        context.Progress(text);
    };
    return hooks;
}

// Writes a number with the separators of the user's locale, for example 1234567 as 1,234,567 in US
// English. The cast picks one overload of toString, since int64_t is not the same type on every
// platform.
QString Grouped(int64_t number)
{
    return QLocale().toString(static_cast<qlonglong>(number));
}

const QString kWalkStoppedText = QStringLiteral("The comparison was stopped.");
// Ends in a space because FinishRepair appends the sentence with the count directly to it.
const QString kRepairStoppedText = QStringLiteral("The repair was stopped. ");

// Where a repair writes, as its history entry names it: the target when anything is copied
// there, else the source.
std::string RepairWritesTo(const std::vector<ComparisonRow>& rows, const RepairRoots& roots)
{
    // One row ticked towards the target decides it: nine copies to the source and one to the
    // target still name the target root.
    for (const ComparisonRow& row : rows)
        if (row.fixTarget == FixMark::On)
            return roots.targetRoot;
    return roots.sourceRoot;
}

} // namespace

frmCompare::frmCompare(QWidget* parent)
    : ToolWindow(Design(), parent)
{
    // Must come first, since everything below uses the controls and the model made here. Fix stays
    // hidden until a comparison has produced rows.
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

frmCompare::~frmCompare()
{
    // The child widgets are deleted by the base classes, after this class's own members are gone.
    // A signal sent by a child at that point must no longer reach a slot of this window.
    DisconnectChildren(this);
}

void frmCompare::BuildControls()
{
    ControlBuilder ui(this, kControls);
    uctSelSource_ = new uctSelectDir(this);
    ui.Apply(uctSelSource_, "uctSelSource");
    cmdSwap_ = ui.Make<QPushButton>("cmdSwap");
    uctSelTarget_ = new uctSelectDir(this);
    ui.Apply(uctSelTarget_, "uctSelTarget");
    chkShowOptions_ = ui.Make<QPushButton>("chkShowOptions");
    // A button that stays down: its toggled signal switches between the grid and the options page,
    // so code can change the page just by calling setChecked, as Compare does.
    chkShowOptions_->setCheckable(true);
    chkDifferencesOnly_ = ui.Make<QCheckBox>("chkDifferencesOnly");
    cmdFix_ = ui.Make<QPushButton>("cmdFix");
    cmdStop_ = ui.Make<QPushButton>("cmdStop");
    cmdStop_->setEnabled(false);
    cmdUndoLast_ = ui.Make<QPushButton>("cmdUndoLast");
    undoLast_ = new UndoLastRun(this, cmdUndoLast_);
    cmdCompare_ = ui.Make<QPushButton>("cmdCompare");
    cmdClose_ = ui.Make<QPushButton>("cmdClose");

    model_ = new CompareGridModel(this);
    grdCompare_ = ui.Make<QTableView>("grdCompare");
    auto* header = new MergedHeaderView(grdCompare_);
    grdCompare_->setHorizontalHeader(header);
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
    // Without this the style's minimum width would override the small shares that SizeGridColumns
    // gives to the icon columns.
    grdCompare_->horizontalHeader()->setMinimumSectionSize(0);
    // Brings key presses and resizes of the grid to eventFilter, which handles Space, Return and
    // Enter there and fits the columns anew.
    grdCompare_->installEventFilter(this);
    grdCompare_->viewport()->installEventFilter(this); // the mouse's context menus come here
    header->setContextMenuPolicy(Qt::CustomContextMenu);

    // The grid and the options page share one place in the window, and ShowOptions picks the one
    // on top. The stack becomes the parent of both.
    gridOrOptions_ = new QStackedWidget(this);
    gridOrOptions_->addWidget(grdCompare_);
    gridOrOptions_->addWidget(BuildOptionsFrame(ui));

    stbCompare_ = new QStatusBar(this);
    stbCompare_->setObjectName(QStringLiteral("stbCompare"));
    stbCompare_->setSizeGripEnabled(false);
    message_ = new QLabel(stbCompare_);
    message_->setObjectName(QStringLiteral("MESSAGE"));
    ShowsData(message_, QStringLiteral("Status"));
    stbCompare_->addWidget(message_, 1);

    QHBoxLayout* buttons
        = LayRow({chkShowOptions_, Gap(16), chkDifferencesOnly_, Stretch(), cmdFix_, Gap(16),
            cmdStop_, Gap(16), cmdUndoLast_, Gap(16), cmdCompare_, Gap(16), cmdClose_});
    QHBoxLayout* swap = LayRow({cmdSwap_, Stretch()});
    LayColumnOn(this,
        {uctSelSource_, swap, uctSelTarget_, buttons, {gridOrOptions_, 1}, stbCompare_}, 4,
        QMargins(5, 4, 4, 0));
    // Called once all controls exist, the options page included, since the order covers every
    // entry of the table at the top.
    ui.SetTabOrder();

    connect(chkShowOptions_, &QPushButton::toggled, this, &frmCompare::ShowOptions);
    connect(cmdCompare_, &QPushButton::clicked, this, &frmCompare::Compare);
    connect(cmdSwap_, &QPushButton::clicked, this, &frmCompare::SwapSides);
    connect(cmdFix_, &QPushButton::clicked, this, &frmCompare::FixDifferences);
    connect(cmdStop_, &QPushButton::clicked, this, &frmCompare::Stop);
    // An undo of the last repair holds the window as a run does, and the folders are compared
    // again once it has put things back.
    connect(undoLast_, &UndoLastRun::BusyChanged, this, &frmCompare::SetRunning);
    connect(undoLast_, &UndoLastRun::Progress, message_, &QLabel::setText);
    connect(undoLast_, &UndoLastRun::Undone, this, &frmCompare::Compare);
    connect(cmdClose_, &QPushButton::clicked, this, &frmCompare::CloseWindow);
    connect(chkDifferencesOnly_, &QCheckBox::toggled, this, &frmCompare::ShowDifferencesOnly);
    connect(header, &MergedHeaderView::HeadingClicked, this, &frmCompare::SortByHeading);
    // Only the two fix headings have a menu. The position comes in the header's coordinates, so it
    // is turned into a column first and into a screen position for the menu afterwards.
    connect(header, &QHeaderView::customContextMenuRequested, this, [this, header](QPoint at) {
        const int column = header->logicalIndexAt(at);
        if (column == CompareGridModel::FixSource || column == CompareGridModel::FixTarget)
            ShowTickMenu(column, header->mapToGlobal(at));
    });
    connect(grdCompare_, &QTableView::clicked, this, &frmCompare::ToggleFix);
    connect(grdCompare_, &QTableView::doubleClicked, this, &frmCompare::OpenDetails);
}

// Builds the options page without a parent; adding it to the stack in BuildControls gives it one.
// The edits are saved at once through clicked and textEdited, which Qt sends for the user's own
// changes and not for setChecked or setText.
QWidget* frmCompare::BuildOptionsFrame(ControlBuilder& ui)
{
    fraOptions_ = ui.Make<QGroupBox>("fraOptions", nullptr);
    QVBoxLayout* flags = LayColumn({});
    // The index ties four things together: the control's name, its settings key, the flag saved
    // and the flag sent to the engine. Box 2, for a newer file in SOURCE, uses
    // kCompareFlagKeys[2], SaveCompareFlag(2, ...) and options.flags[2], so a new flag must take
    // the same place in each.
    for (size_t i = 0; i < chkOption_.size(); ++i) {
        auto* box = ui.Make<QCheckBox>(QStringLiteral("chkOption_%1").arg(i), fraOptions_);
        box->setProperty("tag", QString::fromLatin1(kCompareFlagKeys[i]));
        connect(box, &QCheckBox::clicked, this, [i](bool checked) { SaveCompareFlag(i, checked); });
        flags->addWidget(box);
        chkOption_[i] = box;
    }
    flags->addStretch(1);

    txtExtensions_ = ui.Make<QLineEdit>("txtExtensions", fraOptions_);
    txtPrefix_ = ui.Make<QLineEdit>("txtPrefix", fraOptions_);
    chkSubfolders_ = ui.Make<QCheckBox>("chkSubfolders", fraOptions_);
    chkCompareContents_ = ui.Make<QCheckBox>("chkCompareContents", fraOptions_);
    txtTimeTolerance_ = ui.Make<QLineEdit>("txtTimeTolerance", fraOptions_);
    // The validator still lets the field be empty while the user types, so each reader of the text
    // needs its own fallback; both the saving below and RequestFromControls use 0.
    txtTimeTolerance_->setValidator(
        new QIntValidator(0, static_cast<int>(kLongestTimeTolerance), txtTimeTolerance_));
    txtTimeTolerance_->setMaxLength(5);
    chkIgnoreHourShift_ = ui.Make<QCheckBox>("chkIgnoreHourShift", fraOptions_);

    // Saved as typed; only Compare shows the tidied lists.
    connect(txtExtensions_, &QLineEdit::textEdited, this,
        [](const QString& text) { SaveCompareExtensions(ToUtf8(text)); });
    connect(txtPrefix_, &QLineEdit::textEdited, this,
        [](const QString& text) { SaveComparePrefix(ToUtf8(text)); });
    connect(chkSubfolders_, &QCheckBox::clicked, this, &SaveCompareSubfolders);
    connect(chkCompareContents_, &QCheckBox::clicked, this, &SaveCompareContents);
    // A whole number of seconds; an empty field is no tolerance.
    connect(txtTimeTolerance_, &QLineEdit::textEdited, this, [](const QString& text) {
        SaveTimeTolerance(ParseTimeTolerance(ToUtf8(text)).value_or(0));
    });
    connect(chkIgnoreHourShift_, &QCheckBox::clicked, this, &SaveIgnoreHourShift);

    QVBoxLayout* fields = LayColumn({ui.HeadingOf("txtExtensions"), txtExtensions_, Gap(8),
        ui.HeadingOf("txtPrefix"), txtPrefix_, Gap(8), chkSubfolders_, Gap(16), chkCompareContents_,
        Gap(8), ui.HeadingOf("txtTimeTolerance"), txtTimeTolerance_, Gap(8), chkIgnoreHourShift_,
        Stretch()});
    LayRowOn(fraOptions_, {{flags, 1}, {fields, 1}});
    return fraOptions_;
}

// Filling the controls here writes nothing back to the settings, because the saving slots hang on
// signals of user edits only. Connecting them to toggled or textChanged would save each value
// again while it is being loaded.
void frmCompare::LoadCompareOptions(const CompareRequest& start)
{
    for (size_t i = 0; i < chkOption_.size(); ++i)
        chkOption_[i]->setChecked(start.options.flags[i]);
    txtExtensions_->setText(FromUtf8(start.options.extensionList));
    txtPrefix_->setText(FromUtf8(start.options.prefixList));
    chkSubfolders_->setChecked(start.options.compareSubfolders);
    chkCompareContents_->setChecked(start.options.compareContents);
    txtTimeTolerance_->setText(QString::number(start.options.timeToleranceSeconds));
    chkIgnoreHourShift_->setChecked(start.options.ignoreHourShift);
}

// Empties the grid and gives its columns their starting widths. Any rows still wanted must be
// taken out of the model before this call.
void frmCompare::InitResultGrid()
{
    model_->SetRows({});
    SizeGridColumns(grdCompare_);
}

// Reads what the controls show now, not the stored settings. The full path setting has no control
// here, so Compare adds it to the request afterwards.
CompareRequest frmCompare::RequestFromControls() const
{
    CompareRequest request;
    request.sourceRoot = ToUtf8(uctSelSource_->Folder());
    request.targetRoot = ToUtf8(uctSelTarget_->Folder());
    CompareOptions& options = request.options;
    for (size_t i = 0; i < chkOption_.size(); ++i)
        options.flags[i] = chkOption_[i]->isChecked();
    options.compareSubfolders = chkSubfolders_->isChecked();
    options.compareContents = chkCompareContents_->isChecked();
    options.timeToleranceSeconds
        = ParseTimeTolerance(ToUtf8(txtTimeTolerance_->text())).value_or(0);
    options.ignoreHourShift = chkIgnoreHourShift_->isChecked();
    // The engine tidies the lists itself; tidying them here as well would drop a second
    // trailing ";" and with it an empty entry.
    options.extensionList = ToUtf8(txtExtensions_->text());
    options.prefixList = ToUtf8(txtPrefix_->text());
    return request;
}

void frmCompare::Compare()
{
    // Undo reaches this method through a signal as well as the button, so a disabled button alone
    // would not keep a second run from starting.
    if (walk_ || repair_ || plan_)
        return;
    CompareRequest request = RequestFromControls();
    // A refused request ends here, before anything is touched: the old rows, the options page and
    // the message stay as they were.
    if (const CheckResult refusal = request.Check(Asker())) {
        ShowRefusal(*refusal);
        return;
    }
    if (chkShowOptions_->isChecked())
        chkShowOptions_->setChecked(false);
    // Kept aside until the new rows arrive: a stopped walk gives them back.
    held_ = {model_->TakeRows(), cmdFix_->isVisible(), model_->FixOffered()};
    // Has to follow the taking of the rows, because it sets an empty list in the model and a
    // stopped walk would then have nothing to give back.
    InitResultGrid();

    request.options.showFullPath = ShowFullPathSetting();
    // The roots are fixed as the walk starts. The folder selectors may be changed while it runs,
    // and a repair must still copy between the folders that were really compared.
    const RepairRoots roots {request.sourceRoot, request.targetRoot, request.options.showFullPath};
    // Shown tidied, not saved: the setting keeps what was typed.
    txtExtensions_->setText(FromUtf8(NormaliseCompareList(request.options.extensionList)));
    txtPrefix_->setText(FromUtf8(NormaliseCompareList(request.options.prefixList)));

    // A fresh counter for each run, shared by the work and the progress slot, so a new comparison
    // starts again from 0 entries.
    const ProgressCount entries = std::make_shared<std::atomic<int64_t>>(0);
    BackgroundRun* run = RunInBackground<CompareResult>(
        this, walk_, RunCursor::Busy,
        [request, entries](RunContext& context) {
            // What interrupted runs left (the history as it is now) is no row to repair.
            CompareOptions options = request.options;
            options.isLeftover = LeftoverTemporaries(History::Mine());
            return CompareFolders(
                request.sourceRoot, request.targetRoot, options, CountingHooks(context, entries));
        },
        [this, roots, options = request.options](RunEnd<CompareResult>& end) {
            // Replaced only by a walk that ran to its end: after a stop the old rows return, and
            // they belong to the old roots and options. This comes before FinishWalk because that
            // shows the new rows and announces them to listeners, who may use both at once.
            if (!end.stopped && end.error.empty() && !end.result.cancelled) {
                compared_ = roots; // the repair copies between the roots of the rows it is given
                comparedOptions_ = options;
            }
            FinishWalk(end);
        });
    connect(run, &BackgroundRun::Progress, this, [this, entries](const QString& text) {
        // The reading of contents says its bytes itself; the walk's entries are done by then.
        const bool entry = !text.isEmpty() && !text.startsWith(QStringLiteral("Comparing"));
        message_->setText(entry
                ? QStringLiteral("%1 entries \u00b7 %2").arg(Grouped(entries->load()), text)
                : text);
    });
    cmdFix_->setVisible(false);
    SetRunning(true);
}

void frmCompare::SwapSides()
{
    if (walk_ || repair_ || plan_ || undoLast_->IsBusy())
        return;
    const QString source = uctSelSource_->Folder();
    // The source was put aside above because this line overwrites it; without the copy both
    // selectors would end up with the target folder.
    uctSelSource_->SetFolder(uctSelTarget_->Folder());
    uctSelTarget_->SetFolder(source);
    // The rows were of the other way round: the next Compare makes new ones.
    InitResultGrid();
    cmdFix_->setVisible(false);
    message_->clear();
}

// The one switch for walk, plan, repair and undo: Stop is enabled exactly while the others are
// not. It leaves visibility alone, so whether Fix is shown at all is decided separately by the
// steps that load or clear rows.
void frmCompare::SetRunning(bool running)
{
    cmdSwap_->setEnabled(!running);
    cmdCompare_->setEnabled(!running);
    cmdFix_->setEnabled(!running);
    cmdStop_->setEnabled(running);
    undoLast_->SetWindowBusy(running);
}

// Asks every kind of run to stop, so callers need not know which one is going. It only leaves the
// request: the run's closing lambda does the tidying up later.
void frmCompare::Stop()
{
    walk_.RequestStop();
    plan_.RequestStop();
    repair_.RequestStop();
    undoLast_->Stop();
}

// Handles three endings: a stop brings back the former grid, an error leaves the grid empty with
// Fix hidden, and a full walk shows its rows. Each of them sends ComparisonFinished last, when
// grid, message and buttons already agree.
void frmCompare::FinishWalk(RunEnd<CompareResult>& end)
{
    SetRunning(false);
    CompareResult& result = end.result;
    // Moved into a local so the member is empty again before any listener is told, and a
    // comparison started from there can fill it anew.
    HeldGrid held = std::move(held_);
    held_ = {};
    if (end.stopped || result.cancelled) {
        // The grid as it was: its rows, their ticks and Fix.
        model_->SetRows(std::move(held.rows));
        model_->SetFixOffered(held.fixOffered);
        cmdFix_->setVisible(held.fixShown);
        message_->setText(kWalkStoppedText);
        Q_EMIT ComparisonFinished();
        return;
    }
    held.rows = {}; // freed before the new rows go in
    if (!end.error.empty()) { // the user has been told
        message_->clear();
        Q_EMIT ComparisonFinished();
        return;
    }
    // Counted before the rows are moved into the model, since the vector can't be relied on
    // afterwards. The number that differ comes from the model, so it is asked for only once the
    // rows are in: 1200 rows with 37 differences read "1,200 items, 37 differ".
    const size_t items = result.rows.size();
    model_->SetRows(std::move(result.rows));
    message_->setText(items == 0
            ? QString::fromLatin1(kNothingToCompareText)
            : QStringLiteral("%1 items, %2 differ")
                  .arg(Grouped(static_cast<int64_t>(items)),
                      Grouped(static_cast<int64_t>(model_->DifferenceCount()))));
    cmdFix_->setVisible(true);
    KeepCurrentRowInView();
    Q_EMIT ComparisonFinished();
}

void frmCompare::FixDifferences()
{
    if (walk_ || repair_ || plan_ || undoLast_->IsBusy())
        return;
    // The job holds copies of the ticked rows, so the background work never reads the model.
    // gridRows remembers where each came from: if rows 2 and 5 are ticked it is {2, 5}, and
    // job->rows[1] belongs to row 5 of the grid. The ticks are read once, at this point, for both
    // plan and repair.
    auto job = std::make_shared<RepairJob>();
    const auto& rows = model_->Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        // A row goes in once even if both directions were ticked, which keeps the two lists the
        // same length and in step.
        if (rows[i].fixSource == FixMark::On || rows[i].fixTarget == FixMark::On) {
            job->rows.push_back(rows[i]);
            job->gridRows.push_back(i);
        }
    }
    if (!ShowFixPlanSetting()) {
        StartRepair(job);
        return;
    }
    // The plan first: read in the background (a stat a file), then shown; OK starts the repair.
    const RepairRoots roots = compared_;
    // Plan and repair share the same job, so what the dialog shows and what OK starts come from
    // one set of rows. A stop or an error on the way opens no dialog and starts no repair.
    RunInBackground<FixPlan>(
        this, plan_, RunCursor::Busy,
        [job, roots](RunContext& context) { return PlanFix(job->rows, roots, context.Hooks()); },
        [this, job](RunEnd<FixPlan>& end) {
            SetRunning(false);
            if (end.stopped || !end.error.empty() || end.result.cancelled)
                return;
            auto* dialog = new frmFixPlan(std::move(end.result), this);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setModal(true);
            // show() returns at once, so OK arrives much later than the check at the top of this
            // method; the handles are therefore asked again before the repair starts.
            connect(dialog, &QDialog::accepted, this, [this, job] {
                if (!walk_ && !repair_ && !plan_)
                    StartRepair(job);
            });
            dialog->show();
            Q_EMIT PlanShown();
        });
    SetRunning(true);
}

// Copies the job's rows in the background, then marks the ones that succeeded in the grid. Fix
// comes here directly or by way of the plan dialog, and both have made sure that no other run is
// going.
void frmCompare::StartRepair(const std::shared_ptr<RepairJob>& job)
{
    const ProgressCount copies = std::make_shared<std::atomic<int64_t>>(0);
    const QString total = Grouped(static_cast<int64_t>(job->rows.size()));
    // Each failure is shown, and answered, before the next copy starts.
    const QPointer<frmCompare> window(this);
    const QPointer<ToolWindow> asker(this);
    const RepairRoots roots = compared_;
    auto notes = std::make_shared<HistoryNotes>();
    BackgroundRun* run = RunInBackground<int32_t>(
        this, repair_, RunCursor::Busy,
        [job, roots, window, copies, notes, asker](RunContext& context) -> int32_t {
            RepairHooks hooks;
            // Assigns only the RunHooks part of the repair's hooks; the failure hook is the
            // repair's own and is set separately.
            static_cast<RunHooks&>(hooks) = CountingHooks(context, copies);
            // Capturing by reference is enough because this hook is called only while the work
            // function is still running. The inner lambda belongs to the window, so it takes a
            // copy of the text and a guarded pointer, which is null if the window has gone by
            // then.
            hooks.failure
                = [&](const std::string& kind, const std::string& name, const FsError& error) {
                      const QString text = FromUtf8(FixFailureMessage(kind, name, error));
                      context.AskAndWait([window, text] {
                          if (window)
                              window->Tell(text, MsgIcon::Exclamation);
                      });
                  };
            // The repair is recorded in the history, from before its first copy.
            HistoryRun history;
            // The user may decline when the history has too little room for the files to be
            // replaced. This must be settled before Begin and before the first copy, so that
            // declining leaves no entry and changes no file.
            if (!GoOnDespite(context, asker,
                    history.Room(FilesFixWouldReplace(job->rows, roots), UsableCores()))) {
                notes->declined = true;
                return 0;
            }
            history.Begin({"compare", RepairWritesTo(job->rows, roots),
                {roots.sourceRoot, roots.targetRoot}, "fix", 0});
            const int32_t fixed = FixSelectedDifferences(job->rows, roots, hooks);
            // Taken after the last copy, together with whether a stop was asked for. The closing
            // lambda then reads the entry and its messages from notes, as the history object
            // itself ends with this function.
            notes->Take(history, context.StopRequested());
            return fixed;
        },
        [this, job, notes](RunEnd<int32_t>& end) {
            SetRunning(false);
            // After a decline there is no count to report and no row to mark, so the grid keeps
            // its ticks and Fix stays on offer.
            if (notes->declined) {
                message_->clear();
                return;
            }
            // An entry of 0 means that this repair left nothing to undo, and the button keeps the
            // run it already had.
            if (notes->entry != 0)
                undoLast_->SetLastRun(notes->entry);
            auto& gridRows = model_->MutableRows();
            // Only rows that were really copied are marked; failed rows and those a stop left over
            // stay as they were and can be repaired again. The bounds check covers a grid that has
            // become shorter than it was when the job was made.
            for (size_t i = 0; i < job->rows.size(); ++i)
                if (job->rows[i].fixed && job->gridRows[i] < gridRows.size())
                    MarkRowFixed(gridRows[job->gridRows[i]]);
            model_->RowsChanged();
            FinishRepair(end.result, end.stopped, notes->told);
        });
    // The count is of copies begun, not finished: with 12 rows ticked, the third copy reads "3 of
    // 12 · name".
    connect(run, &BackgroundRun::Progress, this, [this, copies, total](const QString& text) {
        message_->setText(text.isEmpty()
                ? text
                : QStringLiteral("%1 of %2 \u00b7 %3").arg(Grouped(copies->load()), total, text));
    });
    SetRunning(true);
}

// A message box lets other events run, and the window may be closed and deleted meanwhile. After
// each Tell the guarded pointer is checked before a member is used or a signal is sent.
void frmCompare::FinishRepair(
    int32_t count, bool stopped, const std::vector<std::string>& historyNotes)
{
    const QString closing = FromUtf8(FixedCountMessage(count));
    const QPointer<frmCompare> alive(this);
    if (stopped) {
        // The rest stays ticked, and Fix stays offered to go on with it.
        message_->setText(kRepairStoppedText + closing);
        // The status bar already tells of the stop, so a box opens only when the history has
        // something to add.
        if (!historyNotes.empty())
            Tell(WithNotes({}, historyNotes), MsgIcon::Information);
        if (alive)
            Q_EMIT RepairFinished();
        return;
    }
    message_->setText(closing);
    Tell(WithNotes(closing, historyNotes), MsgIcon::Information);
    if (!alive)
        return;
    cmdFix_->setVisible(false);
    model_->SetFixOffered(false); // nothing left to tick until the next comparison
    Q_EMIT RepairFinished();
}

void frmCompare::ToggleFix(const QModelIndex& index)
{
    if (!repair_) // the ticks are the repair's to read until it ends
        model_->ToggleFix(index);
}

void frmCompare::ShowOptions(bool show)
{
    // The cast gives both branches a common type; a group box and a table view pointer do not
    // convert to each other.
    gridOrOptions_->setCurrentWidget(show ? static_cast<QWidget*>(fraOptions_) : grdCompare_);
}

void frmCompare::OpenDetails(const QModelIndex& index)
{
    // Null, or a row without a name, has no file or folder to describe, so a double click or Enter
    // does nothing there.
    const ComparisonRow* shown = model_->ShownRow(index);
    if (!shown || shown->displayName.empty())
        return;
    const ComparisonRow& row = *shown;

    CompareInfoItem item;
    item.objectType
        = row.kindIcon == IconKey::File ? QStringLiteral("File") : QStringLiteral("Folder");
    item.sourceDir = ToUtf8(uctSelSource_->Folder());
    item.targetDir = ToUtf8(uctSelTarget_->Folder());
    item.options = comparedOptions_;
    // A full path loses the root it was compared under, the own side's first.
    item.objectName = row.displayName;
    if (compared_.showFullPath) {
        // The row's side, not its icon: a repaired row shows the check mark instead.
        const bool target = row.targetSide;
        for (const std::string* root : {target ? &compared_.targetRoot : &compared_.sourceRoot,
                 target ? &compared_.sourceRoot : &compared_.targetRoot}) {
            // With the root "/data/b", the name "/data/b/x.txt" becomes "/x.txt". An empty root is
            // skipped because every name starts with an empty text, and the loop would end before
            // trying the other root. A name under neither root stays whole.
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

// Only the first section of a merged heading is passed in, so the kind icon's column stands for
// the name and the result icon's for the result. Any other heading sorts nothing, and just the
// mark is put back below.
void frmCompare::SortByHeading(int firstSection)
{
    using Key = CompareGridModel::SortKey;
    QHeaderView* header = grdCompare_->horizontalHeader();
    std::optional<Key> key;
    if (firstSection == CompareGridModel::KindIcon)
        key = Key::Name;
    else if (firstSection == CompareGridModel::ResultIcon)
        key = Key::Result;
    if (key) {
        // The first click on a heading sorts up, the next one down, and so on.
        const bool again = header->isSortIndicatorShown() && model_->SortedBy() == *key;
        const Qt::SortOrder order = again && model_->SortOrder() == Qt::AscendingOrder
            ? Qt::DescendingOrder
            : Qt::AscendingOrder;
        model_->Sort(*key, order);
        header->setSortIndicatorShown(true);
        KeepCurrentRowInView();
    }
    // The header moves its mark to the section clicked; it belongs on the sorted heading.
    if (model_->SortedBy() == Key::Comparison)
        header->setSortIndicatorShown(false);
    // Set after every click, including those that sorted nothing. In the order of the comparison
    // itself the kind column is named here too, but the mark was hidden just above.
    header->setSortIndicator(model_->SortedBy() == Key::Result ? CompareGridModel::ResultIcon
                                                               : CompareGridModel::KindIcon,
        model_->SortOrder());
}

void frmCompare::ShowDifferencesOnly(bool on)
{
    model_->SetDifferencesOnly(on);
    KeepCurrentRowInView();
}

// After a sort the current row may be far from where it was, and after new rows or a filter there
// may be none. Without a valid current cell the view goes back to the top.
void frmCompare::KeepCurrentRowInView()
{
    const QModelIndex current = grdCompare_->currentIndex();
    if (current.isValid())
        grdCompare_->scrollTo(current);
    else
        grdCompare_->scrollToTop();
}

// A fix column gets the two actions for its own direction. Any other column, and -1 for a place
// outside the columns, gets both directions as submenus. The menu deletes itself on closing, since
// popup returns while it is still open.
void frmCompare::ShowTickMenu(int column, const QPoint& globalPos)
{
    using Column = CompareGridModel::Column;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("mnuTick"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto addTicks = [this](QMenu* into, Column direction) {
        for (const bool on : {true, false}) {
            // Ticking all never puts an older file over a newer one by itself.
            QAction* action = into->addAction(
                on ? QStringLiteral("Tick All (not newer files)") : QStringLiteral("Untick All"));
            // Decided when the menu is built. It can stay open while things change, so the action
            // asks about the repair once more when it is chosen.
            action->setEnabled(!walk_ && !repair_ && model_->CanSetAllFix(direction, on));
            connect(action, &QAction::triggered, this, [this, direction, on] {
                if (!repair_)
                    model_->SetAllFix(direction, on);
            });
        }
    };
    if (column == Column::FixSource || column == Column::FixTarget) {
        addTicks(menu, static_cast<Column>(column));
    } else {
        addTicks(menu->addMenu(QStringLiteral("Fix Source")), Column::FixSource);
        addTicks(menu->addMenu(QStringLiteral("Fix Target")), Column::FixTarget);
    }
    menu->popup(globalPos);
}

bool frmCompare::GridContextMenu(QContextMenuEvent* event)
{
    // From the keyboard the menu belongs to the current cell, from the mouse to the one under it.
    const QModelIndex current = grdCompare_->currentIndex();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // Without a current cell the menu opens at the grid's top left corner, and the invalid
        // index gives column -1, which leads to the menu with both directions.
        const QRect cell = grdCompare_->visualRect(current);
        const QPoint at = current.isValid() ? cell.center() : QPoint(0, 0);
        ShowTickMenu(current.column(), grdCompare_->viewport()->mapToGlobal(at));
    } else {
        ShowTickMenu(grdCompare_->columnAt(event->pos().x()), event->globalPos());
    }
    event->accept();
    return true;
}

void frmCompare::PrintData()
{
    CompareReportLayout layout;
    // Only the first four of the six columns have their widths passed on; the two fix columns are
    // left out.
    for (int column = 0; column < 4; ++column)
        layout.columnWidths[static_cast<size_t>(column)] = grdCompare_->columnWidth(column);
    layout.gridWidth = grdCompare_->width();
    layout.imagesFolder = ToUtf8(DataFolder() + QStringLiteral("/images"));
    // The options line comes from the comparison that made the rows, because the boxes may have
    // been changed since then.
    PrintReport(this,
        BuildCompareReport(model_->Rows(), layout, CompareOptionsLine(comparedOptions_)),
        "dir_compare.htm");
}

bool frmCompare::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ContextMenu
        && (watched == grdCompare_ || watched == grdCompare_->viewport())) {
        // Checked for the grid and its viewport alike, as keyboard menus arrive at the first and
        // mouse menus at the second.
        return GridContextMenu(static_cast<QContextMenuEvent*>(event));
    }
    if (watched == grdCompare_) {
        if (event->type() == QEvent::Resize) {
            // The shares depend on the grid's width, so every resize works them out again, which
            // also replaces widths the user has dragged. The event itself still goes on to the
            // base class.
            SizeGridColumns(grdCompare_);
        } else if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QModelIndex current = grdCompare_->currentIndex();
            // Returning true keeps the key from the table's own handling. Without a current cell
            // the key goes on as usual.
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
    return ToolWindow::eventFilter(watched, event);
}

void frmCompare::Unload()
{
    // The walk stops after its current entry, the repair after its current row; a repair
    // waiting for the user's OK on a failure is woken.
    Stop();
    // The folders are saved only here, as the window closes, whereas the options are saved with
    // each edit.
    SaveCompareFolders(ToUtf8(uctSelSource_->Folder()), ToUtf8(uctSelTarget_->Folder()));
}

} // namespace parvane
