/*
 * Writes and reads LAME's tag and computes its two checksums. On the way out, values are packed
 * into the byte layout and sealed with a CRC that continues from the frame bytes in front of the
 * tag. On the way in, the Xing flags locate the tag, its length is checked against the bytes at
 * hand, and its values are unpacked only after one of two CRC readings matches. The music checksum
 * uses the same CRC routine, but keeps its state between calls as the stream is written.
 */
#include "codec/lame_tag.h"

#include <algorithm>
#include <cstring>

#include "codec/vbr_header.h"

namespace codec {
namespace {

constexpr uint16_t kCrcPolynomialReflected = 0xA001;
// FFmpeg's writer runs its tag CRC over this many bytes, which is where LAME's field ends in a full
// Xing tag of an MPEG-1 stereo frame, and over the field itself (still zero) in any other layout.
constexpr int32_t kFixedCrcByteCount = 190;
constexpr int32_t kXingFlagsOffset = 4;  // from the Xing tag
constexpr uint32_t kXingHasFrames = 0x1;
constexpr int32_t kXingFrameCountOffset = 8;

// Takes at most four bytes: with more, the earliest ones would be shifted out of the value.
uint32_t BigEndian(const uint8_t* bytes, size_t byteCount) {
    uint32_t value = 0;
    for (size_t i = 0; i < byteCount; ++i) value = value << 8 | bytes[i];
    return value;
}

// Fills from the last byte backwards, so high bits that don't fit are dropped: 0x240451 in three
// bytes is 24 04 51, in two only 04 51.
void PutBigEndian(uint8_t* bytes, size_t byteCount, uint32_t value) {
    for (size_t i = byteCount; i-- > 0;) {
        bytes[i] = static_cast<uint8_t>(value);
        value >>= 8;
    }
}

// LAME's own definition: everything in front of the field.
bool CrcMatchesPrefix(const uint8_t* frame, int32_t crcOffset) {
    // Reads up to two bytes past `crcOffset`; FindLameTag has made sure before the call that the
    // whole tag is there.
    return LameCrc16(frame, static_cast<size_t>(crcOffset)) == BigEndian(frame + crcOffset, 2);
}

// FFmpeg's: the first 190 bytes with the field still zero; what lies beyond a shorter frame counts as zero.
bool CrcMatchesFixedSpan(const uint8_t* frame, int32_t knownByteCount, int32_t frameByteCount, int32_t crcOffset) {
    // A frame of 104 bytes is summed whole, followed by 86 zeros from the cleared array.
    const int32_t spanInFrame = std::min(frameByteCount, kFixedCrcByteCount);
    // The field must lie inside the 190 bytes to be zeroed. In a full MPEG-1 stereo layout the tag
    // starts at 36 + 120 = 156 and its CRC field at 190, so this test declines, and the prefix
    // test covers those same 190 bytes. A frame of unknown length, or one not at hand as far as
    // the span needs, can't be summed this way either.
    if (crcOffset + 2 > kFixedCrcByteCount || frameByteCount <= 0 || knownByteCount < spanInFrame) return false;
    std::array<uint8_t, kFixedCrcByteCount> span{};
    std::copy_n(frame, spanInFrame, span.begin());
    span[static_cast<size_t>(crcOffset)] = 0;
    span[static_cast<size_t>(crcOffset) + 1] = 0;
    return LameCrc16(span.data(), span.size()) == BigEndian(frame + crcOffset, 2);
}

}  // namespace

// With no final inversion, a result can be passed back in as `crc`: summing two pieces in turn
// gives the same value as summing them joined. BuildLameTag and LameMusicCrc both rely on this.
uint16_t LameCrc16(const uint8_t* bytes, size_t byteCount, uint16_t crc) {
    for (size_t i = 0; i < byteCount; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 1) ? (crc >> 1) ^ kCrcPolynomialReflected : crc >> 1);
    }
    return crc;
}

void LameMusicCrc::Update(const uint8_t* bytes, size_t byteCount) {
    // The part to skip may span several calls: with 417 bytes to leave out, a first call of 300
    // adds nothing and leaves 117, and a second call of 300 sums its last 183. A negative count
    // skips nothing.
    const size_t skipped =
        static_cast<size_t>(std::clamp<int64_t>(skippedByteCount_, 0, static_cast<int64_t>(byteCount)));
    skippedByteCount_ -= static_cast<int64_t>(skipped);
    crc_ = LameCrc16(bytes + skipped, byteCount - skipped, crc_);
}

