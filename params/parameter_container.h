#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/ref_ptr.h"
#include "host/host_context.h"
#include "host/parameter.h"
#include "host/preference_store.h"

// The named host parameters of one dialog. It makes each parameter through the
// host context, connects it to the owner's controller with a tag, keeps it
// until the container goes, and stores and loads the values in the host's
// preference store under a section the owner names.
//
// Every Add returns the new parameter, borrowed from the container, or null
// when there is no host context or the host cannot make the kind; the name then
// stays unknown. Names are not checked for uniqueness: lookups find the first.
class ParameterContainer {
public:
    // `context` gets a reference of its own; `listener` is borrowed (its owner
    // outlives the container). Either may be null.
    ParameterContainer(IHostContext* context, IParameterController* listener);
    virtual ~ParameterContainer();
    ParameterContainer(const ParameterContainer&) = delete;
    ParameterContainer& operator=(const ParameterContainer&) = delete;

    IParameter* AddToggle(int32_t tag, const char* name, bool initial, bool flag);
    IParameter* AddInteger(int32_t tag, const char* name, int32_t minimum, int32_t maximum, int32_t initial, bool flag,
                           bool flag2);
    IParameter* AddText(int32_t tag, const char* name, const char16_t* initial, bool flag);
    // `texts` (ended by null) and `initial` may be null.
    IParameter* AddList(int32_t tag, const char* name, const char16_t* const* texts, const char16_t* initial,
                        bool flag);

    // Without `store` the host context's store is used; false when there is none.
    bool LoadValues(const char* section, bool notify, IPreferenceStore* store);
    bool SaveValues(const char* section, IPreferenceStore* store);

    // Borrowed results; names compare case-sensitively.
    IParameter* FindByName(const char* name) const;
    IParameter* FindByTag(int32_t tag) const;

private:
    struct Entry {
        RefPtr<IParameter> parameter;
        std::string name;
    };

    RefPtr<IParameter> Make(const InterfaceId& kind) const;
    void ConnectToListener(IParameter* parameter, int32_t tag) const;
    IParameter* Keep(RefPtr<IParameter> parameter, const char* name);
    RefPtr<IPreferenceStore> Store(IPreferenceStore* given) const;

    RefPtr<IHostContext> context_;
    IParameterController* listener_;
    std::vector<Entry> entries_;  // in the order of adding
};

// IParameterController::FindParameter for the owner of a container, which may be missing:
// 0 with the borrowed parameter, 1 with null when the name is unknown.
tresult FindParameterIn(const ParameterContainer* container, const char* name, IParameter** parameter);
