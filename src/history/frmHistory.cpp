/*
 * Drives the history window through three background runs, each in its own slot: load_ fills the
 * run list, preview_ works out what an undo of the selected run would do, and undo_ carries it
 * out. They form a chain: Reload selects a row, the row change starts ShowFilesOfSelected, and its
 * result is what lets UndoSelected go ahead. previewed_ ties previewResult_ to one entry and is
 * set to 0 whenever that preview no longer counts. After an undo that ends without an error the
 * chain starts again with Reload.
 */
#include "history/frmHistory.h"

#include "common/FormStuff.h"
#include "common/Teardown.h"
#include "common/Utf8.h"
#include "controls/ControlBuilder.h"
#include "controls/StopButton.h"
#include "history/HistoryModels.h"
#include "history/WindowHistory.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>

namespace parvane {

namespace {

// A free function, because the base class needs the design before any member of the window exists.
ToolWindowDesign Design()
{
    ToolWindowDesign design;
    design.objectName = QStringLiteral("frmHistory");
    design.caption = QStringLiteral("History");
    design.iconKey = QStringLiteral("History");
    // At 96 dpi, with 1440 twips to the inch, this is 800 by 480 pixels.
    design.innerSize = QSize(TwipsToPixels(12000), TwipsToPixels(7200));
    return design;
}

// The controls in tab order.
const ControlDesign kControls[] = {
    Control("lvwEntries").Heading("hdgEntries", "&Runs that changed files, newest first"),
    Control("lvwFiles").Heading("hdgFiles", "&Files of the selected run"),
    Control("cmdUndo").Text("&Undo...").Tip("Put back what the selected run changed"),
    Control("cmdStop").Text("&Stop").Tip("Stop the undo after the file in hand"),
    Control("cmdRefresh").Text("R&efresh").Tip("Read the history again"),
    Control("cmdClose").Text("&Close").Least(1185, 375),
};

} // namespace

frmHistory::frmHistory(QWidget* parent)
    : ToolWindow(Design(), parent)
{
    BuildControls();
    // A run another window of the program ends is listed at once; one of another process when
    // this window is brought forward.
    watch_ = History::Mine().Watch(
        [this] { QMetaObject::invokeMethod(this, &frmHistory::Reload, Qt::QueuedConnection); });
    Reload();
}

frmHistory::~frmHistory()
{
    // Comes first, so that no further notice can be posted to a window being taken apart; Qt drops
    // the ones still queued when the object goes.
    History::Mine().Unwatch(watch_); // waits for a call under way, which only posts
    DisconnectChildren(this);
}

void frmHistory::showEvent(QShowEvent* event)
{
    ToolWindow::showEvent(event);
    if (followsActivation_)
        return;
    // Looked for on showing, as the constructor may run before the window is put into an MDI
    // frame. The flag keeps a second showing from connecting twice, which would check the version
    // twice per activation.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        followsActivation_ = true;
        connect(frame, &QMdiSubWindow::aboutToActivate, this, &frmHistory::ReloadIfChanged);
    }
}

bool frmHistory::event(QEvent* event)
{
    // Serves the window when it stands on its own; inside an MDI frame isWindow() is false and
    // aboutToActivate does this work.
    if (event->type() == QEvent::WindowActivate && isWindow())
        ReloadIfChanged();
    return ToolWindow::event(event);
}

void frmHistory::ReloadIfChanged()
{
    History& history = History::Mine();
    if (!history.Available() || undo_.IsBusy())
        return;
    try {
        if (history.Store().DataVersion() == readVersion_)
            return;
    } catch (const std::exception&) {
        // The version cannot be read, so the rows already listed stay as they are.
        return;
    }
    Reload();
}

