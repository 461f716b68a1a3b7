/*
 * Lets the user search or replace in the files of a folder and lists the outcome of each file.
 * Start checks the inputs, Run prepares the window and StartRun launches the worker, which writes
 * into a shared ReplaceFeed under its mutex. Progress signals make ShowFeed empty that feed into
 * the list, and Finish closes the run. A replace passes through this path twice: a quiet dry run
 * counts the matches, then Finish asks for consent and calls Run again for the real one. The
 * matches and changes views use the spec of the run on show, not the current fields.
 */
#include "replace/frmReplace.h"

#include "common/FormStuff.h"
#include "common/Html.h"
#include "common/Teardown.h"
#include "common/Utf8.h"
#include "controls/BackgroundRun.h"
#include "controls/ControlBuilder.h"
#include "controls/uctSelectDir.h"
#include "history/HistoryRun.h"
#include "history/WindowHistory.h"
#include "replace/ChangesPage.h"
#include "replace/LineChanges.h"
#include "replace/ReplaceReport.h"
#include "replace/ReplaceResultsModel.h"
#include "replace/frmMatches.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTreeView>
#include <QVBoxLayout>

#include <mutex>

namespace parvane {

namespace {

const QString kCaption = QStringLiteral("Find and Replace");

ToolWindowDesign Design()
{
    ToolWindowDesign design;
    design.objectName = QStringLiteral("frmReplace");
    design.caption = kCaption;
    design.iconKey = QStringLiteral("Replace");
    design.innerSize = QSize(TwipsToPixels(9585), TwipsToPixels(6930));
    design.followChildMaximized = true;
    design.cancelButton = QStringLiteral("cmdClose");
    design.fieldEnter = {{QStringLiteral("txtFind"), QStringLiteral("cmdFind")}};
    return design;
}

QLabel* AddPanel(QStatusBar* bar, const char* key, int stretch, int minimumWidth)
{
    auto* panel = new QLabel(bar);
    panel->setObjectName(QLatin1String(key));
    panel->setMinimumWidth(minimumWidth);
    bar->addWidget(panel, stretch);
    return panel;
}

// The controls in tab order; the list comes after the buttons, the status bar last.
const ControlDesign kControls[] = {
    Control("uctSelectDir"),
    Control("chkSubdir").Text("Scan subdirectories?"),
    Control("txtExtensions")
        .Heading("hdgExtensions", "Search in files with these extensions")
        .Tip("Do not include the dot and separate each extension with a semi-colon."),
    Control("txtExclude")
        .Heading("hdgExclude", "Exclude files/subfolders that begin with")
        .Tip("Separate values with semi-colons"),
    Control("txtFind").Heading(
        "hdgFind", "Enter the phrase that you want to find within the files."),
    Control("chkMatchCase").Text("Match case").Tip("Find the phrase only with its exact letters"),
    Control("chkRegex")
        .Text("Regular expression")
        .Tip("The phrase is a pattern; $1, ${name} and $0 in the replacement stand for what it "
             "matched"),
    Control("chkWholeWord")
        .Text("Whole word")
        .Tip("Count a match only where no letter, digit or underscore stands next to it"),
    Control("chkPreserveCase")
        .Text("Preserve case")
        .Tip("Give each replacement the case of the text it replaces (not with Match case)"),
    Control("txtReplace")
        .Heading("hdgReplace", "Enter the phrase that you want to replace the found text with"),
    Control("chkMatchesOnly").Text("Show only files with matches"),
    Control("cmdFind").Text("&Find Only").Least(1935, 375),
    Control("cmdReplace").Text("Find and &Replace").Least(1935, 375),
    Control("cmdPreview")
        .Text("&Preview")
        .Tip("Show what Find and Replace would change, and change nothing"),
    Control("cmdStop").Text("&Stop").Tip("Stop the run after the files in hand"),
    Control("cmdUndoLast")
        .Text("&Undo last run")
        .Tip("Put back what this window's last replace changed"),
    Control("cmdClose").Text("&Close").Least(1185, 375),
    Control("lvwResults").Named("Results").Tip("Double-click a row to see its matches"),
    Control("txtChanges").Named("Changes in the selected file"),
};

} // namespace

// What the run reports, gathered on the worker thread and taken by the window whenever it shows
// progress, so a run over many small files is not spent repainting.
struct ReplaceFeed {
    std::mutex mutex;
    std::vector<std::string> listed; // new rows
    struct Result {
        int32_t index; // row number, from 1
        std::string text;
        bool withoutMatch;
    };
    std::vector<Result> results;
    int32_t fileNumber = 0; // the file in hand
    // Starts below zero so that a finished scan that listed no files, with a count of 0, can be
    // told from one still going.
    int32_t listedCount = -1; // set once the scan has ended
};

namespace {

// The run's notifications, on the worker thread: into the feed, and a progress text to wake the
// window. A failed rewrite is shown to the user before the run goes on.
class FeedProgress final : public ReplaceProgress {
public:
    FeedProgress(ReplaceFeed& feed, RunContext& context,
        std::function<void(const std::string&, const std::string&)> failed)
        : feed_(feed)
        , context_(context)
        , failed_(std::move(failed))
    { }

