#pragma once
#include <cstdint>

#include "base/identifiers.h"
#include "base/interface_id.h"
#include "base/result.h"

// The base interface: every interface starts with these three slots.
// Interfaces have no virtual destructor, since a destructor would take slots.
class IUnknownBase {
public:
    virtual tresult QueryInterface(const InterfaceId& id, void** object) = 0;  // slot 0
    virtual int32_t AddRef() = 0;                                              // slot 1
    virtual int32_t Release() = 0;                                             // slot 2

protected:
    ~IUnknownBase() = default;
};

// Writes `object` to the out place and adds a reference: the success path of every query.
// With no out place nobody could hold the reference, so nothing is answered.
template <class Interface>
tresult AnswerQuery(Interface* object, void** out) {
    if (!out) return kNoInterface;
    *out = object;
    if (!object) return kResultOk;
    object->AddRef();
    return kResultOk;
}

inline tresult RefuseQuery(void** out) {
    if (out) *out = nullptr;
    return kNoInterface;
}
