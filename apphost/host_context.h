#pragma once
#include <functional>
#include <vector>

#include "apphost/host_object.h"
#include "apphost/preference_store.h"
#include "host/host_context.h"

namespace apphost {

// The substitute host's context. Each service is a maker registered under its
// identifier; a maker returns a new object (or a new reference to a shared one)
// holding one reference for the caller.
class HostContext final : public HostObject<IHostContext> {
public:
    using Maker = std::function<IUnknownBase*()>;

    // A context with every standard service of the substitute host.
    HostContext();

    tresult CreateInstance(const InterfaceId& id, void** object) override;

    // Adds or replaces the maker for `id`; a null maker makes the service absent.
    void Provide(const InterfaceId& id, Maker maker);

    // The one preference store of this context, which both store identifiers make.
    PreferenceStore& Preferences() { return *preferences_.get(); }

private:
    struct Service {
        InterfaceId id;
        Maker maker;
    };
    std::vector<Service> services_;
    RefPtr<PreferenceStore> preferences_;
};

}  // namespace apphost