void frmHistory::BuildControls()
{
    const auto px = [this](int lengthTwips) { return TwipsToPixels(lengthTwips, this); };
    ControlBuilder ui(this, kControls);
    entries_ = new HistoryEntriesModel(this);
    lvwEntries_ = ui.Make<QTreeView>("lvwEntries");
    ShapeAsList(lvwEntries_, ListRows::Whole);
    lvwEntries_->setModel(entries_);
    lvwEntries_->installEventFilter(this);
    files_ = new HistoryFilesModel(this);
    lvwFiles_ = ui.Make<QTreeView>("lvwFiles");
    ShapeAsList(lvwFiles_, ListRows::Whole);
    lvwFiles_->setModel(files_);
    lvwFiles_->installEventFilter(this);

    lblStatus_ = new QLabel(this);
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    lblStatus_->setWordWrap(true);
    ShowsData(lblStatus_, QStringLiteral("Status"));
    cmdUndo_ = ui.Make<QPushButton>("cmdUndo");
    cmdStop_ = ui.Make<QPushButton>("cmdStop");
    stop_ = new StopButton(cmdStop_);
    cmdRefresh_ = ui.Make<QPushButton>("cmdRefresh");
    cmdClose_ = ui.Make<QPushButton>("cmdClose");
    ui.SetTabOrder();

    QHBoxLayout* foot = LayRow(
        {{lblStatus_, 1}, cmdUndo_, cmdStop_, cmdRefresh_, cmdClose_}, px(120), QMargins());
    LayColumnOn(this,
        {ui.HeadingOf("lvwEntries"), {lvwEntries_, 3}, ui.HeadingOf("lvwFiles"), {lvwFiles_, 2},
            foot},
        px(60), QMargins(px(120), px(120), px(120), px(120)));

    // Must follow setModel, which gives the view a new selection model; a connection made to an
    // earlier one would go unheard.
    connect(lvwEntries_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        &frmHistory::ShowFilesOfSelected);
    connect(cmdUndo_, &QPushButton::clicked, this, &frmHistory::UndoSelected);
    connect(cmdRefresh_, &QPushButton::clicked, this, &frmHistory::Reload);
    connect(cmdClose_, &QPushButton::clicked, this, &frmHistory::CloseWindow);
    UpdateButtons();
}

void frmHistory::Reload()
{
    // The list stays put while an undo runs; the end of a successful undo calls Reload itself.
    if (undo_)
        return;
    History& history = History::Mine();
    if (!history.Available()) {
        lblStatus_->setText(FromUtf8(history.UnavailableText()));
        UpdateButtons();
        return;
    }
    // Kept as an id because rows shift: with run 7 in row 0, a new run 8 on top moves it to row 1,
    // where RowOf finds it again.
    const int64_t selected = SelectedId();
    try {
        // Read before the rows. A write that falls between the two then leaves an older version
        // here, and the next activation reads again; the other order would miss it.
        readVersion_ = history.Store().DataVersion();
    } catch (const std::exception&) {
        readVersion_ = -1;
    }
    load_.Abandon();
    RunInBackground<std::vector<HistoryRow>>(
        this, load_, RunCursor::Busy, [](RunContext&) { return HistoryRows(History::Mine()); },
        [this, selected](RunEnd<std::vector<HistoryRow>>& end) {
            if (!end.error.empty())
                return;
            const size_t count = end.result.size();
            entries_->SetRows(std::move(end.result));
            lblStatus_->setText(count == 0 ? QStringLiteral("No run has changed files yet.")
                                           : QStringLiteral("%1 runs").arg(count));
            previewed_ = 0;
            files_->Clear();
            // A run no longer listed gives a negative row, which becomes 0, the newest run.
            const int row = std::max(0, entries_->RowOf(selected));
            if (count > 0)
                lvwEntries_->setCurrentIndex(entries_->index(row, 0));
            UpdateButtons();
            // The preview of the selected run may already be under way when listeners hear this.
            Q_EMIT EntriesListed();
        });
    UpdateButtons();
}

int64_t frmHistory::SelectedId() const
{
    const QModelIndex current = lvwEntries_->currentIndex();
    if (!current.isValid() || static_cast<size_t>(current.row()) >= entries_->Rows().size())
        return 0;
    return entries_->Rows()[static_cast<size_t>(current.row())].entry.id;
}