std::array<uint8_t, kLameTagByteCount> BuildLameTag(const LameTag& tag, const uint8_t* framePrefix,
                                                    size_t prefixByteCount) {
    LameTagBytes fields{};
    // A nine-character version fills its field without a terminating zero; a longer one is cut.
    std::memcpy(fields.encoderVersion, tag.encoderVersion.data(),
                std::min(tag.encoderVersion.size(), kLameTagVersionByteCount));
    fields.revisionAndMethod = tag.revisionAndMethod;
    fields.lowpass = tag.lowpass;
    PutBigEndian(fields.peakAmplitude, sizeof fields.peakAmplitude, tag.peakAmplitude);
    PutBigEndian(fields.radioGain, sizeof fields.radioGain, tag.radioGain);
    PutBigEndian(fields.audiophileGain, sizeof fields.audiophileGain, tag.audiophileGain);
    fields.encodingFlags = tag.encodingFlags;
    fields.bitRate = tag.bitRate;
    // Limited rather than masked: 5000 becomes 4095, where its low 12 bits would give 904, and
    // excess padding would spill into the delay.
    const uint32_t delay = std::min(tag.encoderDelay, kLameTagMaximumDelayOrPadding);
    const uint32_t padding = std::min(tag.encoderPadding, kLameTagMaximumDelayOrPadding);
    // Delay 576 (0x240) and padding 1105 (0x451) become 0x240451, so the middle byte holds four
    // bits of each.
    PutBigEndian(fields.delayAndPadding, sizeof fields.delayAndPadding, delay << 12 | padding);
    fields.misc = tag.misc;
    fields.mp3Gain = tag.mp3Gain;
    PutBigEndian(fields.presetAndSurround, sizeof fields.presetAndSurround, tag.presetAndSurround);
    PutBigEndian(fields.musicLength, sizeof fields.musicLength, tag.musicLength);
    PutBigEndian(fields.musicCrc, sizeof fields.musicCrc, tag.musicCrc);

    std::array<uint8_t, kLameTagByteCount> bytes{};
    std::memcpy(bytes.data(), &fields, bytes.size());
    // A null prefix counts as empty, and the sum then starts at the tag itself.
    const uint16_t prefixCrc = LameCrc16(framePrefix, framePrefix ? prefixByteCount : 0);
    // Comes last, as the sum covers the 34 finished bytes in front of the field.
    PutBigEndian(bytes.data() + kLameTagCrcOffset, sizeof fields.tagCrc,
                 LameCrc16(bytes.data(), kLameTagCrcOffset, prefixCrc));
    return bytes;
}

LameTag DecodeLameTag(const uint8_t* tagBytes) {
    LameTagBytes fields;
    std::memcpy(&fields, tagBytes, sizeof fields);
    LameTag tag;
    const char* version = fields.encoderVersion;
    // Stops at the first zero or after nine bytes, so an unterminated version doesn't run into the
    // next field.
    tag.encoderVersion.assign(version, std::find(version, version + kLameTagVersionByteCount, '\0'));
    tag.revisionAndMethod = fields.revisionAndMethod;
    tag.lowpass = fields.lowpass;
    tag.peakAmplitude = BigEndian(fields.peakAmplitude, sizeof fields.peakAmplitude);
    tag.radioGain = static_cast<uint16_t>(BigEndian(fields.radioGain, sizeof fields.radioGain));
    tag.audiophileGain = static_cast<uint16_t>(BigEndian(fields.audiophileGain, sizeof fields.audiophileGain));
    tag.encodingFlags = fields.encodingFlags;
    tag.bitRate = fields.bitRate;
    const uint32_t delayAndPadding = BigEndian(fields.delayAndPadding, sizeof fields.delayAndPadding);
    tag.encoderDelay = static_cast<uint16_t>(delayAndPadding >> 12);
    tag.encoderPadding = static_cast<uint16_t>(delayAndPadding & kLameTagMaximumDelayOrPadding);
    tag.misc = fields.misc;
    tag.mp3Gain = fields.mp3Gain;
    tag.presetAndSurround = static_cast<uint16_t>(BigEndian(fields.presetAndSurround, sizeof fields.presetAndSurround));
    tag.musicLength = BigEndian(fields.musicLength, sizeof fields.musicLength);
    tag.musicCrc = static_cast<uint16_t>(BigEndian(fields.musicCrc, sizeof fields.musicCrc));
    return tag;
}

std::optional<FoundLameTag> FindLameTag(const FrameHeader& header, const uint8_t* frame, int32_t availableByteCount) {
    if (!frame || header.layer != 3) return std::nullopt;
    const int32_t frameByteCount = header.FrameByteCount();
    // If the header gives no frame length, the bytes at hand are the only bound.
    const int32_t byteCount = frameByteCount > 0 ? std::min(availableByteCount, frameByteCount) : availableByteCount;
    const int32_t xingOffset = header.SideInfoEndOffset();
    // Eight bytes hold the tag's name and its flags, and must be there before either is read.
    if (byteCount < xingOffset + kXingFrameCountOffset || !IsXingTag(frame + xingOffset)) return std::nullopt;
    const uint32_t flags = BigEndian(frame + xingOffset + kXingFlagsOffset, 4);
    // The tag has no fixed place: each optional Xing field that the flags announce moves it back.
    // With all four it is 120 bytes on: 8 for name and flags, 4 + 4 for the counts, 100 for the
    // seek table, 4 for the quality.
    const int32_t tagOffset = xingOffset + XingTagByteCount(flags);
    if (byteCount < tagOffset + static_cast<int32_t>(kLameTagByteCount)) return std::nullopt;
    const uint8_t* tagBytes = frame + tagOffset;
    if (tagBytes[0] == 0) return std::nullopt;  // no encoder wrote it
    const int32_t crcOffset = tagOffset + static_cast<int32_t>(kLameTagCrcOffset);
    // The second reading is tried only when the first fails; it gets both the bytes at hand and
    // the frame's full length, as its span may reach beyond the tag.
    if (!CrcMatchesPrefix(frame, crcOffset) && !CrcMatchesFixedSpan(frame, byteCount, frameByteCount, crcOffset))
        return std::nullopt;

    FoundLameTag found;
    found.tag = DecodeLameTag(tagBytes);
    found.offset = tagOffset;
    // Needs no length check of its own: when this flag is set, the count lies in front of the tag,
    // which is known to be complete.
    if (flags & kXingHasFrames) found.frameCount = BigEndian(frame + xingOffset + kXingFrameCountOffset, 4);
    return found;
}

}  // namespace codec
