#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "codec/frame_header.h"

namespace codec {

// LAME's extension of the Xing/"Info" tag: 36 bytes right after the fields the Xing flags announce. Other
// decoders take the encoder delay and padding from it, so they play a stream without its gaps.
struct LameTagBytes {
    char encoderVersion[9];     // "LAME3.100", zero-filled when shorter
    uint8_t revisionAndMethod;  // tag revision (high nibble), VBR method (low nibble; 1 = constant bit rate)
    uint8_t lowpass;            // lowpass frequency in 100 Hz
    uint8_t peakAmplitude[4];   // big-endian
    uint8_t radioGain[2];       // ReplayGain fields, big-endian
    uint8_t audiophileGain[2];
    uint8_t encodingFlags;       // ATH type (low nibble) and the psychoacoustic flags
    uint8_t bitRate;             // kbit/s, 255 for 255 and more
    uint8_t delayAndPadding[3];  // two 12-bit values, delay first
    uint8_t misc;                // noise shaping, stereo mode, unwise settings, source rate
    uint8_t mp3Gain;
    uint8_t presetAndSurround[2];
    uint8_t musicLength[4];  // big-endian
    uint8_t musicCrc[2];     // big-endian
    uint8_t tagCrc[2];       // big-endian
};
inline constexpr size_t kLameTagByteCount = 36;
inline constexpr size_t kLameTagVersionByteCount = sizeof(LameTagBytes::encoderVersion);
// The tag CRC covers every byte of the frame in front of its own field.
inline constexpr size_t kLameTagCrcOffset = 34;
static_assert(sizeof(LameTagBytes) == kLameTagByteCount);
static_assert(offsetof(LameTagBytes, encoderVersion) == 0);
static_assert(offsetof(LameTagBytes, revisionAndMethod) == 9);
static_assert(offsetof(LameTagBytes, lowpass) == 10);
static_assert(offsetof(LameTagBytes, peakAmplitude) == 11);
static_assert(offsetof(LameTagBytes, radioGain) == 15);
static_assert(offsetof(LameTagBytes, audiophileGain) == 17);
static_assert(offsetof(LameTagBytes, encodingFlags) == 19);
static_assert(offsetof(LameTagBytes, bitRate) == 20);
static_assert(offsetof(LameTagBytes, delayAndPadding) == 21);
static_assert(offsetof(LameTagBytes, misc) == 24);
static_assert(offsetof(LameTagBytes, mp3Gain) == 25);
static_assert(offsetof(LameTagBytes, presetAndSurround) == 26);
static_assert(offsetof(LameTagBytes, musicLength) == 28);
static_assert(offsetof(LameTagBytes, musicCrc) == 32);
static_assert(offsetof(LameTagBytes, tagCrc) == kLameTagCrcOffset);

inline constexpr uint16_t kLameTagMaximumDelayOrPadding = 0xFFF;  // 12 bits each

// The tag's values. Delay and padding are in samples per channel at the stream's rate: the decoded audio
// starts delay + 529 samples into the first audio frame, and the last padding - 529 samples are not audio.
struct LameTag {
    std::string encoderVersion;  // at most 9 characters
    uint8_t revisionAndMethod = 0;
    uint8_t lowpass = 0;
    uint32_t peakAmplitude = 0;
    uint16_t radioGain = 0;
    uint16_t audiophileGain = 0;
    uint8_t encodingFlags = 0;
    uint8_t bitRate = 0;
    uint16_t encoderDelay = 0;
    uint16_t encoderPadding = 0;
    uint8_t misc = 0;
    uint8_t mp3Gain = 0;
    uint16_t presetAndSurround = 0;
    uint32_t musicLength = 0;  // bytes from the tag's frame to the end of the last audio frame
    uint16_t musicCrc = 0;     // over the audio frames after the tag's frame

    friend bool operator==(const LameTag&, const LameTag&) = default;
};

// LAME's CRC-16: polynomial x^16 + x^15 + x^2 + 1 taken least significant bit first (0xA001), from `crc`
// (0 to start), no final inversion.
uint16_t LameCrc16(const uint8_t* bytes, size_t byteCount, uint16_t crc = 0);

// The running music CRC over bytes as they are written: the first `skippedByteCount` (the tag's own frame)
// are left out.
class LameMusicCrc {
public:
    explicit LameMusicCrc(int64_t skippedByteCount = 0) : skippedByteCount_(skippedByteCount) {}
    void Update(const uint8_t* bytes, size_t byteCount);
    uint16_t Value() const { return crc_; }

private:
    int64_t skippedByteCount_;
    uint16_t crc_ = 0;
};

// The 36 bytes of `tag`, with delay and padding limited to 12 bits. The tag CRC runs over `framePrefix`, the
// `prefixByteCount` bytes of the frame in front of the tag, and the tag's own first 34 bytes.
std::array<uint8_t, kLameTagByteCount> BuildLameTag(const LameTag& tag, const uint8_t* framePrefix,
                                                    size_t prefixByteCount);

// The values of 36 tag bytes, without any check.
LameTag DecodeLameTag(const uint8_t* tagBytes);

// A tag found in a stream's first frame.
struct FoundLameTag {
    LameTag tag;
    int32_t offset = 0;                  // of the tag, from the frame start
    std::optional<uint32_t> frameCount;  // audio frames the Xing/"Info" tag counts
};

// Looks for the tag behind a Xing/"Info" tag in the first frame (`availableByteCount` bytes from the frame
// start, limited to the frame). Found only when its encoder version is not empty and its tag CRC matches:
// over the bytes in front of the CRC field as LAME writes it, or over the frame's first 190 bytes with the
// CRC field taken as zero, as FFmpeg's writer computes it whatever the layout.
std::optional<FoundLameTag> FindLameTag(const FrameHeader& header, const uint8_t* frame, int32_t availableByteCount);

}  // namespace codec