    void StatusChanged(const std::string& text) override
    {
        // Kept because the other notifications send the same text again just to wake the window.
        status_ = text;
        context_.Progress(status_);
    }
    void FileListed(const std::string& path) override
    {
        {
            // The lock ends with this inner block, before Progress is called, so the window is not
            // woken while the worker still holds the mutex that ShowFeed needs.
            std::lock_guard lock(feed_.mutex);
            feed_.listed.push_back(path);
        }
        context_.Progress(status_);
    }
    void ScanFinished(int32_t count) override
    {
        {
            std::lock_guard lock(feed_.mutex);
            feed_.listedCount = count;
        }
        context_.Progress(status_); // the first file's step may take long
    }
    void FileStarted(int32_t index) override
    {
        // Does not wake the window by itself; the number is picked up with the next progress text.
        std::lock_guard lock(feed_.mutex);
        feed_.fileNumber = index;
    }
    void FileResult(int32_t index, const FileStepResult& result) override
    {
        {
            std::lock_guard lock(feed_.mutex);
            // Files that could not be read or rewritten stay in view: they need the user's eye.
            const bool withoutMatch = result.outcome == FileOutcome::Empty
                || ((result.outcome == FileOutcome::Counted
                        || result.outcome == FileOutcome::Replaced)
                    && result.matches == 0);
            // The flag feeds the "Show only files with matches" filter: a file counted with 0
            // matches gets true and can be hidden, while one with 3 matches, or one with an
            // outcome not named above, gets false and stays.
            feed_.results.push_back({index, result.text, withoutMatch});
        }
        context_.Progress(status_);
    }
    void RewriteFailed(const std::string& path, const std::string& cause) override
    {
        // Called without the feed's mutex held, since the callback makes the window run ShowFeed,
        // which takes that mutex.
        failed_(path, cause);
    }

private:
    ReplaceFeed& feed_;
    RunContext& context_;
    std::function<void(const std::string&, const std::string&)> failed_;
    std::string status_;
};

} // namespace

frmReplace::frmReplace(QWidget* parent)
    : ToolWindow(Design(), parent)
{
    // BuildControls connects the signals before LoadSettings fills the fields, so a restored check
    // mark already has its effect: Match case disables Preserve case, and the matches-only box
    // sets the filter.
    BuildControls();
    LoadSettings();
}

frmReplace::~frmReplace()
{
    DisconnectChildren(this); // the fields and the list report focus and selection as they go
}

void frmReplace::BuildControls()
{
    const auto px = [this](int lengthTwips) { return TwipsToPixels(lengthTwips, this); };
    ControlBuilder ui(this, kControls);

    uctSelectDir_ = new uctSelectDir(this);
    ui.Apply(uctSelectDir_, "uctSelectDir");
    uctSelectDir_->SetCaption(QStringLiteral("Select folder to search"));
    chkSubdir_ = ui.Make<QCheckBox>("chkSubdir");
    chkSubdir_->setChecked(true);
    txtExtensions_ = ui.Make<QLineEdit>("txtExtensions");
    txtExclude_ = ui.Make<QLineEdit>("txtExclude");
    txtFind_ = ui.Make<QLineEdit>("txtFind");
    chkMatchCase_ = ui.Make<QCheckBox>("chkMatchCase");
    chkRegex_ = ui.Make<QCheckBox>("chkRegex");
    chkWholeWord_ = ui.Make<QCheckBox>("chkWholeWord");
    chkPreserveCase_ = ui.Make<QCheckBox>("chkPreserveCase");
    txtReplace_ = ui.Make<QLineEdit>("txtReplace");
    chkMatchesOnly_ = ui.Make<QCheckBox>("chkMatchesOnly");
    cmdFind_ = ui.Make<QPushButton>("cmdFind");
    cmdReplace_ = ui.Make<QPushButton>("cmdReplace");
    cmdPreview_ = ui.Make<QPushButton>("cmdPreview");
    cmdStop_ = ui.Make<QPushButton>("cmdStop");
    // Enabled only while a run or an undo is going on.
    cmdStop_->setEnabled(false);
    cmdUndoLast_ = ui.Make<QPushButton>("cmdUndoLast");
    undoLast_ = new UndoLastRun(this, cmdUndoLast_);
    cmdClose_ = ui.Make<QPushButton>("cmdClose");

    results_ = new ReplaceResultsModel(this);
    // The list shows the rows through a filter; the report and the run keep every row.
    shownResults_ = new QSortFilterProxyModel(this);
    shownResults_->setSourceModel(results_);
    shownResults_->setFilterRole(ReplaceResultsModel::WithoutMatchRole);
    shownResults_->setFilterKeyColumn(ReplaceResultsModel::ResultColumn);
    lvwResults_ = ui.Make<QTreeView>("lvwResults");
    ShapeAsList(lvwResults_, ListRows::Whole);
    lvwResults_->setTextElideMode(Qt::ElideMiddle);
    // The view gets its selection model for these rows here, so this must come before Connect,
    // which attaches to that selection model.
    lvwResults_->setModel(shownResults_);
    // Needed for eventFilter, which fits the columns to the list's width and opens the matches on
    // Enter.
    lvwResults_->installEventFilter(this);
    lvwResults_->setContextMenuPolicy(Qt::CustomContextMenu);
    txtChanges_ = ui.Make<QTextBrowser>("txtChanges");
    txtChanges_->setOpenLinks(false);
    txtChanges_->hide(); // shown after a preview

    // Must follow the creation of cmdStop_, which the status bar takes in, and come before the
    // outer layout, which places stbReplace_.
    BuildStatusBar();
    ui.SetTabOrder();

    // Layout: fields side by side, the list takes the spare height, buttons at the bottom right.
    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(px(240));
    fields->setVerticalSpacing(px(15));
    fields->addWidget(ui.HeadingOf("txtExtensions"), 0, 0);
    fields->addWidget(ui.HeadingOf("txtExclude"), 0, 1);
    fields->addWidget(txtExtensions_, 1, 0);
    fields->addWidget(txtExclude_, 1, 1);
    fields->setColumnStretch(0, 1);
    fields->setColumnStretch(1, 1);

    const Qt::Alignment right = Qt::AlignRight;
    QHBoxLayout* buttons
        = LayRow({Stretch(), cmdFind_, cmdReplace_, cmdPreview_, cmdUndoLast_, cmdClose_}, px(240),
            QMargins());
    QHBoxLayout* matching
        = LayRow({Stretch(), chkMatchCase_, chkRegex_, chkWholeWord_, chkPreserveCase_}, px(240),
            QMargins());
    QVBoxLayout* content = LayColumn(
        {uctSelectDir_, {chkSubdir_, 0, right}, fields, Gap(px(75)), ui.HeadingOf("txtFind"),
            txtFind_, matching, Gap(px(75)), ui.HeadingOf("txtReplace"), txtReplace_, Gap(px(75)),
            {chkMatchesOnly_, 0, right}, {lvwResults_, 2}, {txtChanges_, 1}, Gap(px(60)), buttons},
        px(15), QMargins(px(75), px(75), px(75), px(120)));
    LayColumnOn(this, {{content, 1}, stbReplace_}, 0, QMargins());

    // Last, because it attaches to widgets, the undo helper and the selection model made above.
    Connect();
}

void frmReplace::BuildStatusBar()
{
    const auto px = [this](int lengthTwips) { return TwipsToPixels(lengthTwips, this); };
    stbReplace_ = new QStatusBar(this);
    stbReplace_->setObjectName(QStringLiteral("stbReplace"));
    stbReplace_->setSizeGripEnabled(false);
    panelMessage_ = AddPanel(stbReplace_, "MESSAGE", 1, 0);
    ShowsData(panelMessage_, QStringLiteral("Status"));
    AddPanel(stbReplace_, "", 0, px(300));
    panelNum1_ = AddPanel(stbReplace_, "NUM1", 0, px(600));
    panelNum1_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ShowsData(panelNum1_, QStringLiteral("File number"));
    panelOf_ = AddPanel(stbReplace_, "OF", 0, 0); // "of" once a run shows numbers
    panelNum2_ = AddPanel(stbReplace_, "NUM2", 0, px(600));
    ShowsData(panelNum2_, QStringLiteral("Files listed"));
    prgFiles_ = new QProgressBar(stbReplace_);
    prgFiles_->setObjectName(QStringLiteral("prgFiles"));
    prgFiles_->setAccessibleName(QStringLiteral("Files done"));
    prgFiles_->setFormat(QStringLiteral("%v of %m files"));
    prgFiles_->setMaximumWidth(px(2400));
    prgFiles_->hide();
    stbReplace_->addPermanentWidget(prgFiles_);
    // Beside the progress of the run it ends (the row of buttons has no room to spare).
    stbReplace_->addPermanentWidget(cmdStop_);
}

void frmReplace::Connect()
{
    connect(cmdFind_, &QPushButton::clicked, this, [this] { Start(Purpose::Find); });
    // The replace button starts a count, not the replace itself. Only Finish starts
    // Purpose::Replace, once the user has agreed to the numbers.
    connect(cmdReplace_, &QPushButton::clicked, this, [this] { Start(Purpose::Count); });
    connect(cmdPreview_, &QPushButton::clicked, this, [this] { Start(Purpose::Preview); });
    // Preserve case goes by letters that Match case keeps as they are.
    connect(chkMatchCase_, &QCheckBox::toggled, chkPreserveCase_, &QCheckBox::setDisabled);
    connect(cmdClose_, &QPushButton::clicked, this, &frmReplace::CloseWindow);
    // One button serves both the run and the undo, so both are asked to stop, whichever is going
    // on.
    connect(cmdStop_, &QPushButton::clicked, this, [this] {
        run_.RequestStop();
        undoLast_->Stop();
    });
    // An undo of the last run holds the window as a run does.
    connect(undoLast_, &UndoLastRun::BusyChanged, this, [this](bool busy) {
        SetStartButtons(!busy);
        cmdStop_->setEnabled(busy);
    });
    connect(undoLast_, &UndoLastRun::Progress, panelMessage_, &QLabel::setText);
    // A row's matching lines, read when asked for.
    connect(lvwResults_, &QTreeView::doubleClicked, this, &frmReplace::ShowMatches);
    connect(lvwResults_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = lvwResults_->indexAt(at);
        if (!index.isValid())
            return;
        // The menu can live on the stack because exec returns only after it has closed.
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("mnuResults"));
        connect(menu.addAction(QStringLiteral("Show matches")), &QAction::triggered, this,
            [this, index] { ShowMatches(index); });
        menu.exec(lvwResults_->viewport()->mapToGlobal(at));
    });
    // Moving to another row, by mouse or keyboard, loads that file's changes; ShowChanges itself
    // ignores this when no preview is on show.
    connect(lvwResults_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& current) { ShowChanges(current); });
    connect(chkMatchesOnly_, &QCheckBox::toggled, this, [this](bool on) {
        // The filter hides rows whose role reads true.
        shownResults_->setFilterFixedString(on ? QStringLiteral("false") : QString());
    });
}

