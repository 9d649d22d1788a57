#pragma once
#include <cstdint>

#include "base/unknown.h"

class IAttributeList;
class IHostStream;

// Decodes one stream into interleaved 32-bit float frames.
class IAudioFileReader : public IUnknownBase {
public:
    // Results of Open and Close, and the reserved slot's constant answer.
    static constexpr int32_t kSucceeded = 0;
    static constexpr int32_t kFailed = 1;
    static constexpr int32_t kReservedResult = 1;

    virtual int32_t Open(IHostStream* stream, IAttributeList* attributes) = 0;  // slot 3: 0 success, 1 failure
    virtual int32_t Reserved(void* ignored) = 0;                                // slot 4: always 1
    virtual int32_t Read(float* buffer, int32_t frameCount) = 0;                // slot 5: frames delivered
    virtual int64_t Seek(int64_t framePosition) = 0;                            // slot 6: position or -1
    virtual int32_t Close() = 0;                                                // slot 7

protected:
    ~IAudioFileReader() = default;
};
