/*
 * Extracts from a Layer III frame what is needed to locate its audio data: the frame's size, where
 * its main data area starts, how far back its data begins and how many bits it has. The side
 * information is read bit by bit with widths that depend on MPEG version and channel mode; scale
 * factors and audio are not decoded.
 */
#include "codec/layer3_frame.h"

namespace codec {
namespace {

constexpr int32_t kLayer3 = 3;
constexpr int32_t kPart23LengthBitCount = 12;

// Side information bit widths: what precedes the first granule, and one granule of one channel.
struct SideInfoShape {
    int32_t mainDataBeginBitCount;
    int32_t leadBitCount;  // main_data_begin, private bits, scfsi
    int32_t channelGranuleBitCount;
    int32_t granuleCount;
};

// The widths add up to the whole side information: MPEG-1 stereo has 20 + 4 * 59 = 256 bits (32
// bytes), MPEG-2 mono 9 + 63 = 72 bits (9 bytes).
SideInfoShape ShapeOf(const FrameHeader& header) {
    const bool mono = header.channelMode == ChannelMode::kMono;
    if (header.version == MpegVersion::kMpeg1) return {9, mono ? 9 + 5 + 4 : 9 + 3 + 8, 59, 2};
    return {8, mono ? 8 + 1 : 8 + 2, 63, 1};
}

uint32_t ReadBits(const uint8_t* bytes, int32_t bitOffset, int32_t bitCount) {
    uint32_t value = 0;
    for (int32_t i = 0; i < bitCount; ++i) {
        const int32_t bit = bitOffset + i;
        value = value << 1 | ((bytes[bit / 8] >> (7 - bit % 8)) & 1u);
    }
    return value;
}

}  // namespace

std::optional<Layer3Frame> ParseLayer3Frame(const uint8_t* bytes, size_t byteCount) {
    const std::optional<FrameHeader> header = ParseFrameHeader(bytes, byteCount);
    // Bit rate index 0 is free format, whose header does not tell the frame length.
    if (!header || header->layer != kLayer3 || header->bitRateIndex == 0) return std::nullopt;
    Layer3Frame frame;
    frame.header = *header;
    frame.frameByteCount = header->FrameByteCount();
    frame.mainDataOffset = header->SideInfoEndOffset();
    // Also keeps the side information reads below inside `bytes`.
    if (frame.frameByteCount < frame.mainDataOffset || byteCount < static_cast<size_t>(frame.frameByteCount))
        return std::nullopt;

    // Counted back from its end, so a CRC after the header is stepped over.
    const uint8_t* sideInfo = bytes + header->SideInfoEndOffset() - header->SideInfoByteCount();
    const SideInfoShape shape = ShapeOf(*header);
    frame.mainDataBegin = static_cast<int32_t>(ReadBits(sideInfo, 0, shape.mainDataBeginBitCount));
    int32_t bitOffset = shape.leadBitCount;
    for (int32_t block = 0; block < shape.granuleCount * header->ChannelCount(); ++block) {
        // part2_3_length opens each block, so the rest of the block is skipped.
        frame.mainDataBitCount += static_cast<int32_t>(ReadBits(sideInfo, bitOffset, kPart23LengthBitCount));
        bitOffset += shape.channelGranuleBitCount;
    }
    return frame;
}

}  // namespace codec
