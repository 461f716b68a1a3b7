#pragma once
// The one way a service of the program is held: a slot holding the real implementation from the
// start, which tests (or start-up) replace for a while and put back. Get may be called from any
// thread; Set only while no other thread uses the service.
//
//     ServiceSlot<Messages>& slot = ...;  // one per service, behind its accessor
//     Messages& service = slot.Get();
//     std::unique_ptr<Messages> previous = slot.Set(std::move(scripted));

#include <functional>
#include <memory>
#include <utility>

namespace parvane {

template<class Service> class ServiceSlot {
public:
    explicit ServiceSlot(std::function<std::unique_ptr<Service>()> makeDefault)
        : makeDefault_(std::move(makeDefault))
        , service_(makeDefault_())
    { }

    Service& Get() { return *service_; }

    // Installs a service (the default one for null) and returns the one it replaces.
    std::unique_ptr<Service> Set(std::unique_ptr<Service> service)
    {
        if (!service)
            service = makeDefault_();
        std::swap(service, service_);
        return service;
    }

private:
    std::function<std::unique_ptr<Service>()> makeDefault_;
    std::unique_ptr<Service> service_;
};

// Puts a service in a slot for the lifetime of this object, then the previous one back:
//
//     ScopedService<Messages> scripted(SetMessages, std::make_unique<ScriptedMessages>());
template<class Service> class ScopedService {
public:
    using Setter = std::unique_ptr<Service> (*)(std::unique_ptr<Service>);

    ScopedService(Setter set, std::unique_ptr<Service> service)
        : set_(set)
        , installed_(service.get())
        , previous_(set(std::move(service)))
    { }
    ~ScopedService() { set_(std::move(previous_)); }
    ScopedService(const ScopedService&) = delete;
    ScopedService& operator=(const ScopedService&) = delete;

    Service* get() const { return installed_; }

private:
    Setter set_;
    Service* installed_;
    std::unique_ptr<Service> previous_;
};

} // namespace parvane
