// The background helper: progress reaches the window in order and the last text before the end;
// a stop ends the work at its next step; an owner gone before the end gets nothing and the work
// is not waited for; a question asked from the work is answered on the user-interface thread.

#include "ScriptedMessages.h"
#include "WindowTestMain.h"

#include "controls/BackgroundRun.h"
#include "controls/StopButton.h"

#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

using namespace parvane;

namespace {

// Runs act while the next message is up, as a user could close the window meanwhile.
class ActingMessages : public test::ScriptedMessages {
public:
    // The request is recorded and answered by the base class first, so a test still finds it in
    // asked even when act destroys the window that raised it.
    MsgAnswer Show(const MessageRequest& request) override
    {
        const MsgAnswer answer = ScriptedMessages::Show(request);
        // The member is emptied before the call, so act runs for one message only, and a message
        // raised from within act cannot start it again.
        if (auto act = std::exchange(whileShown, nullptr))
            act();
        return answer;
    }
    // Runs once and is then empty; while it is empty, Show gives just the scripted answer.
    std::function<void()> whileShown;
};

} // namespace

// Values the work writes while the test may read them are atomics held by shared_ptr, so they also
// outlive a test function that returns early. Plain locals are touched on the test's thread, or
// read only once the work has ended.
class BackgroundRunTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void progressThenTheEndOnTheOwnersThread()
    {
        QObject owner;
        auto* run = new BackgroundRun(&owner);
        QStringList shown;
        QThread* progressThread = nullptr;
        // With owner as the context object, a signal raised on another thread is queued to the
        // owner's thread, so the lambda can write to locals without a lock.
        connect(run, &BackgroundRun::Progress, &owner, [&](const QString& text) {
            shown << text;
            progressThread = QThread::currentThread();
        });
        QSignalSpy finished(run, &BackgroundRun::Finished);
        QThread* workThread = nullptr;
        run->Start([&workThread](RunContext& context) {
            workThread = QThread::currentThread();
            // The steps follow each other without a pause, far faster than a window needs its
            // texts, which gives the merging checked below something to merge.
            for (int i = 1; i <= 1000; ++i)
                context.Hooks().Report("step " + std::to_string(i));
        });
        QVERIFY(run->IsRunning());
        // The wait runs the event loop, through which the texts and the end reach this thread.
        QVERIFY(finished.wait(5000));
        // The signal's first argument tells whether the run was stopped: false here, true after
        // RequestStop in the next test.
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QVERIFY(!run->IsRunning());
        QVERIFY(workThread != QThread::currentThread());
        QCOMPARE(progressThread, QThread::currentThread());
        // Fast texts are merged, never reordered, and the last one always arrives.
        QVERIFY(!shown.isEmpty() && shown.size() < 1000);
        QCOMPARE(shown.last(), QStringLiteral("step 1000"));
        int previous = 0;
        for (const QString& text : shown) {
            // Skips the five characters of "step ", so "step 42" gives 42. As each number must
            // exceed the one before, starting from 0, a repeated text fails as well as a reordered
            // one.
            const int step = text.mid(5).toInt();
            QVERIFY(step > previous);
            previous = step;
        }
    }

    void aStopEndsTheWorkAtItsNextStep()
    {
        QObject owner;
        auto* run = new BackgroundRun(&owner);
        QSignalSpy finished(run, &BackgroundRun::Finished);
        auto steps = std::make_shared<std::atomic<int>>(0);
        run->Start([steps](RunContext& context) {
            // The bound keeps the loop finite if a stop never comes. At 100 microseconds or more a
            // step, it takes at least 1000 seconds to reach, so a run that ignores the stop fails
            // the five-second wait first.
            while (!context.StopRequested() && *steps < 10'000'000) {
                ++*steps;
                QThread::usleep(100);
            }
        });
        // Waits for a first step, so that the stop meets work already under way and not work still
        // to begin.
        QTRY_VERIFY(*steps > 0);
        run->RequestStop();
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(*steps < 10'000'000);
    }

    void anOwnerGoneBeforeTheEndGetsNothing()
    {
        auto owner = std::make_unique<QObject>();
        auto* run = new BackgroundRun(owner.get());
        bool delivered = false;
        connect(run, &BackgroundRun::Finished, owner.get(), [&delivered] { delivered = true; });
        connect(run, &BackgroundRun::Progress, owner.get(), [&delivered] { delivered = true; });
        auto release = std::make_shared<std::atomic<bool>>(false);
        auto sawStop = std::make_shared<std::atomic<bool>>(false);
        run->Start([release, sawStop](RunContext& context) {
            // The work is held here until release is set, which happens only after owner.reset()
            // has returned. If deleting the run waited for the work, the two would wait for each
            // other and the test would hang.
            while (!*release)
                QThread::msleep(1);
            *sawStop = context.StopRequested();
            // Reported when the run is already deleted: the context must still be usable by the
            // work, and the text must go nowhere.
            context.Progress("late");
        });
        owner.reset(); // deletes the run: the work is asked to stop, not waited for
        *release = true;
        // First the work ends, which settles sawStop, then the events it may have posted are
        // processed. The other way round, a late delivery could go unnoticed.
        ToolWorkers().waitForDone();
        QCoreApplication::processEvents();
        QVERIFY(*sawStop);
        QVERIFY(!delivered);
    }

    void aQuestionIsAnsweredOnTheUserInterfaceThreadBeforeTheWorkGoesOn()
    {
        QObject owner;
        auto* run = new BackgroundRun(&owner);
        QStringList order;
        connect(run, &BackgroundRun::Progress, &owner, [&](const QString& text) { order << text; });
        QSignalSpy finished(run, &BackgroundRun::Finished);
        auto answered = std::make_shared<std::atomic<bool>>(false);
        auto askedOn = std::make_shared<QThread*>(nullptr);
        auto goneOn = std::make_shared<bool>(false);
        run->Start([&order, answered, askedOn, goneOn](RunContext& context) {
            context.Progress("before the question");
            // AskAndWait blocks the work until the function has run on the owner's thread, and
            // returns true if it did. Both order entries are thus written on the test's thread.
            const bool asked = context.AskAndWait([&order, askedOn] {
                *askedOn = QThread::currentThread();
                order << QStringLiteral("asked");
            });
            *answered = asked;
            *goneOn = true;
        });
        QVERIFY(finished.wait(5000));
        QVERIFY(*answered);
        QCOMPARE(*askedOn, QThread::currentThread());
        // The window is brought up to date before it asks.
        QCOMPARE(order, (QStringList {"before the question", "asked"}));
    }

    void anExceptionTheWorkLetsThroughIsToldNotFatal()
    {
        test::ScopedScriptedMessages messages;
        // A widget and not a plain QObject, because the message takes its title from the owner's
        // window title.
        QWidget owner;
        owner.setWindowTitle(QStringLiteral("Tool"));
        auto* run = new BackgroundRun(&owner);
        QSignalSpy finished(run, &BackgroundRun::Finished);
        run->Start([](RunContext&) { throw std::runtime_error("disk on fire"); });
        QVERIFY(finished.wait(5000));
        QCOMPARE(messages->asked.size(), size_t(1));
        QCOMPARE(messages->asked[0].title, QStringLiteral("Tool"));
        QCOMPARE(messages->asked[0].text,
            QStringLiteral("The work stopped on an unexpected error: disk on fire"));
        QCOMPARE(messages->asked[0].icon, MsgIcon::Critical);
    }

    void aQuestionAfterTheOwnerIsGoneIsNotAsked()
    {
        auto owner = std::make_unique<QObject>();
        auto* run = new BackgroundRun(owner.get());
        auto release = std::make_shared<std::atomic<bool>>(false);
        // Starts at -1, so work that never got as far as the question is told apart from a
        // question refused (0) or asked (1).
        auto result = std::make_shared<std::atomic<int>>(-1);
        bool asked = false;
        run->Start([release, result, &asked](RunContext& context) {
            while (!*release)
                QThread::msleep(1);
            *result = context.AskAndWait([&asked] { asked = true; }) ? 1 : 0;
        });
        owner.reset();
        *release = true;
        // This blocks the test's thread without processing events, so an AskAndWait that still
        // waited for an answer would never return.
        ToolWorkers().waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(result->load(), 0);
        QVERIFY(!asked);
    }

    // The window closed while the message about a failed work is up: the run, deleted with it,
    // is not touched afterwards and nothing is delivered.
    void aWindowClosedDuringTheFailureMessageGetsNothingMore()
    {
        test::ScopedFake<ActingMessages, Messages> messages(SetMessages);
        // Deleted by whileShown, not by the test; alive turns null when that happens.
        auto* owner = new QWidget;
        QPointer<QWidget> alive(owner);
        // Outlives the window, so deleting the window does not by itself cut the connection to
        // this receiver.
        QObject observer;
        bool finished = false;
        RunSlot slot;
        bool done = false;
        // The work only throws, so its return type is spelled out; it would otherwise be deduced
        // as void and not fit a run of int.
        BackgroundRun* run = RunInBackground<int>(
            owner, slot, RunCursor::Busy,
            [](RunContext&) -> int { throw std::runtime_error("disk on fire"); },
            [&done](RunEnd<int>&) { done = true; });
        connect(run, &BackgroundRun::Finished, &observer, [&finished] { finished = true; });
        // The deletion happens inside Show, while the code that raised the message is still
        // waiting for its answer. After that answer it may not use the run or the window.
        messages->whileShown = [owner] { delete owner; };
        QTRY_VERIFY(alive.isNull());
        ToolWorkers().waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(messages->asked.size(), size_t(1));
        QVERIFY(!finished);
        QVERIFY(!done);
        // The end is never handed over, yet the slot and the busy cursor must be released all the
        // same.
        QVERIFY(!slot.IsBusy());
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // The typed call: the result reaches onDone on the owner's thread with the slot already
    // free; a stop and an error come with it; an abandoned run never calls back.
    void theTypedCallHandsOverTheResultTheStopAndTheError()
    {
        test::ScopedScriptedMessages messages;
        QWidget owner;
        RunSlot slot;
        std::optional<RunEnd<std::string>> got;
        bool slotFreeInDone = false;
        RunInBackground<std::string>(
            &owner, slot, RunCursor::Busy, [](RunContext&) { return std::string("rows"); },
            [&](RunEnd<std::string>& end) {
                // Read inside the callback, since a window may want to start its next run in the
                // same slot from there.
                slotFreeInDone = !slot.IsBusy();
                got = std::move(end);
            });
        QVERIFY(slot.IsBusy());
        QVERIFY(QGuiApplication::overrideCursor());
        QTRY_VERIFY(got.has_value());
        QCOMPARE(got->result, std::string("rows"));
        QVERIFY(!got->stopped && got->error.empty() && slotFreeInDone);
        QVERIFY(!QGuiApplication::overrideCursor());

        got.reset();
        RunInBackground<int>(
            &owner, slot, RunCursor::Normal,
            [](RunContext& context) {
                while (!context.StopRequested())
                    QThread::msleep(1);
                return 7;
            },
            [&](RunEnd<int>& end) {
                // got holds a string result while this run gives an int, so the fields are copied
                // one by one and 7 becomes "7".
                got.emplace();
                got->stopped = end.stopped;
                got->result = std::to_string(end.result);
            });
        slot.RequestStop();
        QTRY_VERIFY(got.has_value());
        // A stop does not discard the result: what the work returned after noticing it arrives
        // together with the flag.
        QVERIFY(got->stopped);
        QCOMPARE(got->result, std::string("7"));

        got.reset();
        // The form without slot and cursor, for a run that nothing else needs to stop or watch.
        RunInBackground<int>(
            &owner, [](RunContext&) -> int { throw std::runtime_error("out of memory"); },
            [&](RunEnd<int>& end) {
                got.emplace();
                got->error = end.error;
            });
        QTRY_VERIFY(got.has_value());
        QCOMPARE(got->error, std::string("out of memory"));
        QCOMPARE(messages->asked.size(), size_t(1)); // told once, by the run

        bool called = false;
        auto release = std::make_shared<std::atomic<bool>>(false);
        RunInBackground<int>(
            &owner, slot, RunCursor::Busy,
            [release](RunContext&) {
                while (!*release)
                    QThread::msleep(1);
                return 1;
            },
            [&called](RunEnd<int>&) { called = true; });
        // The work is still held by release at this point, so the slot and the cursor are freed by
        // Abandon itself and not by the work's end.
        slot.Abandon();
        QVERIFY(!slot.IsBusy());
        QVERIFY(!QGuiApplication::overrideCursor());
        *release = true;
        ToolWorkers().waitForDone();
        QCoreApplication::processEvents();
        QVERIFY(!called);
    }

    // The window's Stop: enabled while a run it watches goes on, a press stops every one of
    // them, and a run dropped without an end is forgotten too.
    void aStopButtonStopsItsRunsAndIsEnabledOnlyWhileOneGoesOn()
    {
        QWidget owner;
        auto* button = new QPushButton(QStringLiteral("&Stop"), &owner);
        auto* stop = new StopButton(button);
        QVERIFY(!button->isEnabled());
        const auto untilStopped = [](RunContext& context) {
            while (!context.StopRequested())
                QThread::msleep(1);
            return 0;
        };
        RunSlot first;
        RunSlot second;
        int stopped = 0;
        // Counts only the ends marked as stopped, so reaching 2 shows that one press reached both
        // runs.
        const auto done = [&stopped](RunEnd<int>& end) { stopped += end.stopped ? 1 : 0; };
        stop->Watch(RunInBackground<int>(&owner, first, RunCursor::Normal, untilStopped, done));
        stop->Watch(RunInBackground<int>(&owner, second, RunCursor::Normal, untilStopped, done));
        QVERIFY(button->isEnabled() && stop->Watching());
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(stopped, 2);
        QVERIFY(!button->isEnabled() && !stop->Watching());

        auto release = std::make_shared<std::atomic<bool>>(false);
        // This work does not look at the stop request and stays until released, so the button can
        // only be disabled below because the run was dropped.
        stop->Watch(RunInBackground<int>(
            &owner, first, RunCursor::Normal,
            [release](RunContext&) {
                while (!*release)
                    QThread::msleep(1);
                return 0;
            },
            done));
        QVERIFY(button->isEnabled());
        first.Abandon();
        QVERIFY(!button->isEnabled());
        *release = true;
        ToolWorkers().waitForDone();
        QCoreApplication::processEvents();
        // A late end of the abandoned run, marked as stopped, would make this 3.
        QCOMPARE(stopped, 2);
    }
};

// The class is declared in a .cpp file, so the moc output for its Q_OBJECT is included after it,
// where the class is complete.
PARVANE_WINDOW_TEST_MAIN(BackgroundRunTest)
#include "BackgroundRunTest.moc"