void frmHistory::ShowFilesOfSelected()
{
    // The preview of the row just left is given up, and previewed_ at 0 keeps Undo disabled until
    // the new one arrives.
    preview_.Abandon();
    previewed_ = 0;
    files_->Clear();
    UpdateButtons();
    const int64_t id = SelectedId();
    if (id == 0 || undo_)
        return;
    RunInBackground<UndoResult>(
        this, preview_, RunCursor::Normal,
        [id](RunContext& context) { return PreviewUndo(History::Mine(), id, context.Hooks()); },
        [this, id](RunEnd<UndoResult>& end) {
            // A result for a row that is no longer selected is dropped, or the files shown would
            // belong to another run.
            if (end.stopped || !end.error.empty() || id != SelectedId())
                return;
            previewed_ = id;
            previewResult_ = std::move(end.result);
            files_->SetFiles(previewResult_.files, false);
            if (!previewResult_.refused.empty())
                lblStatus_->setText(FromUtf8(previewResult_.refused));
            UpdateButtons();
            Q_EMIT FilesListed();
        });
}

void frmHistory::UpdateButtons()
{
    const QModelIndex current = lvwEntries_->currentIndex();
    bool undoable = false;
    if (current.isValid() && static_cast<size_t>(current.row()) < entries_->Rows().size()) {
        const HistoryRow& row = entries_->Rows()[static_cast<size_t>(current.row())];
        // previewResult_ outlives its selection, so the id is compared before putBack is trusted.
        // With entry 7 selected and previewed_ at 7, a putBack of 0 still leaves Undo disabled.
        undoable = row.undoable && row.entry.id == previewed_ && previewResult_.putBack > 0;
    }
    cmdUndo_->setEnabled(undoable && !IsBusy());
    cmdRefresh_->setEnabled(!undo_.IsBusy());
}

void frmHistory::UndoSelected()
{
    const int64_t id = SelectedId();
    // The question below is built from previewResult_, so it must be the preview of this very
    // entry.
    if (id == 0 || id != previewed_ || IsBusy())
        return;
    if (Tell(UndoQuestion(QStringLiteral("Undo this run"), previewResult_), MsgIcon::Question,
            MsgButtons::YesNo)
        != MsgAnswer::Yes)
        return;
    BackgroundRun* run = RunInBackground<UndoResult>(
        this, undo_, RunCursor::Busy,
        [id](RunContext& context) { return Undo(History::Mine(), id, context.Hooks()); },
        [this](RunEnd<UndoResult>& end) {
            // Ahead of the error check, so that a failed undo updates the buttons too.
            UpdateButtons();
            if (!end.error.empty())
                return;
            const UndoResult& result = end.result;
            files_->SetFiles(result.files, true);
            // The files now show what was done, not a preview, so they must not allow another
            // undo.
            previewed_ = 0;
            const QString closing = UndoClosing(result);
            lblStatus_->setText(closing);
            // The message box runs its own event loop, in which the window may be destroyed; after
            // it, no member may be touched before this check.
            const QPointer<frmHistory> alive(this);
            Tell(closing,
                result.left > 0 || !result.refused.empty() ? MsgIcon::Exclamation
                                                           : MsgIcon::Information);
            if (!alive)
                return;
            Reload();
            Q_EMIT UndoFinished();
        });
    connect(run, &BackgroundRun::Progress, this, [this](const QString& path) {
        lblStatus_->setText(QStringLiteral("Putting back ") + path);
    });
    stop_->Watch(run);
    UpdateButtons();
}

void frmHistory::Unload()
{
    undo_.RequestStop(); // the file in hand is finished; the entry says how far it got
}

bool frmHistory::eventFilter(QObject* watched, QEvent* event)
{
    // The shares of each list add up to 1, one for each column, and are applied again at every
    // resize. The event still goes on to the base class.
    if (event->type() == QEvent::Resize) {
        if (watched == lvwEntries_)
            ListView_ColumnResize(lvwEntries_, {0.16, 0.14, 0.34, 0.1, 0.26});
        else if (watched == lvwFiles_)
            ListView_ColumnResize(lvwFiles_, {0.5, 0.2, 0.3});
    }
    return ToolWindow::eventFilter(watched, event);
}

} // namespace parvane
