#pragma once
// What the tool windows that write (the comparison's repair, find and replace, the renamer) take
// from the history. In the work of a run, on the worker thread:
//
//     HistoryRun history;
//     if (!GoOnDespite(context, window, history.Room(paths, threads)))
//         return declined;                        // "This run cannot be undone in full: ..."
//     history.Begin({"replace", folder, {folder}, options, 0});
//     result = Engine(...);                       // every write recorded
//     notes->Take(history, stopped);              // for the closing message and Undo last run
//
// (notes: a shared HistoryNotes the window reads once the run has ended), and on the window an
// UndoLastRun over its "Undo last run" button.

#include "controls/BackgroundRun.h"
#include "controls/StopButton.h"
#include "history/History.h"
#include "history/HistoryUndo.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <string>
#include <vector>

class QPushButton;
class QWidget;

namespace parvane {

class HistoryRun;
class ToolWindow;

// What a window's run leaves for the window from the history: the notes for its closing
// message, and its entry (0: none).
struct HistoryNotes {
    std::vector<std::string> told;
    int64_t entry = 0;
    bool declined = false; // the user did not go on without some originals: nothing changed
    // Ends the run's entry (on the thread that began it) and keeps what it says.
    void Take(HistoryRun& history, bool stopped);
};

// At the program's start: the runs a kill interrupted are finished or rolled back, and the user
// is told what was done; a history that cannot be used is told once.
void RecoverAtStart(QWidget* parent);

// True when every original can be kept, or the user, asked in the window, goes on without some.
bool GoOnDespite(
    RunContext& context, const QPointer<ToolWindow>& window, const RoomShortfall& shortfall);

// The closing text of a run with the history's notes after it, a line each.
QString WithNotes(const QString& closing, const std::vector<std::string>& notes);

// "Undo this run? It puts back 3 files. 1 file will be left as it is (the list says why).":
// the question before an undo, from what the preview found.
QString UndoQuestion(const QString& undoWhat, const UndoResult& preview);
// The closing message of an undo, with its notices.
QString UndoClosing(const UndoResult& result);

// "Undo last run" of a tool window: its button (and Ctrl+Z while the focus is not in a text
// field, where Ctrl+Z stays the field's own undo) undoes the window's last run, after a look at
// its files and a question; in the background with the window's busy pointer, its progress
// told, stopped with Stop().
class UndoLastRun : public QObject {
    Q_OBJECT
public:
    UndoLastRun(ToolWindow* window, QPushButton* button);

    // The window's last run that wrote (0: none yet); the button is enabled while something of
    // it can be put back.
    void SetLastRun(int64_t entry);
    int64_t LastRun() const { return entry_; }
    bool IsBusy() const { return run_.IsBusy(); }
    // Asks the undo in progress to stop after the file in hand.
    void Stop() const { run_.RequestStop(); }
    // The window's Stop stops the undo too (its look at the files and its putting back).
    void StopWith(StopButton* stop) { stop_ = stop; }
    // Lets the button be pressed or not while the window's own runs go on.
    void SetWindowBusy(bool busy);

Q_SIGNALS:
    void BusyChanged(bool busy);
    void Progress(const QString& text);
    // An undo has put back what it could, and its closing message has been seen (the window may
    // show its folders afresh).
    void Undone();
    // The undo has ended and its closing message has been seen (or it was not wanted).
    void Finished();

private:
    void Start();
    void Ask(const UndoResult& preview);
    void UpdateButton();

    ToolWindow* window_;
    QPushButton* button_;
    RunSlot run_;
    QPointer<StopButton> stop_;
    int64_t entry_ = 0;
    bool undoable_ = false;
    bool windowBusy_ = false;
};

} // namespace parvane
