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

// Reads until `byteCount` bytes are in, the stream ends (a read that moves nothing) or a read fails:
// a pipe or a network stream may deliver fewer bytes per call than asked. Returns the bytes gathered,
// or -1 when a read failed.
inline int32_t ReadFully(IHostStream* stream, void* buffer, int32_t byteCount) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    int32_t gathered = 0;
    while (gathered < byteCount) {
        int32_t bytesRead = 0;
        if (stream->Read(bytes + gathered, byteCount - gathered, &bytesRead) != kResultOk) return -1;
        if (bytesRead <= 0) break;
        gathered += std::min(bytesRead, byteCount - gathered);
    }
    return gathered;
}
