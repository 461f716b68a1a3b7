#include "shell/StopSignals.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace parvane {

namespace {

int gPipe[2] = {-1, -1}; // the handler writes the signal's number, the event loop reads it
std::atomic<int> gReceived {0};
constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

void OnSignal(int number)
{
    int expected = 0;
    if (!gReceived.compare_exchange_strong(expected, number)) {
        // The second: at once, as without this handler.
        std::signal(number, SIG_DFL);
        ::raise(number);
        return;
    }
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &byte, 1);
}

} // namespace

void CloseOnStopSignals(QWidget* frame)
{
    if (gPipe[0] < 0 && ::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // without a pipe the signals keep their usual effect
    auto* notifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, frame);
    const QPointer<QWidget> window(frame);
    QObject::connect(notifier, &QSocketNotifier::activated, frame, [window] {
        unsigned char byte = 0;
        while (::read(gPipe[0], &byte, 1) == 1) { }
        if (window)
            window->close();
    });
    struct sigaction action { };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kSignals)
        ::sigaction(number, &action, nullptr);
}

int StopSignalReceived()
{
    return gReceived.load();
}

} // namespace parvane
