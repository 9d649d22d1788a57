/*
 * Two host date interfaces, one setting day, month and year and one reading a year; calls go by
 * slot number, so the order of their virtual members must stay fixed.
 */
#pragma once
#include <cstdint>

#include "host/reserved_slot.h"
#include "base/unknown.h"

// The host's date object, as "MediaReleaseDate" carries it.
class IMediaDate : public IUnknownBase {
public:
    HOST_RESERVED_SLOT(3)
    HOST_RESERVED_SLOT(4)
    HOST_RESERVED_SLOT(5)
    HOST_RESERVED_SLOT(6)
    HOST_RESERVED_SLOT(7)
    virtual tresult SetDay(int32_t day) = 0;      // slot 8
    virtual tresult SetMonth(int32_t month) = 0;  // slot 9
    virtual tresult SetYear(int32_t year) = 0;    // slot 10

protected:
    // Not virtual, so it takes no slot.
    ~IMediaDate() = default;
};

class IMediaDateFields : public IUnknownBase {
public:
    HOST_RESERVED_SLOT(3)
    HOST_RESERVED_SLOT(4)
    virtual tresult GetYear(int32_t* year) = 0;  // slot 5

protected:
    ~IMediaDateFields() = default;
};
