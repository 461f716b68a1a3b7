#include "cli/CliStop.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <string>
#include <thread>

namespace parvane::cli {

namespace {

std::stop_source& Source()
{
    static std::stop_source source;
    return source;
}

std::atomic<bool> stoppable {false}; // a run holds the token
std::atomic<int> stopSignal {0};

sigset_t StopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&signals, signal);
    return signals;
}

// Ends the program by the signal's own default action, so its parent sees what ended it.
[[noreturn]] void EndBy(int signal)
{
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    pthread_kill(pthread_self(), signal);
    std::_Exit(128 + signal); // not reached: the default action ends the process
}

} // namespace

void TakeStopSignals()
{
    // A reader that went away makes a write fail with EPIPE instead (see OutputLost), so a run
    // is never ended in the middle of its changes by a `| head`.
    std::signal(SIGPIPE, SIG_IGN);
    const sigset_t signals = StopSignals();
    // Every thread started later inherits the mask, so only the watcher below takes them.
    if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0)
        return;
    std::thread([signals] {
        while (true) {
            int signal = 0;
            if (sigwait(&signals, &signal) != 0)
                continue;
            if (!stoppable.load() || stopSignal.load() != 0)
                EndBy(signal);
            stopSignal.store(signal);
            Source().request_stop();
        }
    }).detach();
}

std::stop_token StopToken()
{
    stoppable.store(true);
    return Source().get_token();
}

void OutputLost(int err)
{
    if (err != EPIPE)
        return;
    if (!stoppable.load()) {
        std::signal(SIGPIPE, SIG_DFL);
        ::raise(SIGPIPE);
    }
    int none = 0;
    stopSignal.compare_exchange_strong(none, SIGPIPE);
    Source().request_stop();
}

int StopSignal()
{
    return stopSignal.load();
}

int StoppedStatus(const char* command, std::ostream& err)
{
    const int signal = StopSignal();
    const char* name = sigabbrev_np(signal);
    err << "parvane-cli " << command << ": stopped "
        << (signal == SIGPIPE ? std::string("as nothing reads its output any more")
                              : std::string("by SIG") + (name ? name : "?"))
        << ": the files in hand were finished, and no other was started.\n";
    return 128 + signal;
}

} // namespace parvane::cli
