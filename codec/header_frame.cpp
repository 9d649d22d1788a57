/*
 * Lays out and writes the frame that opens an exported stream. PlanHeaderFrame settles a layout
 * once, and that same layout must then go to BuildHeaderFrame, which writes the frame with empty
 * fields, and to BuildHeaderFramePatch, which makes the bytes that replace those at patchOffset
 * when the counts are known. Both write the frame's start through PutFrameStart, so the tag CRC
 * taken while patching covers the same leading bytes as the frame already written. No state is
 * kept between the calls; the layout carries it all.
 */
#include "codec/header_frame.h"

#include <algorithm>
#include <cstring>

namespace codec {
namespace {

constexpr char kInfoTag[] = "Info";  // the constant-bit-rate spelling of the Xing tag
constexpr char kXingTag[] = "Xing";
// The fields a constant-rate frame holds, tried in order: every one, the quality without the table, the counts,
// the frame count alone.
constexpr uint32_t kFieldChoices[] = {
    HeaderFrameLayout::kEveryField,
    HeaderFrameLayout::kFramesFlag | HeaderFrameLayout::kBytesFlag | HeaderFrameLayout::kQualityFlag,
    HeaderFrameLayout::kFramesFlag | HeaderFrameLayout::kBytesFlag,
    HeaderFrameLayout::kFramesFlag,
};
constexpr int32_t kLayer3 = 3;
// libmp3lame's header frame bit rates for variable-rate streams, by MPEG version (kbit/s).
constexpr int32_t kVariableHeaderKbpsMpeg1 = 128;
constexpr int32_t kVariableHeaderKbpsMpeg2 = 64;
constexpr int32_t kVariableHeaderKbpsMpeg25 = 32;

void PutBigEndian32(uint8_t* bytes, uint32_t value) {
    bytes[0] = static_cast<uint8_t>(value >> 24);
    bytes[1] = static_cast<uint8_t>(value >> 16);
    bytes[2] = static_cast<uint8_t>(value >> 8);
    bytes[3] = static_cast<uint8_t>(value);
}

// Header, its CRC, the longest side information (MPEG-1 stereo), the tag, its flags, counts and seek fields.
constexpr int32_t kLongestSideInfoByteCount = 32;
// At most 4 + 2 + 32 + 8 + 12 = 58 bytes plus the seek table. A new field in front of the LAME tag
// must be added here too, or the copy into the prefix in BuildHeaderFramePatch runs past its
// buffer.
constexpr int32_t kFrameStartCapacity = static_cast<int32_t>(kFrameHeaderByteCount) + 2 + kLongestSideInfoByteCount +
                                        2 * HeaderFrameLayout::kTagFieldByteCount +
                                        3 * HeaderFrameLayout::kTagFieldByteCount +
                                        static_cast<int32_t>(kXingSeekTableEntryCount);

// The frame up to its fields: header, zero side information, the tag and its flags.
void PutFrameStart(const HeaderFrameLayout& layout, uint8_t* frame) {
    const auto headerBytes = layout.header.Encode();
    std::copy(headerBytes.begin(), headerBytes.end(), frame);
    // Copies four characters, without the literal's terminator. The side information is not
    // written here, so the caller's buffer must already be zero.
    std::memcpy(frame + layout.tagOffset, layout.variableBitRate ? kXingTag : kInfoTag,
                HeaderFrameLayout::kTagFieldByteCount);
    // Big-endian order puts the flag bits in the field's fourth byte, the one FindLengthInfo
    // reads.
    PutBigEndian32(frame + layout.tagOffset + HeaderFrameLayout::kTagFieldByteCount, layout.xingFlags);
}

}  // namespace

// Gives 0 for a sample rate that has no code in the frame header.
int32_t VariableHeaderFrameBitRate(int32_t sampleRate) {
    const std::optional<SampleRateCode> rateCode = SampleRateCodeFor(sampleRate);
    if (!rateCode) return 0;
    switch (rateCode->version) {
        case MpegVersion::kMpeg1: return kVariableHeaderKbpsMpeg1 * 1000;
        case MpegVersion::kMpeg2: return kVariableHeaderKbpsMpeg2 * 1000;
        default: return kVariableHeaderKbpsMpeg25 * 1000;
    }
}

// Flags 0x3 give 4 + 4 = 8 bytes, 0xB gives 12, and 0xF gives 12 plus one byte per seek table
// entry.
int32_t HeaderFrameLayout::FieldsByteCount() const {
    int32_t byteCount = 0;
    for (const uint32_t flag : {kFramesFlag, kBytesFlag, kQualityFlag})
        if (xingFlags & flag) byteCount += kTagFieldByteCount;
    if (xingFlags & kSeekTableFlag) byteCount += static_cast<int32_t>(kXingSeekTableEntryCount);
    return byteCount;
}

std::optional<HeaderFrameLayout> PlanHeaderFrame(int32_t sampleRate, ChannelMode channelMode, int32_t bitRate,
                                                 bool variableBitRate) {
    const std::optional<SampleRateCode> rateCode = SampleRateCodeFor(sampleRate);
    if (!rateCode) return std::nullopt;
    const std::optional<int32_t> streamIndex = BitRateIndexFor(rateCode->version, kLayer3, bitRate);
    if (!streamIndex) return std::nullopt;

    HeaderFrameLayout layout;
    layout.header.version = rateCode->version;
    layout.header.layer = kLayer3;
    layout.header.sampleRateIndex = rateCode->sampleRateIndex;
    layout.header.channelMode = channelMode;
    layout.header.original = true;  // as the audio frames that follow
    layout.variableBitRate = variableBitRate;
    // Needs the version and channel mode set above, since they decide the side information's
    // length. For MPEG-1 stereo without a CRC the tag starts at 4 + 32 = 36 and the patch at 36 +
    // 8 = 44.
    layout.tagOffset = layout.header.SideInfoEndOffset();
    layout.patchOffset = layout.tagOffset + 2 * HeaderFrameLayout::kTagFieldByteCount;

    // The stream's own bit rate when something fits, else the next ones up.
    for (int32_t index = *streamIndex; index < kBitRateIndexCount - 1; ++index) {
        // The frame length follows from this index, so it is set first: 128 kbit/s at 44100 Hz
        // gives 144 * 128000 / 44100, or 417 bytes rounded down.
        layout.header.bitRateIndex = index;
        layout.frameByteCount = layout.header.FrameByteCount();
        // A constant-rate frame moved to a higher bit rate leaves its LAME tag zero.
        // PatchByteCount still counts the tag's room, so the record stays at the offset
        // FindLengthInfo computes.
        layout.lameTag = variableBitRate || index == *streamIndex;
        for (const uint32_t flags : kFieldChoices) {
            layout.xingFlags = flags;
            if (layout.frameByteCount >= layout.patchOffset + layout.PatchByteCount()) return layout;
            // A variable-rate stream takes every field or a larger frame; the shorter choices are
            // not tried.
            if (variableBitRate) break;
        }
    }
    return std::nullopt;
}

std::vector<uint8_t> BuildHeaderFrame(const HeaderFrameLayout& layout) {
    std::vector<uint8_t> frame(static_cast<size_t>(layout.frameByteCount), 0);
    PutFrameStart(layout, frame.data());
    return frame;
}

HeaderFramePatch BuildHeaderFramePatch(const HeaderFrameLayout& layout, uint32_t audioFrameCount,
                                       uint32_t streamByteCount, const SeekFields& seekFields, const LameTag& lameTag,
                                       const LengthInfoBytes& record) {
    HeaderFramePatch patch(static_cast<size_t>(layout.PatchByteCount()), 0);
    uint8_t* const fields = patch.data();
    size_t fieldsByteCount = 0;
    auto put = [&](uint32_t value) {
        PutBigEndian32(fields + fieldsByteCount, value);
        fieldsByteCount += HeaderFrameLayout::kTagFieldByteCount;
    };
    // The order of these steps is the Xing tag's own. Readers locate a field only by the flags of
    // those before it, so a swap would make them misread the values.
    if (layout.xingFlags & HeaderFrameLayout::kFramesFlag) put(audioFrameCount);
    if (layout.xingFlags & HeaderFrameLayout::kBytesFlag) put(streamByteCount);
    if (layout.xingFlags & HeaderFrameLayout::kSeekTableFlag) {
        std::copy(seekFields.table.begin(), seekFields.table.end(), fields + fieldsByteCount);
        fieldsByteCount += seekFields.table.size();
    }
    if (layout.xingFlags & HeaderFrameLayout::kQualityFlag) put(seekFields.quality);
    // Placed from the patch's end rather than after the last field, which leaves the LAME tag's
    // room between them, zero when the layout has no tag.
    std::copy(record.begin(), record.end(), patch.end() - static_cast<std::ptrdiff_t>(record.size()));
    if (!layout.lameTag) return patch;

    // The tag CRC covers the frame from its first byte: header, side information, the tag and its fields.
    std::array<uint8_t, kFrameStartCapacity> prefix{};
    // The zeroed prefix already stands for the side information. The record lies behind the LAME
    // tag, outside the bytes this CRC covers.
    PutFrameStart(layout, prefix.data());
    std::copy_n(fields, fieldsByteCount, prefix.data() + layout.patchOffset);
    const auto tag = BuildLameTag(lameTag, prefix.data(), static_cast<size_t>(layout.patchOffset) + fieldsByteCount);
    std::copy(tag.begin(), tag.end(), fields + fieldsByteCount);
    return patch;
}

}  // namespace codec
