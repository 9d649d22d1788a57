#include "codec/header_frame.h"

#include <algorithm>
#include <cstring>

namespace codec {
namespace {

constexpr char kInfoTag[] = "Info";  // the constant-bit-rate spelling of the Xing tag
constexpr uint32_t kInfoFlagsFramesAndBytes = 0x3;
constexpr int32_t kLayer3 = 3;

void PutBigEndian32(uint8_t* bytes, uint32_t value) {
    bytes[0] = static_cast<uint8_t>(value >> 24);
    bytes[1] = static_cast<uint8_t>(value >> 16);
    bytes[2] = static_cast<uint8_t>(value >> 8);
    bytes[3] = static_cast<uint8_t>(value);
}

// Header, its CRC, the longest side information (MPEG-1 stereo), "Info", flags and both counts.
constexpr int32_t kLongestSideInfoByteCount = 32;
constexpr int32_t kFrameStartCapacity = static_cast<int32_t>(kFrameHeaderByteCount) + 2 + kLongestSideInfoByteCount +
                                        4 * HeaderFrameLayout::kTagFieldByteCount;

// The frame up to the counts: header, zero side information, "Info" and its flags.
void PutFrameStart(const HeaderFrameLayout& layout, uint8_t* frame) {
    const auto headerBytes = layout.header.Encode();
    std::copy(headerBytes.begin(), headerBytes.end(), frame);
    std::memcpy(frame + layout.tagOffset, kInfoTag, HeaderFrameLayout::kTagFieldByteCount);
    PutBigEndian32(frame + layout.tagOffset + HeaderFrameLayout::kTagFieldByteCount, kInfoFlagsFramesAndBytes);
}

}  // namespace

std::optional<HeaderFrameLayout> PlanHeaderFrame(int32_t sampleRate, ChannelMode channelMode, int32_t bitRate) {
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
    layout.tagOffset = layout.header.SideInfoEndOffset();
    layout.patchOffset = layout.tagOffset + 2 * HeaderFrameLayout::kTagFieldByteCount;
    const int32_t neededByteCount = layout.patchOffset + HeaderFrameLayout::kPatchByteCount;

    // The stream's own bit rate when it is large enough, else the next ones up.
    for (int32_t index = *streamIndex; index < kBitRateIndexCount - 1; ++index) {
        layout.header.bitRateIndex = index;
        layout.frameByteCount = layout.header.FrameByteCount();
        if (layout.frameByteCount >= neededByteCount) return layout;
    }
    return std::nullopt;
}

std::vector<uint8_t> BuildHeaderFrame(const HeaderFrameLayout& layout) {
    std::vector<uint8_t> frame(static_cast<size_t>(layout.frameByteCount), 0);
    PutFrameStart(layout, frame.data());
    return frame;
}

HeaderFramePatch BuildHeaderFramePatch(const HeaderFrameLayout& layout, uint32_t audioFrameCount,
                                       uint32_t streamByteCount, const LameTag& lameTag, const LengthInfoBytes& record) {
    HeaderFramePatch patch{};
    uint8_t* const counts = patch.data();
    PutBigEndian32(counts, audioFrameCount);
    PutBigEndian32(counts + HeaderFrameLayout::kTagFieldByteCount, streamByteCount);

    // The tag CRC covers the frame from its first byte: header, side information, "Info", flags, counts.
    std::array<uint8_t, kFrameStartCapacity> prefix{};
    PutFrameStart(layout, prefix.data());
    const size_t countsByteCount = 2 * HeaderFrameLayout::kTagFieldByteCount;
    std::copy_n(counts, countsByteCount, prefix.data() + layout.patchOffset);
    const auto tag = BuildLameTag(lameTag, prefix.data(), static_cast<size_t>(layout.patchOffset) + countsByteCount);
    std::copy(tag.begin(), tag.end(), counts + countsByteCount);
    std::copy(record.begin(), record.end(), patch.end() - static_cast<std::ptrdiff_t>(record.size()));
    return patch;
}

}  // namespace codec