void frmReplace::LoadSettings()
{
    const ReplaceRequest start = ReplaceRequest::FromSettings();
    uctSelectDir_->SetFolder(FromUtf8(start.folder));
    txtExtensions_->setText(FromUtf8(start.extensions));
    txtExclude_->setText(FromUtf8(start.exclude));

    // One table serves both for restoring and for saving, so a box cannot be read under one key
    // and written under another.
    const std::pair<QCheckBox*, const char*> flags[]
        = {{chkMatchCase_, "MatchCase"}, {chkMatchesOnly_, "ShowOnlyMatches"}, {chkRegex_, "Regex"},
            {chkWholeWord_, "WholeWord"}, {chkPreserveCase_, "PreserveCase"}};
    for (const auto& [box, key] : flags)
        box->setChecked(RememberedReplaceFlag(key));

    // Connected only now, so restoring the texts writes nothing back.
    for (const auto& [box, key] : flags)
        connect(box, &QCheckBox::toggled, this,
            [key](bool on) { SaveReplaceFormValue(key, on ? "1" : "0"); });
    connect(txtExtensions_, &QLineEdit::textChanged, this,
        [](const QString& text) { SaveReplaceFormValue("Extensions", ToUtf8(text)); });
    connect(txtExclude_, &QLineEdit::textChanged, this,
        [](const QString& text) { SaveReplaceFormValue("Exclude", ToUtf8(text)); });
}

