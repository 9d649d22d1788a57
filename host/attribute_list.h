#pragma once
#include "host/attribute_value.h"
#include "host/reserved_slot.h"

// Keys to values. Get fills a value (texts and objects come owned, so the caller
// clears it); Set copies texts and holds its own reference to objects.
class IAttributeList : public IUnknownBase {
public:
    HOST_RESERVED_SLOT(3)
    virtual tresult GetValue(const char* key, AttributeValue* value) = 0;  // slot 4: 0 when present
    virtual tresult SetValue(const char* key, const AttributeValue* value, int32_t reserved) = 0;  // slot 5

protected:
    ~IAttributeList() = default;
};
