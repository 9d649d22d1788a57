#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "codec/frame_header.h"

namespace codec {

// Where one Layer III frame keeps its audio data. The data of a frame starts `mainDataBegin` bytes before
// its own main data area (in the areas of the frames before it: the bit reservoir) and runs for
// `MainDataByteCount()` bytes; frames take their data in stream order, so it never reaches past the
// frame's own end.
struct Layer3Frame {
    FrameHeader header;
    int32_t frameByteCount = 0;
    int32_t mainDataOffset = 0;    // the main data area, from the frame start: after header, CRC and side info
    int32_t mainDataBegin = 0;     // bytes back from the main data area
    int32_t mainDataBitCount = 0;  // part2_3_length over granules and channels

    int32_t MainDataAreaByteCount() const { return frameByteCount - mainDataOffset; }
    int32_t MainDataByteCount() const { return (mainDataBitCount + 7) / 8; }
};

// Nothing unless `bytes` start with a whole Layer III frame of a fixed bit rate.
std::optional<Layer3Frame> ParseLayer3Frame(const uint8_t* bytes, size_t byteCount);

}  // namespace codec
