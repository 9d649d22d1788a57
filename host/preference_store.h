#pragma once
#include <cstdint>

#include "host/reserved_slot.h"
#include "base/unknown.h"

// The host's persistent preferences, by section and key (8-bit texts).
class IPreferenceStore : public IUnknownBase {
public:
    virtual tresult WriteInt(const char* section, const char* key, int32_t value) = 0;   // slot 3
    virtual bool ReadInt(const char* section, const char* key, int32_t* value) = 0;      // slot 4: found
    virtual tresult WriteFloat(const char* section, const char* key, double value) = 0;  // slot 5
    virtual bool ReadFloat(const char* section, const char* key, double* value) = 0;     // slot 6: found

protected:
    ~IPreferenceStore() = default;
};

class IPreferenceTextStore : public IPreferenceStore {
public:
    HOST_RESERVED_SLOT(7)
    HOST_RESERVED_SLOT(8)
    HOST_RESERVED_SLOT(9)
    HOST_RESERVED_SLOT(10)
    HOST_RESERVED_SLOT(11)
    HOST_RESERVED_SLOT(12)
    virtual tresult WriteText(const char* section, const char* key, const char16_t* text) = 0;  // slot 13
    // The text stays valid until the next call on the store; null when the key is absent.
    virtual const char16_t* ReadText(const char* section, const char* key) = 0;  // slot 14

protected:
    ~IPreferenceTextStore() = default;
};
