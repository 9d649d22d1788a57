#pragma once
#include <algorithm>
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

// Reads until `byteCount` bytes are in or a read moves nothing: a pipe or a network stream may deliver fewer
// bytes per call than asked, and hosts differ in what they answer for a read at the end (0 or a failure), so
// only the count ends the gathering. Returns the bytes gathered, or -1 when the first read failed.
inline int32_t ReadFully(IHostStream* stream, void* buffer, int32_t byteCount) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    int32_t gathered = 0;
    while (gathered < byteCount) {
        int32_t bytesRead = 0;
        const tresult result = stream->Read(bytes + gathered, byteCount - gathered, &bytesRead);
        if (bytesRead <= 0) return gathered == 0 && result != kResultOk ? -1 : gathered;
        gathered += std::min(bytesRead, byteCount - gathered);
    }
    return gathered;
}
