#pragma once
#include <cstdint>

namespace codec {

// The synthesis filter bank's delay: decoders emit it in front of the encoder's own delay, which a LAME tag
// leaves out. In sample frames (samples per channel) at the encoded rate.
inline constexpr uint32_t kDecoderDelaySampleFrameCount = 529;

}  // namespace codec
