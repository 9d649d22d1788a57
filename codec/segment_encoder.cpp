#include "codec/segment_encoder.h"

#include <algorithm>
#include <new>

namespace codec {
namespace {

constexpr uint32_t kOutputCapacity = 1 << 16;  // bytes per call; the encoder keeps what does not fit
constexpr int64_t kCallFrameCount = 1 << 14;   // sample frames offered per call

}  // namespace

int32_t EncodeSegment(EncoderHandle handle, float* samples, int64_t frameCount, bool end,
                      std::vector<uint8_t>& frames) {
    const int64_t channelCount = GetEncoderFormat(handle).channelCount;
    if (channelCount <= 0 || frameCount < 0) return kEncoderRefused;
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(kOutputCapacity);
    } catch (const std::bad_alloc&) {
        return kEncoderFailed;
    }
    uint8_t* output = buffer.data();
    uint32_t needed = 0;
    auto append = [&](uint32_t byteCount) {
        try {
            frames.insert(frames.end(), output, output + byteCount);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    };
    while (frameCount > 0) {
        const int64_t offered = std::min(frameCount, kCallFrameCount);
        uint32_t remaining = static_cast<uint32_t>(offered * channelCount);
        uint32_t byteCount = 0;
        if (const int32_t status = Encode(handle, samples, &remaining, &needed, kOutputCapacity, output, &byteCount);
            status != kEncoderOk)
            return status;
        if (!append(byteCount)) return kEncoderFailed;
        // Input waits while whole frames are waiting; they came out above, so the next call takes it.
        const int64_t consumed = offered - remaining / channelCount;
        samples += consumed * channelCount;
        frameCount -= consumed;
    }
    // A call with no samples ends the stream; the following ones hand out the rest.
    while (end) {
        uint32_t none = 0;
        uint32_t byteCount = 0;
        if (const int32_t status = Encode(handle, nullptr, &none, &needed, kOutputCapacity, output, &byteCount);
            status != kEncoderOk)
            return status;
        if (byteCount == 0) break;
        if (!append(byteCount)) return kEncoderFailed;
    }
    return kEncoderOk;
}

}  // namespace codec
