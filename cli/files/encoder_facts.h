#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "codec/frame_header.h"

namespace cli {

// What the LAME tag of a stream's first frame says about the encoder that made it.
struct EncoderFacts {
    std::string version;  // "LAME3.100", "Lavf59.27.100"
    // The encoder's settings in lame's own options, as far as the tag tells them ("-m j -V 4 -q 0 --lowpass
    // 17.5 -b 32"); empty when it tells none (FFmpeg fills little more than the delay and padding).
    std::string settings;
    std::string method;          // "CBR", "ABR", "VBR"; empty when not told
    int32_t lowpassHz = 0;       // 0: not told
    int32_t delaySamples = 0;    // at the start, that the encoder added (decoders skip 529 more)
    int32_t paddingSamples = 0;  // at the end
};

// From the first frame (`byteCount` bytes from its start); none where it carries no LAME tag whose CRC
// holds.
std::optional<EncoderFacts> ReadEncoderFacts(const codec::FrameHeader& header, const uint8_t* frame, int32_t byteCount);

}  // namespace cli