void frmReplace::Unload()
{
    run_.RequestStop(); // the files in hand are finished; nothing after them is touched
    // The folder is the one restored value without a change handler in LoadSettings, so it is
    // saved here as the window goes.
    SaveReplaceFormValue("Folder", ToUtf8(uctSelectDir_->Folder()));
}

void frmReplace::ShowMatches(const QModelIndex& index)
{
    // The index belongs to the filtered list, while Rows holds every file. With two hidden rows
    // above it, the first visible row is row 2 of the source. An invalid index maps to row -1 and
    // is turned away below, as is a request made before any run has set shownSpec_.
    const int row = shownResults_->mapToSource(index).row();
    if (row < 0 || static_cast<size_t>(row) >= results_->Rows().size() || shownSpec_.phrase.empty())
        return;
    // The spec of the run that filled the list is used, since the fields may have been edited
    // afterwards. The view only searches, so the replacement is dropped.
    SearchSpec spec = shownSpec_;
    spec.replacement.clear();
    auto* matches = new frmMatches(results_->Rows()[static_cast<size_t>(row)].path, spec, this);
    matches->show();
}

bool frmReplace::eventFilter(QObject* watched, QEvent* event)
{
    // The event is not consumed here, so the list still handles its own resize after the columns
    // are set.
    if (watched == lvwResults_ && event->type() == QEvent::Resize)
        ListView_ColumnResize(lvwResults_, {0.6, 0.4});
    if (watched == lvwResults_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter)
            && lvwResults_->currentIndex().isValid()) {
            ShowMatches(lvwResults_->currentIndex());
            // Enter is consumed once it has opened the matches, so neither the list nor the window
            // acts on it as well.
            return true;
        }
    }
    return ToolWindow::eventFilter(watched, event);
}

