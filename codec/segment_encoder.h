#pragma once
#include <cstdint>
#include <vector>

#include "codec/encoder.h"

namespace codec {

// Feeds `frameCount` interleaved sample frames to an instance opened without the length info record and
// appends every whole frame it hands out to `frames`; with `end`, also ends its stream. The samples may be
// modified. kEncoderOk, or the instance's failure.
int32_t EncodeSegment(EncoderHandle handle, float* samples, int64_t frameCount, bool end, std::vector<uint8_t>& frames);

}  // namespace codec
