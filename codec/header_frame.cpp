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
    const auto headerBytes = layout.header.Encode();
    std::copy(headerBytes.begin(), headerBytes.end(), frame.begin());
    std::memcpy(frame.data() + layout.tagOffset, kInfoTag, HeaderFrameLayout::kTagFieldByteCount);
    PutBigEndian32(frame.data() + layout.tagOffset + HeaderFrameLayout::kTagFieldByteCount, kInfoFlagsFramesAndBytes);
    return frame;
}

HeaderFramePatch BuildHeaderFramePatch(uint32_t audioFrameCount, uint32_t streamByteCount, const LengthInfoBytes& record) {
    HeaderFramePatch patch{};
    PutBigEndian32(patch.data(), audioFrameCount);
    PutBigEndian32(patch.data() + HeaderFrameLayout::kTagFieldByteCount, streamByteCount);
    std::copy(record.begin(), record.end(), patch.end() - static_cast<std::ptrdiff_t>(record.size()));
    return patch;
}

}  // namespace codec
