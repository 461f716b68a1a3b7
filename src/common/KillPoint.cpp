#include "common/KillPoint.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

namespace parvane {

namespace {

struct Armed {
    std::string name;
    long count = 1;
    std::atomic<long> reached {0};
    Armed()
    {
        const char* spec = std::getenv("PARVANE_KILL_AT");
        if (!spec)
            return;
        name = spec;
        if (const size_t colon = name.find(':'); colon != std::string::npos) {
            count = std::strtol(name.c_str() + colon + 1, nullptr, 10);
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
    if (armed.reached.fetch_add(1) + 1 >= armed.count)
        std::raise(SIGKILL);
}

} // namespace parvane
