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

// The pool hands a task to its thread under Qt's own locking, which the ThreadSanitizer build
// cannot see; a task made on this thread and read on the worker passes this lock as well, so
// the hand-over is visible to it too.
std::mutex handOver;

void PassHandOver()
{
    const std::lock_guard lock(handOver);
}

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

// Shared by the run object (user-interface thread) and the work (worker thread). Everything the
// work hands over (a progress text, a question, its end) is left here under the mutex, and the run
// object is only woken to come and take it: what it reads, it reads under the same lock. (A call
// posted with its data would hand the data over through Qt's event queue alone, whose locking the
// thread sanitizer cannot see.)
struct RunState {
    // One question of the work, shared so that neither side's stack outlives the other.
    struct Question {
        std::function<void()> ask;
        bool answered = false;
    };

    std::mutex mutex;
    std::condition_variable wake; // the work waits here for an answer
    BackgroundRun* run = nullptr; // null once the run object is gone
    std::stop_source stop;

    std::string latest; // the newest progress text
    bool latestUnsent = false;
    bool progressWaiting = false; // the run object has been told of a text and not shown it yet
    std::shared_ptr<Question> question; // a question waiting to be asked
    bool ended = false; // the work has returned
    bool endedStopped = false;
    std::string failure; // what ended the work unexpectedly
    bool wakeQueued = false; // the run object has been woken and has not come yet

    // Wakes the run object to take what waits for it; nothing when it is gone. Callers hold
    // mutex, which keeps the object alive until the call is queued.
    void WakeLocked()
    {
        if (!run || wakeQueued)
            return;
        wakeQueued = true;
        QMetaObject::invokeMethod(run, "TakeHandOver", Qt::QueuedConnection);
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
    if (state.progressWaiting)
        return; // merged: the newest text is the one shown
    state.progressWaiting = true;
    state.WakeLocked();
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
    auto question = std::make_shared<RunState::Question>();
    question->ask = std::move(ask);
    std::unique_lock lock(state.mutex);
    if (!state.run || state.stop.stop_requested())
        return false;
    state.question = question;
    state.WakeLocked();
    state.wake.wait(lock, [&] { return question->answered || !state.run; });
    return question->answered;
}

BackgroundRun::BackgroundRun(QObject* owner)
    : QObject(owner)
    , state_(std::make_shared<RunState>())
    , progressTimer_(new QTimer(this))
{
    state_->run = this;
    progressTimer_->setSingleShot(true);
    connect(progressTimer_, &QTimer::timeout, this, &BackgroundRun::DeliverProgress);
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
    std::function<void()> task = [state = state_, work = std::move(work)] {
        PassHandOver();
        RunContext context(state);
        // The work reports its own failures; one it let through must not end the program: the
        // run ends and the window says what happened.
        std::string failure;
        try {
            work(context);
        } catch (const std::exception& error) {
            failure = error.what();
        } catch (...) {
            failure = "an unknown error";
        }
        std::lock_guard lock(state->mutex);
        state->failure = std::move(failure);
        state->endedStopped = state->stop.stop_requested();
        state->ended = true;
        state->WakeLocked();
    };
    PassHandOver();
    ToolWorkers().start(std::move(task));
}

void BackgroundRun::RequestStop()
{
    state_->stop.request_stop();
}

void BackgroundRun::TakeHandOver()
{
    const std::shared_ptr<RunState> state = state_; // kept should this object go meanwhile
    std::shared_ptr<RunState::Question> question;
    bool ended = false;
    bool stopped = false;
    bool progress = false;
    {
        std::lock_guard lock(state->mutex);
        state->wakeQueued = false;
        question = std::exchange(state->question, nullptr);
        ended = std::exchange(state->ended, false);
        stopped = state->endedStopped;
        progress = state->progressWaiting;
    }
    if (ended) {
        DeliverFinished(stopped);
        return;
    }
    if (question) {
        const QPointer<BackgroundRun> alive(this);
        DeliverProgress(); // the window is up to date when it asks
        if (!alive)
            return; // the work has been woken by the run's end and asks nothing
        question->ask();
        {
            std::lock_guard lock(state->mutex);
            question->answered = true;
        }
        state->wake.notify_all();
        return;
    }
    if (!progress || progressTimer_->isActive())
        return;
    // A text is handed over at most once an interval; one that comes sooner waits for the rest
    // of it, and the newest text then is shown.
    const auto due = lastDelivered_ + kProgressInterval;
    const auto now = std::chrono::steady_clock::now();
    if (now >= due) {
        DeliverProgress();
        return;
    }
    progressTimer_->start(std::chrono::ceil<std::chrono::milliseconds>(due - now));
}

void BackgroundRun::DeliverProgress()
{
    progressTimer_->stop();
    lastDelivered_ = std::chrono::steady_clock::now();
    QString text;
    {
        std::lock_guard lock(state_->mutex);
        state_->progressWaiting = false;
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
