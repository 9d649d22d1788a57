#pragma once
#include <cstdint>

#include "base/unknown.h"

// A byte stream of the host. Every operation returns 0 on success; out pointers may be null.
class IHostStream : public IUnknownBase {
public:
    enum Origin : int32_t { kFromStart = 0, kFromCurrent = 1, kFromEnd = 2 };

    virtual tresult Read(void* buffer, int32_t byteCount, int32_t* bytesRead) = 0;            // slot 3
    virtual tresult Write(const void* buffer, int32_t byteCount, int32_t* bytesWritten) = 0;  // slot 4
    virtual tresult Seek(int64_t offset, int32_t origin, int64_t* position) = 0;              // slot 5
    virtual tresult Tell(int64_t* position) = 0;                                              // slot 6

protected:
    ~IHostStream() = default;
};
