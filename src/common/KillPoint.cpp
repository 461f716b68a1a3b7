#include "common/KillPoint.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

namespace parvane {

namespace {

struct Armed {
    std::string name;
    long count = 1;
    int signal = SIGKILL;
    std::atomic<long> reached {0};
    Armed()
    {
        const char* wanted = std::getenv("PARVANE_KILL_AT");
        if (!wanted)
            return;
        name = wanted;
        if (const size_t colon = name.find(':'); colon != std::string::npos) {
            char* end = nullptr;
            count = std::strtol(name.c_str() + colon + 1, &end, 10);
            if (*end == ':')
                signal = std::strcmp(end + 1, "INT") == 0 ? SIGINT
                    : std::strcmp(end + 1, "TERM") == 0   ? SIGTERM
                    : std::strcmp(end + 1, "HUP") == 0    ? SIGHUP
                                                          : SIGKILL;
            name.resize(colon);
        }
    }
};

std::function<void(const char*)>& Hook()
{
    static std::function<void(const char*)> hook;
    return hook;
}

std::atomic<bool> hooked {false};

} // namespace

void SetPointHook(std::function<void(const char* name)> hook)
{
    hooked.store(false, std::memory_order_release);
    Hook() = std::move(hook);
    hooked.store(static_cast<bool>(Hook()), std::memory_order_release);
}

void KillPoint(const char* name)
{
    if (hooked.load(std::memory_order_acquire))
        Hook()(name);
    static Armed armed;
    if (armed.name.empty() || armed.name != name)
        return;
    const long reached = armed.reached.fetch_add(1) + 1;
    if (armed.signal == SIGKILL && reached >= armed.count)
        std::raise(SIGKILL);
    // Another signal is sent once, to the process (as a terminal's Ctrl+C is), and the run goes
    // on, after a pause that lets the signal be taken first even on a loaded machine (so a test
    // knows the run was asked to stop at this very point).
    if (armed.signal != SIGKILL && reached == armed.count) {
        ::kill(::getpid(), armed.signal);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
}

} // namespace parvane
