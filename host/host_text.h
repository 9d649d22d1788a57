#pragma once
#include "host/reserved_slot.h"
#include "base/unknown.h"

// A host text object: turns an 8-bit text into the host's 16-bit text, which
// stays valid while the object lives.
class IHostText : public IUnknownBase {
public:
    HOST_RESERVED_SLOT(3)
    HOST_RESERVED_SLOT(4)
    HOST_RESERVED_SLOT(5)
    HOST_RESERVED_SLOT(6)
    virtual const char16_t* AssignText8(const char* text) = 0;  // slot 7

protected:
    ~IHostText() = default;
};

// What the host hands to ReportPendingError; it copies the message it keeps.
class IMessageReceiver : public IUnknownBase {
public:
    HOST_RESERVED_SLOT(3)
    virtual void ReceiveMessage(const char16_t* text) = 0;  // slot 4

protected:
    ~IMessageReceiver() = default;
};