void frmReplace::SetStartButtons(bool enabled)
{
    // Leaves out Undo and Stop: undoLast_ is told separately through SetWindowBusy, and Stop is
    // enabled just when these are not.
    cmdFind_->setEnabled(enabled);
    cmdReplace_->setEnabled(enabled);
    cmdPreview_->setEnabled(enabled);
}

ReplaceRequest frmReplace::RequestFromControls(ReplaceMode mode) const
{
    ReplaceRequest request;
    request.folder = ToUtf8(uctSelectDir_->Folder());
    request.extensions = ToUtf8(txtExtensions_->text());
    request.exclude = ToUtf8(txtExclude_->text());
    request.includeSubfolders = chkSubdir_->isChecked();
    request.findPhrase = ToUtf8(txtFind_->text());
    request.replacement = ToUtf8(txtReplace_->text());
    request.mode = mode;
    request.matchCase = chkMatchCase_->isChecked();
    request.regex = chkRegex_->isChecked();
    request.wholeWord = chkWholeWord_->isChecked();
    // Disabling the Preserve case box does not clear its check mark, so Match case has to be
    // tested again here.
    request.preserveCase = chkPreserveCase_->isChecked() && !request.matchCase;
    return request;
}

void frmReplace::Start(Purpose purpose)
{
    // Only one run or undo at a time. Disabled buttons alone would not be enough if a start came
    // by another way.
    if (run_ || undoLast_->IsBusy())
        return;
    // The inputs are taken once: the user may edit the boxes while the run goes on.
    ReplaceRequest request = RequestFromControls(
        purpose == Purpose::Find ? ReplaceMode::FindOnly : ReplaceMode::FindAndReplace);
    // Set twice on purpose. While the inputs are checked, only a preview counts as a dry run, so a
    // count is still checked as the replace it leads to. After the checks it becomes true for the
    // count as well, which must not change any file.
    request.dryRun = purpose == Purpose::Preview;
    // Before a replace, its matches are counted for the closing question; the other questions
    // come first.
    const CheckResult refusal
        = purpose == Purpose::Count ? request.CheckInputs(Asker()) : request.Check(Asker());
    if (refusal) {
        ShowRefusal(*refusal);
        return;
    }
    request.dryRun = purpose != Purpose::Find;
    // Remembered before Run disables the start buttons, because a disabled button loses the focus.
    // Finish gives it back.
    focusedAtStart_ = focusWidget();
    Run(purpose, request);
}

