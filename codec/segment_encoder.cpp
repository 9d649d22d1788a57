#include "codec/segment_encoder.h"

#include <algorithm>
#include <new>

namespace codec {
namespace {

constexpr int64_t kCallFrameCount = 1 << 14;  // sample frames offered per call

}  // namespace

int32_t EncodeSegment(EncoderHandle handle, float* samples, int64_t frameCount, bool end,
                      std::vector<uint8_t>& frames) {
    const int64_t channelCount = GetEncoderFormat(handle).channelCount;
    if (channelCount <= 0 || frameCount < 0) return kEncoderRefused;
    uint32_t needed = 0;
    // The frames go straight to the end of `frames`, within the room its owner reserved where it can.
    auto encode = [&](float* input, uint32_t* remaining, uint32_t capacity) -> int32_t {
        const size_t before = frames.size();
        try {
            frames.resize(before + capacity);
        } catch (const std::bad_alloc&) {
            return kEncoderFailed;
        }
        uint32_t byteCount = 0;
        const int32_t status = Encode(handle, input, remaining, &needed, capacity, frames.data() + before, &byteCount);
        frames.resize(before + (status == kEncoderOk ? byteCount : 0));
        return byteCount == 0 && status == kEncoderOk && !input ? -1 : status;
    };
    while (frameCount > 0) {
        const int64_t offered = std::min(frameCount, kCallFrameCount);
        uint32_t remaining = static_cast<uint32_t>(offered * channelCount);
        if (const int32_t status = encode(samples, &remaining, OutputCapacityFor(offered)); status != kEncoderOk)
            return status;
        // Input waits while whole frames are waiting; they came out above, so the next call takes it.
        const int64_t consumed = offered - remaining / channelCount;
        samples += consumed * channelCount;
        frameCount -= consumed;
    }
    // A call with no samples ends the stream; the following ones hand out the rest, until one has none.
    while (end) {
        uint32_t none = 0;
        const int32_t status = encode(nullptr, &none, OutputCapacityFor(0));
        if (status == -1) break;
        if (status != kEncoderOk) return status;
    }
    return kEncoderOk;
}

}  // namespace codec
