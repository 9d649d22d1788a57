#pragma once
#include "base/ref_ptr.h"
#include "base/unknown.h"

// The host's context: maker of every host object the module uses. Objects it
// creates carry one reference, which the caller releases.
class IHostContext : public IUnknownBase {
public:
    // `id` names a service interface or a parameter kind; non-zero or null means absent.
    virtual tresult CreateInstance(const InterfaceId& id, void** object) = 0;  // slot 3

protected:
    ~IHostContext() = default;
};

// Asks the context for an object; null when there is no context or the service is absent.
template <class T>
RefPtr<T> CreateHostObject(IHostContext* context, const InterfaceId& id) {
    if (!context) return {};
    void* object = nullptr;
    if (context->CreateInstance(id, &object) != kResultOk || !object) return {};
    return RefPtr<T>::Adopt(static_cast<T*>(object));
}