void frmReplace::Run(Purpose purpose, const ReplaceRequest& request)
{
    // Also reached from Finish for the replace after the count, so the state set here must not
    // depend on Start having just run.
    purpose_ = purpose;
    SetStartButtons(false);
    cmdStop_->setEnabled(true);
    undoLast_->SetWindowBusy(true);
    // A range of 0 to 0 makes the bar show a busy state; ShowFeed sets a real maximum later.
    prgFiles_->setRange(0, 0); // busy until the scan has counted the files
    prgFiles_->show();
    // Counting before the closing question leaves the list and the status as they are: the
    // answer may still be Cancel.
    quiet_ = purpose == Purpose::Count;
    if (quiet_) {
        // Finish takes the replace from this copy, so what is carried out is what was counted,
        // even if the fields have changed in the meantime.
        counted_ = request;
        // The worker needs a feed to write to even in a quiet run; ShowFeed simply leaves it
        // unread.
        feed_ = std::make_shared<ReplaceFeed>();
        StartRun(request);
        return;
    }
    // These two describe the rows in the list and change only together with them. A count returns
    // above, so if the user then cancels, the older rows still go with the search that produced
    // them.
    shownRequest_ = request;
    shownSpec_ = request.Spec();
    txtChanges_->clear();
    // A count has already returned, so a dry run here is a preview, the one purpose that shows the
    // changes pane.
    txtChanges_->setVisible(request.dryRun);
    results_->Clear();
    results_->SetCaption(
        ReplaceResultsModel::ResultColumn, QString::fromLatin1(ResultColumnCaption(request.mode)));
    panelNum1_->clear();
    panelNum2_->clear();
    panelOf_->setText(QStringLiteral("of"));

    feed_ = std::make_shared<ReplaceFeed>();
    StartRun(request);
}

void frmReplace::StartRun(const ReplaceRequest& request)
{
    // The worker holds its own share of the feed, so the feed stays alive for it after the window
    // lets go of its share or starts another run with a new one.
    const std::shared_ptr<ReplaceFeed> feed = feed_;
    // The window may be destroyed while a message is on its way from the worker. The pointer then
    // turns null, and the question below returns without touching it.
    const QPointer<frmReplace> window(this);
    // The user sees a failed rewrite, with the rows up to it, before any later row (other threads
    // may finish a few files after it meanwhile).
    // A dry run's rows say what would be refused; the replace itself tells it.
    const bool tell = !request.dryRun;
    const auto rewriteFailed
        = [window, tell](RunContext& context, const std::string& path, const std::string& cause) {
              if (!tell)
                  return;
              // The worker waits here until the user has closed the message. The text is built on
              // the worker and moved into the question by value.
              context.AskAndWait([window, message = RewriteFailedMessage(path, cause)] {
                  if (!window)
                      return;
                  window->ShowFeed();
                  window->Tell(FromUtf8(message), MsgIcon::Exclamation);
              });
          };
    // Shared by the job, which fills it in at its end, and the finish handler, which reads it
    // afterwards.
    auto notes = std::make_shared<HistoryNotes>();
    const QPointer<ToolWindow> asker(this);
    BackgroundRun* run = RunInBackground<ReplaceRunSummary>(
        this, run_, RunCursor::Busy,
        [request, feed, rewriteFailed, notes, asker](RunContext& context) {
            FeedProgress progress(
                *feed, context, [&](const std::string& path, const std::string& cause) {
                    rewriteFailed(context, path, cause);
                });
            // Replacing is recorded in the history, from before the first file is changed.
            HistoryRun history;
            ReplaceRequest run = request;
            // The hook is set only for a real replace, so finds, previews and counts begin no
            // history entry. It captures the job's locals by reference, which holds because
            // RunReplace is called within the same job.
            if (run.mode == ReplaceMode::FindAndReplace && !run.dryRun)
                run.beforeChanges = [&](const colFiles& listed) {
                    // The files that hold the phrase are read for it only when not all
                    // would fit.
                    const RoomShortfall shortfall = history.Room(
                        FilesToKeep(request, listed, false), request.threads,
                        [&] { return FilesToKeep(request, listed, true, context.StopToken()); });
                    // The question about room comes before Begin, so a refusal returns without
                    // having begun an entry for a run that changes nothing.
                    if (!GoOnDespite(context, asker, shortfall))
                        return false;
                    history.Begin({"replace", request.folder, {request.folder},
                        "find " + request.findPhrase + ", replace with " + request.replacement, 0});
                    return true;
                };
            colFiles files;
            ReplaceRunSummary summary = RunReplace(run, files, progress, context.StopToken());
            // Taken after RunReplace has returned, when it is known whether the run was stopped.
            notes->Take(history, summary.stopped);
            return summary;
        },
        [this, notes](const RunEnd<ReplaceRunSummary>& end) { Finish(end, *notes); });
    // A quiet run changes neither the status text nor the list, so its progress is dropped here.
    connect(run, &BackgroundRun::Progress, this, [this](const QString& text) {
        if (quiet_)
            return;
        panelMessage_->setText(text);
        ShowFeed();
    });
}

