/*
 * Joins the tool windows to the history: it reports what recovery did at the start, asks before a
 * run that cannot keep all originals, words the messages, and drives the undo of the last run.
 * That undo takes two background runs in the same slot, run_: Start previews the files, Ask puts
 * the question, and a Yes starts the real undo. BusyChanged brackets each of the two runs, and
 * Finished closes the sequence unless the object was destroyed while a message was open.
 */
#include "history/WindowHistory.h"

#include "common/Utf8.h"
#include "controls/ToolWindow.h"
#include "controls/WaitCursor.h"
#include "history/HistoryRecovery.h"
#include "history/HistoryRun.h"

#include <QKeySequence>
#include <QPushButton>

namespace parvane {

void RecoverAtStart(QWidget* parent)
{
    const QString title = QStringLiteral("Parvane");
    History& history = History::Mine();
    if (!history.Available()) {
        if (history.FirstToTell())
            ShowMessage(parent, title, FromUtf8(history.UnavailableText()), MsgIcon::Exclamation);
        return;
    }
    // The inner block ends the busy pointer before the message opens, so the user does not answer
    // it under a wait cursor.
    std::vector<std::string> told;
    {
        const WaitCursor busy;
        told = RecoverInterrupted(history);
    }
    if (!told.empty())
        ShowMessage(parent, title, WithNotes({}, told), MsgIcon::Information);
}

void HistoryNotes::Take(HistoryRun& history, bool stopped)
{
    told = history.End(stopped);
    entry = history.EntryId();
}

bool GoOnDespite(
    RunContext& context, const QPointer<ToolWindow>& window, const RoomShortfall& shortfall)
{
    if (!shortfall.Any())
        return true;
    // Stays false unless the question is answered with Yes; a window that has gone by then counts
    // as No. The lambda writes to this local by reference, so it must not run after AskAndWait has
    // returned.
    bool goOn = false;
    context.AskAndWait([&goOn, window, text = FromUtf8(ShortfallQuestion(shortfall))] {
        goOn = window && window->Tell(text, MsgIcon::Question, MsgButtons::YesNo) == MsgAnswer::Yes;
    });
    return goOn;
}

QString WithNotes(const QString& closing, const std::vector<std::string>& notes)
{
    QString text = closing;
    // The line break goes in only when there is text before it: an empty closing with the notes A
    // and B gives two lines, not a blank one and two more.
    for (const std::string& note : notes)
        text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + FromUtf8(note);
    return text;
}

QString UndoQuestion(const QString& undoWhat, const UndoResult& preview)
{
    // Both texts go in through one arg call, so a percent sign and digit inside undoWhat is not
    // taken for a place to fill.
    QString question
        = QStringLiteral("%1? It puts back %2.")
              .arg(undoWhat,
                  preview.putBack == 1 ? QStringLiteral("1 file")
                                       : QStringLiteral("%1 files").arg(preview.putBack));
    if (preview.left == 1)
        question += QStringLiteral(" 1 file will be left as it is (the list says why).");
    else if (preview.left > 1)
        question += QStringLiteral(" %1 files will be left as they are (the list says why).")
                        .arg(preview.left);
    return question;
}

QString UndoClosing(const UndoResult& result)
{
    return WithNotes(FromUtf8(UndoClosingText(result)), result.notices);
}

// The window is the QObject parent and so deletes this object; the button starts disabled, as
// there is no entry yet.
UndoLastRun::UndoLastRun(ToolWindow* window, QPushButton* button)
    : QObject(window)
    , window_(window)
    , button_(button)
{
    // A text field keeps Ctrl+Z (its own undo); anywhere else in the window it is this.
    window->PressOnKey(QKeySequence::Undo, button);
    connect(button_, &QPushButton::clicked, this, &UndoLastRun::Start);
    UpdateButton();
}

void UndoLastRun::SetLastRun(int64_t entry)
{
    // Reads the entry afresh each time, even for the same number, because an undo changes what is
    // left to put back. A store that throws only leaves the button disabled.
    entry_ = entry;
    undoable_ = false;
    if (entry != 0 && History::Mine().Available()) {
        try {
            const std::optional<EntryRecord> record = History::Mine().Store().Entry(entry);
            undoable_ = record && HasSomethingToUndo(*record);
        } catch (const std::exception&) {
            undoable_ = false;
        }
    }
    UpdateButton();
}

void UndoLastRun::SetWindowBusy(bool busy)
{
    windowBusy_ = busy;
    UpdateButton();
}

void UndoLastRun::UpdateButton()
{
    // To be called whenever one of the three changes: the entry's state, the window's own run, or
    // the undo in run_.
    button_->setEnabled(undoable_ && !windowBusy_ && !run_.IsBusy());
}

void UndoLastRun::Start()
{
    // A shortcut or click while an undo is under way, or before there is a run, does nothing and
    // emits no signal.
    if (run_ || entry_ == 0)
        return;
    // First a look at the files, so that the question says how many go back.
    BackgroundRun* run = RunInBackground<UndoResult>(
        window_, run_, RunCursor::Busy,
        [id = entry_](
            RunContext& context) { return PreviewUndo(History::Mine(), id, context.Hooks()); },
        [this](RunEnd<UndoResult>& end) {
            UpdateButton();
            Q_EMIT BusyChanged(false);
            // A preview that failed or was stopped gives no reliable count, so no question is
            // asked.
            if (!end.error.empty() || end.stopped) {
                Q_EMIT Finished();
                return;
            }
            // Must stay the last statement: Ask may start the second run in the same slot, and
            // this object may be gone when it returns.
            Ask(end.result);
        });
    connect(run, &BackgroundRun::Progress, this,
        [this](const QString& path) { Q_EMIT Progress(QStringLiteral("Looking at ") + path); });
    if (stop_)
        stop_->Watch(run);
    UpdateButton();
    Q_EMIT BusyChanged(true);
}

void UndoLastRun::Ask(const UndoResult& preview)
{
    // The window can be closed while a message is open, taking this object with it, so alive is
    // tested after each Tell before a member is touched.
    const QPointer<UndoLastRun> alive(this);
    // Nothing to ask: the text is the reason for the refusal, or a general sentence, followed by
    // the first file that cannot go back.
    if (!preview.refused.empty() || preview.putBack == 0) {
        QString text = preview.refused.empty()
            ? QStringLiteral("Nothing the last run changed can be put back.")
            : FromUtf8(preview.refused);
        for (const UndoFile& file : preview.files)
            if (!file.putBack) {
                text += QStringLiteral("\n") + FromUtf8(file.path + ": " + file.reason);
                break; // the History window lists them all
            }
        window_->Tell(text, MsgIcon::Exclamation);
        if (alive)
            Q_EMIT Finished();
        return;
    }
    if (window_->Tell(UndoQuestion(QStringLiteral("Undo the last run"), preview), MsgIcon::Question,
            MsgButtons::YesNo)
        != MsgAnswer::Yes) {
        if (alive)
            Q_EMIT Finished();
        return;
    }
    if (!alive)
        return;
    BackgroundRun* run = RunInBackground<UndoResult>(
        window_, run_, RunCursor::Busy,
        [id = entry_](RunContext& context) { return Undo(History::Mine(), id, context.Hooks()); },
        [this](RunEnd<UndoResult>& end) {
            // Looks the entry up again, so that the button stays enabled only if something can
            // still be undone.
            SetLastRun(entry_);
            Q_EMIT BusyChanged(false);
            // Unlike after the preview, end.stopped is not tested: an undo stopped halfway still
            // gets its closing message, since files may already have been put back.
            if (end.error.empty()) {
                const QPointer<UndoLastRun> alive(this);
                const UndoResult& result = end.result;
                window_->Tell(UndoClosing(result),
                    result.left > 0 || !result.refused.empty() ? MsgIcon::Exclamation
                                                               : MsgIcon::Information);
                if (!alive)
                    return;
                // A refused undo gets its message but no Undone signal.
                if (result.refused.empty())
                    Q_EMIT Undone();
                // Tested once more, because a slot connected to Undone may have destroyed this
                // object.
                if (!alive)
                    return;
            }
            Q_EMIT Finished();
        });
    connect(run, &BackgroundRun::Progress, this,
        [this](const QString& path) { Q_EMIT Progress(QStringLiteral("Putting back ") + path); });
    if (stop_)
        stop_->Watch(run);
    UpdateButton();
    Q_EMIT BusyChanged(true);
}

} // namespace parvane
