#include "cli/files/encoder_facts.h"

#include <cstdio>

#include "codec/lame_tag.h"
#include "codec/vbr_header.h"

namespace cli {
namespace {

constexpr int32_t kXingFlagsOffset = 4;  // from the Xing tag
constexpr uint32_t kXingHasQuality = 0x8;
constexpr int32_t kXingQualityByteCount = 4;  // the last of the fields the flags announce
constexpr int32_t kLowpassStepHz = 100;
constexpr uint8_t kBitRateOrMore = 255;  // the tag's bit rate field: this many kbit/s or more

uint32_t BigEndian32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

// The Xing tag's quality field, which LAME fills with 100 - 10 x its VBR quality - its quality step.
std::optional<uint32_t> XingQuality(const codec::FrameHeader& header, const uint8_t* frame, int32_t byteCount) {
    const int32_t xingOffset = header.SideInfoEndOffset();
    if (byteCount < xingOffset + kXingFlagsOffset + 4) return std::nullopt;
    const uint32_t flags = BigEndian32(frame + xingOffset + kXingFlagsOffset);
    if (!(flags & kXingHasQuality)) return std::nullopt;
    const int32_t at = xingOffset + codec::XingTagByteCount(flags) - kXingQualityByteCount;
    if (at + kXingQualityByteCount > byteCount) return std::nullopt;
    return BigEndian32(frame + at);
}

// lame's -m letter for the tag's stereo mode.
const char* ModeLetter(int mode) {
    static const char* const kLetters[] = {"m", "s", "d", "j", "f", "a", "i"};
    return mode < 7 ? kLetters[mode] : nullptr;
}

std::string Kilohertz(int32_t hz) {
    char text[16];
    if (hz % 1000 == 0) std::snprintf(text, sizeof text, "%d", hz / 1000);
    else std::snprintf(text, sizeof text, "%.1f", hz / 1000.0);
    return text;
}

}  // namespace

std::optional<EncoderFacts> ReadEncoderFacts(const codec::FrameHeader& header, const uint8_t* frame,
                                             int32_t byteCount) {
    const auto found = codec::FindLameTag(header, frame, byteCount);
    if (!found) return std::nullopt;
    const codec::LameTag& tag = found->tag;
    EncoderFacts facts;
    for (char c : tag.encoderVersion)
        if (c >= 0x20 && c < 0x7F) facts.version += c;
    while (!facts.version.empty() && facts.version.back() == ' ') facts.version.pop_back();
    facts.delaySamples = tag.encoderDelay;
    facts.paddingSamples = tag.encoderPadding;
    facts.lowpassHz = tag.lowpass * kLowpassStepHz;
    // Only LAME fills the fields behind the version; FFmpeg leaves them zero but for delay and padding.
    const int method = tag.revisionAndMethod & 0x0F;
    const bool constant = method == 1 || method == 8, average = method == 2 || method == 9,
               variable = method >= 3 && method <= 5;
    facts.method = constant ? "CBR" : average ? "ABR" : variable ? "VBR" : "";
    if (facts.method.empty()) return facts;

    std::string settings;
    auto add = [&](const std::string& option) { settings += (settings.empty() ? "" : " ") + option; };
    if (const char* mode = ModeLetter((tag.misc >> 2) & 0x7)) add(std::string("-m ") + mode);
    const auto quality = XingQuality(header, frame, byteCount);
    if (quality && *quality <= 100) {
        if (variable) add("-V " + std::to_string((100 - *quality) / 10));
        add("-q " + std::to_string((100 - *quality) % 10));
    }
    if (tag.lowpass != 0) add("--lowpass " + Kilohertz(facts.lowpassHz));
    if (method == 3) add("--vbr-old");
    if (method == 4) add("--vbr-new");
    if (tag.bitRate != 0 && tag.bitRate != kBitRateOrMore) {
        // A VBR tag holds the lowest bit rate allowed, an ABR tag the average.
        add((average ? "--abr " : "-b ") + std::to_string(tag.bitRate));
    }
    facts.settings = settings;
    return facts;
}

}  // namespace cli