void frmReplace::ShowFeed()
{
    if (!feed_ || quiet_)
        return;
    ReplaceFeed& feed = *feed_;
    // Held for the whole transfer, so the worker's notifications wait until the lists are emptied
    // and no entry is lost or shown twice.
    std::lock_guard lock(feed.mutex);
    // New rows go in before the results, because a result names its row by number and that row may
    // have arrived in the same batch.
    for (std::string& path : feed.listed)
        results_->Append(std::move(path));
    feed.listed.clear();
    for (ReplaceFeed::Result& result : feed.results)
        results_->SetResult(result.index, std::move(result.text), result.withoutMatch);
    feed.results.clear();
    // Called once for the whole batch rather than for each row, which keeps a run over many small
    // files cheap to show.
    results_->Publish();
    if (feed.fileNumber > 0) {
        panelNum1_->setText(QString::number(feed.fileNumber));
        prgFiles_->setValue(feed.fileNumber);
    }
    if (feed.listedCount >= 0) {
        panelNum2_->setText(QString::number(feed.listedCount));
        // At least 1, because a maximum of 0 would give the range 0 to 0 again and leave the bar
        // busy after a scan that found no files.
        prgFiles_->setMaximum(std::max(feed.listedCount, 1));
    }
}

void frmReplace::Finish(const RunEnd<ReplaceRunSummary>& end, const HistoryNotes& notes)
{
    const ReplaceRunSummary& summary = end.result;
    // Takes in what arrived after the last progress signal. It must come before the feed is
    // released and before the numbers in the panels are used for the stopped message.
    ShowFeed();
    feed_.reset();
    cmdStop_->setEnabled(false);
    prgFiles_->hide();
    // With file 3 in hand and 12 listed, the text begins "Stopped after file 3 of 12." and ends
    // with the status shown until then. A run stopped before its first file says 0.
    if (summary.stopped && !quiet_)
        panelMessage_->setText(
            QStringLiteral("Stopped after file %1 of %2. %3")
                .arg(panelNum1_->text().isEmpty() ? QStringLiteral("0") : panelNum1_->text(),
                    panelNum2_->text(), panelMessage_->text()));
    // A run ended by an unexpected error has said so already.
    const QString leftOut = WithNotes(FromUtf8(LeftOutMessage(summary)), notes.told);
    // Tell and Confirm wait for the user, and the window can be closed and destroyed meanwhile.
    // After each of them this pointer is tested before any member is used.
    const QPointer<frmReplace> alive(this);
    if (end.error.empty() && !leftOut.isEmpty() && purpose_ != Purpose::Count)
        Tell(leftOut, MsgIcon::Exclamation);
    if (!alive)
        return;
    // An entry of 0 means the run recorded nothing, so the undo button keeps pointing at the
    // earlier run.
    if (notes.entry != 0)
        undoLast_->SetLastRun(notes.entry);
    undoLast_->SetWindowBusy(false);
    SetStartButtons(true);
    if (purpose_ == Purpose::Find && summary.total > 0 && end.error.empty())
        panelMessage_->setText(
            panelMessage_->text() + QStringLiteral(". Double-click a row to see its matches."));
    // The matches are counted: now the closing question says what the replace will do.
    if (purpose_ == Purpose::Count && end.error.empty() && !summary.stopped) {
        // The dry run used the same inputs, so its totals tell what the replace is about to do: 12
        // matches in 3 files are put to the user as Plan {12, 3}.
        ReplaceRequest replace = counted_;
        replace.dryRun = false;
        if (const CheckResult declined
            = replace.Confirm(Asker(), ReplaceRequest::Plan {summary.total, summary.filesReplaced});
            !declined) {
            if (!alive)
                return;
            // Returns without emitting RunFinished, which then comes when the replace itself ends.
            // A declined question falls through and emits it now.
            Run(Purpose::Replace, replace);
            return;
        }
        if (!alive)
            return;
    }
    // The focus goes back only if it was on a start button, which the run had disabled. If the
    // user was in a field, the focus is left alone.
    if (focusedAtStart_ == cmdFind_ || focusedAtStart_ == cmdReplace_
        || focusedAtStart_ == cmdPreview_)
        focusedAtStart_->setFocus(Qt::OtherFocusReason);
    Q_EMIT RunFinished();
}

