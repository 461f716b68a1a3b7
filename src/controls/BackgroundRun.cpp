#include "controls/BackgroundRun.h"

#include "common/Messages.h"
#include "common/Utf8.h"

#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace parvane {

namespace {

// A progress text is handed over at most this often; in between only the newest is kept.
constexpr auto kProgressInterval = std::chrono::milliseconds(15);

// One question of the work, shared so that neither side's stack outlives the other.
struct Question {
    std::function<void()> ask;
    bool answered = false;
};

} // namespace

QThreadPool& ToolWorkers()
{
    static QThreadPool pool;
    static const bool sized = [] {
        // Several windows may run at once; none should wait for another's thread.
        pool.setMaxThreadCount(std::max(8, QThread::idealThreadCount()));
        return true;
    }();
    (void)sized;
    return pool;
}

// Shared by the run object (user-interface thread) and the work (worker thread).
struct RunState {
    std::mutex mutex;
    std::condition_variable wake; // the work waits here for an answer
    BackgroundRun* run = nullptr; // null once the run object is gone (guarded by mutex)
    std::stop_source stop;

    std::string latest; // the newest progress text (guarded by mutex)
    std::string failure; // what ended the work unexpectedly (guarded by mutex)
    bool latestUnsent = false;
    bool deliveryQueued = false; // a delivery is on its way to the user-interface thread
    std::chrono::steady_clock::time_point lastDelivered {};

    // Queues fn on the run object's thread; nothing when the run object is gone. Callers hold
    // mutex, which keeps the object alive until the event is posted.
    template<class Fn> void PostLocked(Fn fn)
    {
        if (run)
            QMetaObject::invokeMethod(run, std::move(fn), Qt::QueuedConnection);
    }
};

RunContext::RunContext(std::shared_ptr<RunState> state)
    : state_(std::move(state))
{ }

std::stop_token RunContext::StopToken() const
{
    return state_->stop.get_token();
}

bool RunContext::StopRequested() const
{
    return state_->stop.stop_requested();
}

void RunContext::Progress(std::string_view text)
{
    RunState& state = *state_;
    std::lock_guard lock(state.mutex);
    state.latest.assign(text);
    state.latestUnsent = true;
    if (state.deliveryQueued)
        return;
    state.deliveryQueued = true;
    BackgroundRun* run = state.run;
    const auto now = std::chrono::steady_clock::now();
    const auto due = state.lastDelivered + kProgressInterval;
    if (now >= due) {
        state.PostLocked([run] { run->DeliverProgress(); });
        return;
    }
    // Too soon after the last one: handed over when the interval is up, newest text then.
    const int waitMs
        = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(due - now).count());
    state.PostLocked(
        [run, waitMs] { QTimer::singleShot(waitMs, run, [run] { run->DeliverProgress(); }); });
}

RunHooks RunContext::Hooks()
{
    RunHooks hooks;
    hooks.progress = [this](std::string_view text) { Progress(text); };
    hooks.stop = StopToken();
    return hooks;
}

bool RunContext::AskAndWait(std::function<void()> ask)
{
    RunState& state = *state_;
    auto question = std::make_shared<Question>();
    question->ask = std::move(ask);
    std::unique_lock lock(state.mutex);
    if (!state.run || state.stop.stop_requested())
        return false;
    BackgroundRun* run = state.run;
    state.PostLocked([run, shared = state_, question] {
        run->DeliverProgress(); // the window is up to date when it asks
        question->ask();
        {
            std::lock_guard answered(shared->mutex);
            question->answered = true;
        }
        shared->wake.notify_all();
    });
    state.wake.wait(lock, [&] { return question->answered || !state.run; });
    return question->answered;
}

BackgroundRun::BackgroundRun(QObject* owner)
    : QObject(owner)
    , state_(std::make_shared<RunState>())
{
    state_->run = this;
}

BackgroundRun::~BackgroundRun()
{
    {
        std::lock_guard lock(state_->mutex);
        state_->run = nullptr;
    }
    state_->stop.request_stop();
    state_->wake.notify_all();
}

void BackgroundRun::Start(Work work)
{
    if (running_)
        return;
    running_ = true;
    std::shared_ptr<RunState> state = state_;
    ToolWorkers().start([state, work = std::move(work)] {
        RunContext context(state);
        // The work reports its own failures; one it let through must not end the program: the
        // run ends and the window says what happened.
        try {
            work(context);
        } catch (const std::exception& error) {
            std::lock_guard lock(state->mutex);
            state->failure = error.what();
        } catch (...) {
            std::lock_guard lock(state->mutex);
            state->failure = "an unknown error";
        }
        const bool stopped = state->stop.stop_requested();
        std::lock_guard lock(state->mutex);
        BackgroundRun* run = state->run;
        state->PostLocked([run, stopped] { run->DeliverFinished(stopped); });
    });
}

void BackgroundRun::RequestStop()
{
    state_->stop.request_stop();
}

void BackgroundRun::DeliverProgress()
{
    QString text;
    {
        std::lock_guard lock(state_->mutex);
        state_->deliveryQueued = false;
        state_->lastDelivered = std::chrono::steady_clock::now();
        if (!state_->latestUnsent)
            return;
        state_->latestUnsent = false;
        text = FromUtf8(state_->latest);
    }
    Q_EMIT Progress(text);
}

void BackgroundRun::ShowBusyCursor()
{
    if (!busyCursor_)
        busyCursor_.emplace();
}

std::string BackgroundRun::Failure() const
{
    std::lock_guard lock(state_->mutex);
    return state_->failure;
}

void BackgroundRun::DeliverFinished(bool stopped)
{
    // The window may be closed, and this run deleted with it, while a progress slot or the
    // message below waits for the user.
    const QPointer<BackgroundRun> alive(this);
    DeliverProgress(); // the last text comes before the end
    if (!alive)
        return;
    busyCursor_.reset();
    if (const std::string failure = Failure(); !failure.empty()) {
        auto* window = qobject_cast<QWidget*>(parent());
        ShowMessage(parent(), window ? window->windowTitle() : QString(),
            QStringLiteral("The work stopped on an unexpected error: %1").arg(FromUtf8(failure)),
            MsgIcon::Critical);
        if (!alive)
            return;
    }
    running_ = false;
    Q_EMIT Finished(stopped);
}

void RunSlot::RequestStop() const
{
    if (run_)
        run_->RequestStop();
}

void RunSlot::Abandon()
{
    delete run_.data();
    run_ = nullptr;
}

} // namespace parvane
