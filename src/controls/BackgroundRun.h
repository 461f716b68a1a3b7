#pragma once
// The one way a tool window runs long work: an engine call on the tools' own thread pool, with a
// stop token, progress handed to the window as queued signals, the end delivered only while the
// window lives, and a step that asks the user something and waits for the answer.
//
//     auto* run = new BackgroundRun(this);                  // owned by the window
//     connect(run, &BackgroundRun::Progress, status, &QLabel::setText);
//     connect(run, &BackgroundRun::Finished, this, [this, result](bool stopped) { ... });
//     run->Start([result](RunContext& context) {
//         *result = CompareFolders(a, b, options, context.Hooks());
//     });
//
// Closing or deleting the window deletes the run, which asks the work to stop and lets it end on
// its own; nothing the work touches may belong to the window (hand it copies and shared results).

#include "common/RunHooks.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <stop_token>
#include <string_view>

class QThreadPool;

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

Q_SIGNALS:
    void Progress(const QString& text);
    // The work has returned (stopped: a stop was asked for). Only sent while the run, and with it
    // its owner, lives.
    void Finished(bool stopped);

private:
    friend class RunContext;
    void DeliverProgress();
    void DeliverFinished(bool stopped);

    std::shared_ptr<RunState> state_;
    bool running_ = false;
};

} // namespace parvane