void frmReplace::ShowChanges(const QModelIndex& current)
{
    // Without a preview on show there is nothing to fill in. During a run the list is still
    // changing, and selecting a row must not start a second reading beside it.
    if (!txtChanges_->isVisible() || run_)
        return;
    const int row = shownResults_->mapToSource(current).row();
    if (row < 0 || static_cast<size_t>(row) >= results_->Rows().size())
        return;
    clsFile file(results_->Rows()[static_cast<size_t>(row)].path, 0);
    // The length comes from the folder of the run that listed the file, as the folder field may
    // hold another one by now.
    file.SetFound(shownRequest_.folder.size(), false, 0);
    const SearchSpec spec = shownSpec_;
    txtChanges_->setPlainText(QStringLiteral("Reading the changes..."));
    changesRun_.Abandon(); // the file selected before is no longer wanted
    // The job gets copies of the file and the spec, so a later run can replace shownSpec_ while
    // the changes are still being read.
    RunInBackground<FileChanges>(
        this, changesRun_, RunCursor::Normal,
        [file, spec](
            RunContext& context) { return PreviewChanges(file, spec, 2000, context.Hooks()); },
        [this](const RunEnd<FileChanges>& end) {
            txtChanges_->setHtml(FromUtf8(ChangesPage(end.result)));
        });
}

void frmReplace::PrintData()
{
    // Brings the list up to date before its rows are described.
    results_->Publish();
    ListViewDescription list;
    const QHeaderView* header = lvwResults_->header();
    // The widths come from the list on screen, so the report is given the columns as the user has
    // sized them.
    for (int column = 0; column < results_->columnCount(); ++column)
        list.columns.push_back(
            {ToUtf8(results_->Caption(column)), static_cast<double>(header->sectionSize(column))});
    list.outerWidth = lvwResults_->width();
    list.rows.reserve(results_->Rows().size());
    // Goes over the source model and not the filtered one, so files without a match are printed
    // even when the list hides them.
    for (const ReplaceResultsModel::Row& row : results_->Rows())
        list.rows.push_back({row.path, row.result});

    ReplaceReportInput report;
    report.title = ToUtf8(windowTitle());
    report.folder = ToUtf8(uctSelectDir_->Folder());
    report.extensions = ToUtf8(txtExtensions_->text());
    report.exclude = ToUtf8(txtExclude_->text());
    report.findPhrase = ToUtf8(txtFind_->text());
    report.replacement = ToUtf8(txtReplace_->text());
    report.results = std::move(list);
    PrintReport(this, BuildReplaceReport(report), kReplaceReportFile);
}

} // namespace parvane
