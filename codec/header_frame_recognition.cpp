/*
 * Reads a stream's first frame to learn how many samples to skip and how many to keep.
 * FindLengthInfo finds the record that BuildHeaderFramePatch puts behind the LAME tag, and
 * RecordedLength decides whether its length counts; EncoderLength derives a length from the LAME
 * tag instead. LibrarySwallowsFirstFrame repeats the decoder library's test for a Xing frame. The
 * bytes passed in start at the frame's header and may be cut short.
 */
#include "codec/header_frame_recognition.h"

#include <algorithm>

#include "codec/bit_reservoir.h"
#include "codec/decoder_delay.h"
#include "codec/header_frame.h"
#include "codec/lame_tag.h"
#include "codec/vbr_header.h"

namespace codec {
namespace {

constexpr int32_t kXingNameByteCount = 4;    // "Xing" or "Info"
constexpr int32_t kXingFieldsByteCount = 8;  // the name and its flags
// The library's test for a Xing frame leaves the side information's first two bytes out.
constexpr int32_t kUncheckedSideInfoByteCount = 2;

bool SideInfoIsZero(const FrameHeader& header, const uint8_t* frame) {
    return std::all_of(frame + SideInfoOffset(header), frame + header.SideInfoEndOffset(),
                       [](uint8_t b) { return b == 0; });
}

bool LengthKnown(uint32_t length) { return length != 0 && length != kLengthUnknown; }

}  // namespace

std::optional<LengthInfo> FindLengthInfo(const LocatedFrame& frame, const uint8_t* bytes, int32_t byteCount) {
    const FrameHeader& header = frame.header;
    const int32_t available = std::min(byteCount, frame.byteCount);
    const int32_t tagOffset = header.SideInfoEndOffset();
    // The size test comes first because the side information and flags are read without further
    // checks.
    if (header.layer != 3 || available < tagOffset + kXingFieldsByteCount || !SideInfoIsZero(header, bytes))
        return std::nullopt;
    const uint8_t* tag = bytes + tagOffset;
    if (!IsXingTag(tag)) return std::nullopt;
    const uint32_t flags = tag[7];  // every flag sits in the last byte of the field
    // Follows the writer's layout: with flags 0x3 the record lies 8 + 8 bytes plus the LAME tag's
    // room after tagOffset, even where that room is zero.
    const int32_t recordOffset = tagOffset + XingTagByteCount(flags) + HeaderFrameLayout::kLameTagByteCount;
    if (available < recordOffset + static_cast<int32_t>(kLengthInfoRecordByteCount)) return std::nullopt;
    return ParseLengthInfoRecord(bytes + recordOffset, kLengthInfoRecordByteCount);
}

std::optional<StreamLength> RecordedLength(const LengthInfo& record, const LocatedFrame& frame, const uint8_t* bytes,
                                           int32_t byteCount) {
    // Zero is ambiguous, as BuildHeaderFrame starts with an all-zero record. It counts as a real,
    // empty length only when a LAME tag is there too.
    const bool known = LengthKnown(record.lengthFrameCount) ||
                       (record.lengthFrameCount == 0 && FindLameTag(frame.header, bytes, byteCount));
    if (!known) return std::nullopt;
    return StreamLength{record.delayFrameCount, record.lengthFrameCount};
}

std::optional<StreamLength> EncoderLength(const LocatedFrame& frame, const uint8_t* bytes, int32_t byteCount) {
    const auto found = FindLameTag(frame.header, bytes, byteCount);
    if (!found || !found->frameCount || *found->frameCount == 0) return std::nullopt;
    const uint64_t decodedFrameCount =
        uint64_t{*found->frameCount} * static_cast<uint64_t>(frame.header.SamplesPerFrame());
    const uint64_t trimmedFrameCount = uint64_t{found->tag.encoderDelay} + found->tag.encoderPadding;
    // 100 frames of 1152 samples with delay 576 and padding 1000 leave 115200 - 1576 = 113624.
    // Trimming more than was decoded gives 0, where the unsigned subtraction would wrap.
    const uint64_t frameCount = decodedFrameCount > trimmedFrameCount ? decodedFrameCount - trimmedFrameCount : 0;
    // Keeps a computed length from being taken for the unknown marker.
    if (frameCount >= kLengthUnknown) return std::nullopt;
    // The decoder's own delay moves the start but leaves the length as it is.
    return StreamLength{static_cast<uint32_t>(found->tag.encoderDelay + kDecoderDelaySampleFrameCount),
                        static_cast<uint32_t>(frameCount)};
}

bool LibrarySwallowsFirstFrame(const LocatedFrame& frame, const uint8_t* input, int32_t inputByteCount) {
    const FrameHeader& header = frame.header;
    // Counts no CRC between header and side information. For MPEG-1 stereo, 30 of the 32 side
    // information bytes are then tested.
    const int32_t tagOffset = static_cast<int32_t>(kFrameHeaderByteCount) + header.SideInfoByteCount();
    if (header.layer != 3 || frame.byteCount < tagOffset + kXingFieldsByteCount ||
        inputByteCount < tagOffset + kXingNameByteCount)
        return false;
    return std::all_of(input + kFrameHeaderByteCount + kUncheckedSideInfoByteCount, input + tagOffset,
                       [](uint8_t b) { return b == 0; }) &&
           IsXingTag(input + tagOffset);
}

}  // namespace codec
