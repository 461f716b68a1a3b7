#pragma once
// The one way a tool window runs long work: an engine call on the tools' own thread pool, with a
// stop token, progress handed to the window as queued signals, the end delivered only while the
// window lives, and a step that asks the user something and waits for the answer.
//
//     RunSlot walk_;                                        // a member of the window
//     ...
//     BackgroundRun* run = RunInBackground<CompareResult>(this, walk_, RunCursor::Busy,
//         [request](RunContext& context) { return CompareFolders(..., context.Hooks()); },
//         [this](RunEnd<CompareResult>& end) { ShowRows(std::move(end.result)); });
//     connect(run, &BackgroundRun::Progress, status, &QLabel::setText);
//
// The work returns its result; onDone gets it on the window's thread with `stopped` and, when
// the work let an exception through, its text in `error` (the user has been told already, in a
// critical message with the window's caption). The slot is busy from the call until onDone; the
// run object deletes itself after onDone. Closing or deleting the window deletes the run, which
// asks the work to stop and lets it end on its own: nothing the work touches may belong to the
// window (hand it copies and shared results). docs/threads.md says what runs where.
//
// More than one result (the engine's and what the history noted beside it): return a struct of
// them as Result, or hand the work a std::shared_ptr to a struct that onDone reads as well. The
// work writes it before it returns and onDone reads it after, in that order (the run's own lock
// hands it over), so it needs no lock of its own; it must be shared, never the window's, since an
// abandoned work may still write it after the window has gone. A window's Stop: StopButton.h.

#include "common/RunHooks.h"
#include "controls/WaitCursor.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

class QThreadPool;
class QTimer;

namespace parvane {

// The threads of the tool windows' long work. Not Qt's global pool: Qt's own painting borrows
// threads from that pool and waits for them, so work waiting there for the user could stall the
// window that has to ask (on a one-core machine the global pool has one thread).
QThreadPool& ToolWorkers();

struct RunState;

// What the work sees of its run, on the worker thread.
class RunContext {
public:
    explicit RunContext(std::shared_ptr<RunState> state);

    std::stop_token StopToken() const;
    bool StopRequested() const;

    // Hands a progress text to the window. Texts that come faster than the window shows them
    // are merged: the newest one wins, and the last one always arrives before Finished.
    void Progress(std::string_view text);

    // The hooks an engine takes: Progress and the stop token.
    RunHooks Hooks();

    // Runs ask on the user-interface thread while the window lives (a question, a message that
    // must be seen before the work goes on) and waits for it to return. False, without running
    // it, when the window is gone or a stop was asked for before it began.
    bool AskAndWait(std::function<void()> ask);

private:
    std::shared_ptr<RunState> state_;
};

class BackgroundRun : public QObject {
    Q_OBJECT
public:
    using Work = std::function<void(RunContext& context)>;

    explicit BackgroundRun(QObject* owner);
    // Asks the work to stop and wakes it if it waits for an answer; does not wait for it.
    ~BackgroundRun() override;

    // Starts the work on ToolWorkers(). Once per run object. The work catches and reports its
    // own failures; an exception it lets through ends the run, and a critical message with the
    // owner's caption says so before Finished.
    void Start(Work work);
    // Asks the work to stop at its next step; Finished follows with stopped set.
    void RequestStop();
    bool IsRunning() const { return running_; }
    // The busy pointer from now until Finished (or the run's end without it).
    void ShowBusyCursor();
    // What the exception the work let through said; empty when it returned.
    std::string Failure() const;

Q_SIGNALS:
    void Progress(const QString& text);
    // The work has returned (stopped: a stop was asked for). Only sent while the run, and with it
    // its owner, lives.
    void Finished(bool stopped);

private Q_SLOTS:
    // Takes what the work has left for the window: a progress text, a question, the end.
    void TakeHandOver();

private:
    void DeliverProgress();
    void DeliverFinished(bool stopped);

    std::shared_ptr<RunState> state_;
    QTimer* progressTimer_; // a text that came too soon after the last one waits for it
    std::chrono::steady_clock::time_point lastDelivered_ {};
    bool running_ = false;
    std::optional<WaitCursor> busyCursor_;
};

// How the window looks while the run goes on.
enum class RunCursor {
    Normal, // work the user need not wait for (a listing beside the user's typing)
    Busy, // the busy pointer until the run ends (put away while a message waits)
};

class RunSlot;
namespace detail {
template<class Result, class Work, class Done>
BackgroundRun* StartRun(
    QObject* owner, RunSlot* slot, RunCursor cursor, Work&& work, Done&& onDone);
} // namespace detail

// Where a window keeps one kind of its runs: empty, or the run in progress.
class RunSlot {
public:
    bool IsBusy() const { return run_ != nullptr; }
    explicit operator bool() const { return IsBusy(); }
    // Asks the run in progress, if any, to stop; its onDone follows with stopped set.
    void RequestStop() const;
    // Drops the run in progress, if any: it is asked to stop and its onDone never comes.
    void Abandon();

private:
    template<class Result, class Work, class Done>
    friend BackgroundRun* detail::StartRun(QObject*, RunSlot*, RunCursor, Work&&, Done&&);
    QPointer<BackgroundRun> run_;
};

// The end of a run as onDone sees it.
template<class Result> struct RunEnd {
    Result result {}; // what the work returned; as made by default when it threw
    std::string error; // what the exception the work let through said, else empty
    bool stopped = false; // a stop was asked for (the work may have returned early)
};

namespace detail {
template<class Result, class Work, class Done>
BackgroundRun* StartRun(QObject* owner, RunSlot* slot, RunCursor cursor, Work&& work, Done&& onDone)
{
    auto end = std::make_shared<RunEnd<Result>>();
    auto* run = new BackgroundRun(owner);
    if (slot)
        slot->run_ = run;
    if (cursor == RunCursor::Busy)
        run->ShowBusyCursor();
    QObject::connect(run, &BackgroundRun::Finished, owner,
        [run, end, slot, done = std::forward<Done>(onDone)](bool stopped) mutable {
            end->stopped = stopped;
            end->error = run->Failure();
            if (slot && slot->run_ == run)
                slot->run_ = nullptr;
            run->deleteLater();
            done(*end);
        });
    run->Start([end, work = std::forward<Work>(work)](
                   RunContext& context) mutable { end->result = work(context); });
    return run;
}
} // namespace detail

// Runs work(RunContext&) -> Result on ToolWorkers() and calls onDone(RunEnd<Result>&) on the
// owner's thread once it has returned, only while the owner lives. The slot (a member of the
// owner) holds the run until just before onDone. Connect Progress to the run returned before
// going back to the event loop.
template<class Result, class Work, class Done>
BackgroundRun* RunInBackground(
    QObject* owner, RunSlot& slot, RunCursor cursor, Work&& work, Done&& onDone)
{
    return detail::StartRun<Result>(
        owner, &slot, cursor, std::forward<Work>(work), std::forward<Done>(onDone));
}

// A run the window keeps no hold of (several may go on at once), with the normal pointer.
template<class Result, class Work, class Done>
BackgroundRun* RunInBackground(QObject* owner, Work&& work, Done&& onDone)
{
    return detail::StartRun<Result>(
        owner, nullptr, RunCursor::Normal, std::forward<Work>(work), std::forward<Done>(onDone));
}

} // namespace parvane
