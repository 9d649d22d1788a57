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

// True when the four bytes at `tag` are "Xing" or its constant-bit-rate spelling "Info".
bool IsXingTag(const uint8_t* tag);

// True when the frame whose bytes start at `frame` carries a "VBRI" header.
bool IsVbriFrame(const uint8_t* frame, int32_t availableByteCount);

// Bytes from the start of a Xing/"Info" tag to the end of the fields its `flags` announce.
int32_t XingTagByteCount(uint32_t flags);

// Looks for either header in the first frame, given the bytes available from the frame start.
std::optional<VbrHeader> ParseVbrHeader(const FrameHeader& header, const uint8_t* frame, int32_t availableByteCount);

// The smallest frame a stream of this header's version, layer and rate can have: that of the lowest bit rate
// without padding, or for a free-format stream (`freeFormat`), whose frames may be smaller than any bit rate
// gives, a header with the least side information and a byte of data.
int32_t SmallestFrameByteCount(const FrameHeader& header, bool freeFormat);

// Leaves out the counts no stream of these frames can have: a count of 0, and a frame count that
// neither the stream's `streamByteCount` bytes nor the header's own byte count holds at the smallest frame
// (a truncated file keeps the count of its whole stream). Without `streamByteCount` (too long to be told)
// frame counts are kept. True when a frame count was left out.
bool DropImpossibleCounts(VbrHeader& vbr, const FrameHeader& header, bool freeFormat,
                          std::optional<uint64_t> streamByteCount);

// Offset, from the start of the audio data, at which decoding should resume to reach `percent` of the stream.
// Without a table it goes through the bit rate (bit/s). The result is limited to the data length.
uint32_t SeekOffsetForPercent(const std::optional<VbrHeader>& vbr, float percent, uint32_t dataByteCount,
                              float durationMs, int32_t bitRate, int32_t samplesPerFrame, int32_t sampleRate);

}  // namespace codec
