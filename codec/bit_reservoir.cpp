/*
 * Follows how much of the Layer III bit reservoir the library holds after a jump, and silences
 * frames that reach back further. Each call adds the frame's main data to the count until the
 * reservoir is full and tracking ends. A frame that reaches too far gets a changed copy of its
 * start, with the side information after main_data_begin zeroed.
 */
#include "codec/bit_reservoir.h"

#include <algorithm>
#include <cstring>

namespace codec {
namespace {

// The most bytes main_data_begin can reach back: its 9 bits in MPEG-1, 8 bits in MPEG-2 and 2.5.
constexpr int32_t kMpeg1ReservoirCapacityByteCount = 511;
constexpr int32_t kMpeg2ReservoirCapacityByteCount = 255;
constexpr uint8_t kMainDataBeginNinthBit = 0x80;  // MPEG-1 main_data_begin's last bit, in the second byte

int32_t ReservoirCapacityByteCount(const FrameHeader& header) {
    return header.version == MpegVersion::kMpeg1 ? kMpeg1ReservoirCapacityByteCount : kMpeg2ReservoirCapacityByteCount;
}

}  // namespace

int32_t MainDataBegin(const FrameHeader& header, const uint8_t* sideInfo) {
    // In MPEG-1 the first byte holds the upper eight bits: bytes 0x01 and 0x80 give 2 | 1 = 3.
    return header.version == MpegVersion::kMpeg1 ? (sideInfo[0] << 1 | sideInfo[1] >> 7) : sideInfo[0];
}

int32_t SideInfoOffset(const FrameHeader& header) { return header.SideInfoEndOffset() - header.SideInfoByteCount(); }

int32_t ReservoirRefill::SilenceFrameWithoutReservoir(const LocatedFrame& frame, const uint8_t* input,
                                                      int32_t inputByteCount,
                                                      uint8_t (&prefix)[kMaxSideInfoEndOffset]) {
    const FrameHeader& header = frame.header;
    const int32_t sideInfoOffset = SideInfoOffset(header), sideInfoEnd = header.SideInfoEndOffset();
    if (header.layer != 3 || sideInfoEnd > kMaxSideInfoEndOffset) {
        tracking = false;
        return 0;
    }
    const int32_t capacity = ReservoirCapacityByteCount(header);
    // Taken before this frame's own bytes are added, since it can reach back only into earlier
    // frames. With 300 held, a frame of 417 bytes whose side information ends at 36 makes 681, cut
    // to 511 in MPEG-1.
    const int32_t available = byteCount;
    byteCount = std::min(available + frame.byteCount - sideInfoEnd, capacity);
    if (byteCount >= capacity) tracking = false;
    if (inputByteCount < sideInfoEnd || MainDataBegin(header, input + sideInfoOffset) <= available) return 0;
    std::memcpy(prefix, input, static_cast<size_t>(sideInfoEnd));
    int32_t cleared = sideInfoOffset + 1;
    if (header.version == MpegVersion::kMpeg1) prefix[cleared++] &= kMainDataBeginNinthBit;
    std::memset(prefix + cleared, 0, static_cast<size_t>(sideInfoEnd - cleared));
    return sideInfoEnd;
}

}  // namespace codec
