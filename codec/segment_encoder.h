#pragma once
#include <cstdint>
#include <vector>

#include "codec/encoder.h"

namespace codec {

// The room one encoding call over `frameCount` sample frames takes at the end of the frames, the library's
// bound: 1.25 bytes per sample frame and 7200 more. Reserved beforehand, the frames are not moved.
inline uint32_t OutputCapacityFor(int64_t frameCount) { return static_cast<uint32_t>(frameCount * 5 / 4 + 7200); }

// Feeds `frameCount` interleaved sample frames to an instance opened without the length info record and
// appends every whole frame it hands out to `frames`; with `end`, also ends its stream. The samples may be
// modified. kEncoderOk, or the instance's failure.
int32_t EncodeSegment(EncoderHandle handle, float* samples, int64_t frameCount, bool end, std::vector<uint8_t>& frames);

}  // namespace codec
