#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace codec {

enum class MpegVersion : uint8_t { kMpeg1, kMpeg2, kMpeg25 };
enum class ChannelMode : uint8_t { kStereo = 0, kJointStereo = 1, kDualChannel = 2, kMono = 3 };

inline constexpr size_t kFrameHeaderByteCount = 4;
inline constexpr int32_t kBitRateIndexCount = 16;    // index 0 is free format, 15 is forbidden
inline constexpr int32_t kSampleRateIndexCount = 3;  // index 3 is reserved

// One MPEG audio frame header (Layers I to III, MPEG-1, MPEG-2 and the MPEG 2.5 extension).
struct FrameHeader {
    MpegVersion version = MpegVersion::kMpeg1;
    int32_t layer = 3;         // 1, 2 or 3
    bool hasCrc = false;       // a 16-bit CRC follows the header
    int32_t bitRateIndex = 0;  // 0 = free format
    int32_t sampleRateIndex = 0;
    bool padded = false;  // one extra slot in this frame
    bool privateBit = false;
    ChannelMode channelMode = ChannelMode::kStereo;
    int32_t modeExtension = 0;
    bool copyright = false;
    bool original = false;
    int32_t emphasis = 0;

    int32_t BitRate() const;     // bit/s; 0 for free format
    int32_t SampleRate() const;  // Hz
    int32_t ChannelCount() const { return channelMode == ChannelMode::kMono ? 1 : 2; }
    int32_t SamplesPerFrame() const;  // per channel
    // Layer III side information; 0 for the other layers.
    int32_t SideInfoByteCount() const;
    // Offset from the frame start at which a Xing/"Info" tag or the main data begins.
    int32_t SideInfoEndOffset() const {
        return static_cast<int32_t>(kFrameHeaderByteCount) + (hasCrc ? 2 : 0) + SideInfoByteCount();
    }
    // Whole frame including the header; 0 for free format, whose length the stream decides.
    int32_t FrameByteCount() const { return FrameByteCountForBitRate(BitRate()); }
    int32_t FrameByteCountForBitRate(int32_t bitRate) const;
    int32_t SlotByteCount() const { return layer == 1 ? 4 : 1; }
    int32_t PaddingByteCount() const { return padded ? SlotByteCount() : 0; }

    // True when `other` can belong to the same stream: same version, layer and sample rate.
    bool SameStreamAs(const FrameHeader& other) const;

    std::array<uint8_t, kFrameHeaderByteCount> Encode() const;
};

// Parses the four bytes at `bytes`; nothing when they are no valid frame header
// (no sync, reserved version, layer, sample rate, or the forbidden bit-rate index).
std::optional<FrameHeader> ParseFrameHeader(const uint8_t* bytes, size_t byteCount);

// Tables: bit rates in bit/s by version, layer and index; sample rates in Hz by version and index.
int32_t BitRateFor(MpegVersion version, int32_t layer, int32_t bitRateIndex);
int32_t SampleRateFor(MpegVersion version, int32_t sampleRateIndex);

// Reverse lookups for building headers; nothing when the table has no such entry.
std::optional<int32_t> BitRateIndexFor(MpegVersion version, int32_t layer, int32_t bitRate);
struct SampleRateCode {
    MpegVersion version;
    int32_t sampleRateIndex;
};
std::optional<SampleRateCode> SampleRateCodeFor(int32_t sampleRate);

}  // namespace codec
