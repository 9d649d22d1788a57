#include "apphost/host_context.h"

#include "apphost/host_text.h"

namespace apphost {

HostContext::HostContext() : HostObject(kIHostContextId) {
    Provide(kIHostTextId, [] { return static_cast<IUnknownBase*>(new HostText()); });
}

tresult HostContext::CreateInstance(const InterfaceId& id, void** object) {
    if (!object) return kInvalidArgument;
    *object = nullptr;
    for (const Service& service : services_) {
        if (!(service.id == id)) continue;
        if (!service.maker) break;
        IUnknownBase* made = service.maker();
        if (!made) break;
        // Hand out the interface that was asked for, in the object's own layout.
        const tresult answer = made->QueryInterface(id, object);
        made->Release();
        return answer == kResultOk ? kResultOk : kNoInterface;
    }
    return kNoInterface;
}

void HostContext::Provide(const InterfaceId& id, Maker maker) {
    for (Service& service : services_) {
        if (service.id == id) {
            service.maker = std::move(maker);
            return;
        }
    }
    services_.push_back({id, std::move(maker)});
}

}  // namespace apphost
