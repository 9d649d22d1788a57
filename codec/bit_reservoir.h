#pragma once
#include <cstdint>

#include "codec/frame_header.h"
#include "codec/frame_walker.h"

namespace codec {

// Header, CRC and the 32 bytes of MPEG-1 stereo side information: the most a frame's start holds before its
// main data.
inline constexpr int32_t kMaxSideInfoEndOffset = 38;

inline constexpr int32_t kMainDataBeginByteCount = 2;  // main_data_begin spans the side information's first two bytes

// Bytes of the bit reservoir that a Layer III frame's main data starts in; `sideInfo` holds at least
// kMainDataBeginByteCount bytes.
int32_t MainDataBegin(const FrameHeader& header, const uint8_t* sideInfo);

// Where a frame's side information starts.
int32_t SideInfoOffset(const FrameHeader& header);

// After a jump the library lacks the bit reservoir that the first frames reach back into, until enough frames
// have gone in to fill it again.
struct ReservoirRefill {
    bool tracking = false;  // after a jump, until the library's bit reservoir is full again
    int32_t byteCount = 0;  // bytes the library holds for the bit reservoir, as it counts them

    // The library plays a frame whose reservoir is missing as silence, but for one-granule frames it clears
    // the side information from the wrong byte on, so whether it decodes the frame at all (and with that the
    // phase of its synthesis) depends on the frame's bits. Cleared after main_data_begin here, every such
    // frame is a silent one that it decodes. Returns the bytes of the changed frame start written to
    // `prefix`, or 0 when the frame goes to the library as it is.
    int32_t SilenceFrameWithoutReservoir(const LocatedFrame& frame, const uint8_t* input, int32_t inputByteCount,
                                         uint8_t (&prefix)[kMaxSideInfoEndOffset]);
};

}  // namespace codec
