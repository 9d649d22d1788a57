#pragma once
#include <cstdint>

#include "base/unknown.h"

class IAttributeList;
class IHostStream;

// Encodes interleaved 32-bit float frames (full scale +-1.0) into one stream.
class IAudioFileWriter : public IUnknownBase {
public:
    virtual int32_t Open(IHostStream* stream, IAttributeList* attributes) = 0;       // slot 3: 0 session started
    virtual int32_t UpdateTag(IHostStream* stream, IAttributeList* attributes) = 0;  // slot 4
    virtual int32_t Write(const float* samples, int32_t frameCount) = 0;             // slot 5: frames or -1
    virtual int32_t Close() = 0;                                                     // slot 6: always 0

protected:
    ~IAudioFileWriter() = default;
};
