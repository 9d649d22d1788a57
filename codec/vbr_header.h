#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "codec/frame_header.h"

namespace codec {

// The Xing/"Info" header after a first frame's side information, or the Fraunhofer "VBRI" header at byte 36.
struct VbrHeader {
    enum class Kind : uint8_t { kXing, kVbri };
    static constexpr int32_t kXingTocEntryCount = 100;

    Kind kind = Kind::kXing;
    bool constantBitRate = false;        // an "Info" tag: the encoder wrote it for a stream of one bit rate
    std::optional<uint32_t> frameCount;  // audio frames the header counts
    std::optional<uint32_t> byteCount;   // bytes of the stream the header counts
    std::optional<std::array<uint8_t, kXingTocEntryCount>> xingToc;  // byte position per percent, in 1/256 of the bytes
    // VBRI table: bytes per run of `vbriFramesPerEntry` frames.
    std::vector<uint32_t> vbriEntryByteCounts;
    uint32_t vbriFramesPerEntry = 0;
};

inline constexpr int32_t kXingMinimumByteCount = 120;  // from the tag start: tag, flags, counts, table, quality
inline constexpr int32_t kVbriOffset = 36;
inline constexpr int32_t kVbriMinimumFrameByteCount = 62;  // from the frame start
inline constexpr int32_t kXingMinimumSampleRate = 16000;

// True when the four bytes at `tag` are "Xing" or its constant-bit-rate spelling "Info".
bool IsXingTag(const uint8_t* tag);

// True when the frame whose bytes start at `frame` carries a "VBRI" header.
bool IsVbriFrame(const uint8_t* frame, int32_t availableByteCount);

// Bytes from the start of a Xing/"Info" tag to the end of the fields its `flags` announce.
int32_t XingTagByteCount(uint32_t flags);

// Looks for either header in the first frame, given the bytes available from the frame start.
std::optional<VbrHeader> ParseVbrHeader(const FrameHeader& header, const uint8_t* frame, int32_t availableByteCount);

// Offset, from the start of the audio data, at which decoding should resume to reach `percent` of the stream.
// Without a table it goes through the bit rate (bit/s). The result is limited to the data length.
uint32_t SeekOffsetForPercent(const std::optional<VbrHeader>& vbr, float percent, uint32_t dataByteCount,
                              float durationMs, int32_t bitRate, int32_t samplesPerFrame, int32_t sampleRate);

}  // namespace codec
