#include "apphost/host_context.h"

#include <new>

#include "apphost/host_parameter.h"
#include "apphost/host_text.h"
#include "apphost/media_date.h"
#include "apphost/ui_service.h"

namespace apphost {

HostContext::HostContext()
    : HostObject(kIHostContextId), preferences_(RefPtr<PreferenceStore>::Adopt(new PreferenceStore())) {
    Provide(kIHostTextId, [] { return static_cast<IHostText*>(new (std::nothrow) HostText()); });
    for (const InterfaceId& id : {kIPreferenceTextStoreId, kIPreferenceStoreId})
        Provide(id, [store = preferences_] {
            store->AddRef();
            return static_cast<IPreferenceTextStore*>(store.get());
        });
    Provide(kIMediaDateId, [] { return static_cast<IMediaDate*>(new (std::nothrow) MediaDate()); });
    for (ParameterKind kind :
         {ParameterKind::kToggle, ParameterKind::kInteger, ParameterKind::kText, ParameterKind::kList}) {
        Provide(HostParameter::ClassId(kind),
                [kind] { return static_cast<IParameter*>(new (std::nothrow) HostParameter(kind)); });
    }
    // One UI service per context: skins and the dialog driver are shared.
    Provide(kIUIServiceId, [ui = RefPtr<UIService>::Adopt(new UIService())] {
        ui->AddRef();
        return static_cast<IUIService*>(ui.get());
    });
}

tresult HostContext::CreateInstance(const InterfaceId& id, void** object) {
    if (!object) return kInvalidArgument;
    *object = nullptr;
    for (const Service& service : services_) {
        if (!(service.id == id)) continue;
        // Calling an empty std::function would throw, so a service set to null ends the search as
        // absent.
        if (!service.maker) break;
        IUnknownBase* made = service.maker();
        if (!made) break;
        // Hand out the interface that was asked for, in the object's own layout.
        const tresult answer = made->QueryInterface(id, object);
        // The query took its own reference for the caller, so the maker's is dropped. If the query
        // failed, this destroys a freshly made object.
        made->Release();
        return answer == kResultOk ? kResultOk : kNoInterface;
    }
    return kNoInterface;
}

void HostContext::Provide(const InterfaceId& id, Maker maker) {
    for (Service& service : services_) {
        if (service.id == id) {
            // Replacing in place keeps one entry per identifier; the old maker goes, along with
            // any reference it captured.
            service.maker = std::move(maker);
            return;
        }
    }
    services_.push_back({id, std::move(maker)});
}

}  // namespace apphost
