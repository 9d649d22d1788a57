/*
 * Converts between the four bytes of an MPEG audio frame header and a FrameHeader, and derives
 * rates, sample counts and frame length from the header's indices. ParseFrameHeader refuses
 * reserved values, while Encode masks the indices to their field widths and writes the same bit
 * layout back, so the two must change together. Rows of the sample rate table and the version bits
 * follow the numeric values of MpegVersion, which serve as array indices. Forward lookups answer 0
 * for an index out of range, reverse lookups answer nothing.
 */
#include "codec/frame_header.h"

namespace codec {
namespace {

// kbit/s by [table][index]; tables: MPEG-1 Layer I, II, III; MPEG-2/2.5 Layer I; MPEG-2/2.5 Layers II and III.
constexpr int32_t kBitRateKbps[5][kBitRateIndexCount] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
};

constexpr int32_t kSampleRateHz[3][kSampleRateIndexCount] = {
    {44100, 48000, 32000},  // MPEG-1
    {22050, 24000, 16000},  // MPEG-2
    {11025, 12000, 8000},   // MPEG 2.5
};

constexpr int32_t kForbiddenBitRateIndex = 15;
constexpr int32_t kReservedSampleRateIndex = 3;

// Needs a layer from 1 to 3, which BitRateFor checks first; layer 0 of MPEG-1 would give row -1.
int BitRateTable(MpegVersion version, int32_t layer) {
    if (version == MpegVersion::kMpeg1) return layer - 1;
    return layer == 1 ? 3 : 4;
}

}  // namespace

int32_t BitRateFor(MpegVersion version, int32_t layer, int32_t bitRateIndex) {
    if (layer < 1 || layer > 3 || bitRateIndex < 0 || bitRateIndex >= kBitRateIndexCount) return 0;
    return kBitRateKbps[BitRateTable(version, layer)][bitRateIndex] * 1000;
}

int32_t SampleRateFor(MpegVersion version, int32_t sampleRateIndex) {
    if (sampleRateIndex < 0 || sampleRateIndex >= kSampleRateIndexCount) return 0;
    return kSampleRateHz[static_cast<int>(version)][sampleRateIndex];
}

// The search leaves out indices 0 and 15, whose table entries are 0, so a bit rate of 0 finds
// nothing rather than free format.
std::optional<int32_t> BitRateIndexFor(MpegVersion version, int32_t layer, int32_t bitRate) {
    for (int32_t index = 1; index < kForbiddenBitRateIndex; ++index)
        if (BitRateFor(version, layer, index) == bitRate) return index;
    return std::nullopt;
}

// No rate occurs twice in the table, so the rate alone fixes the version: 24000 gives MPEG-2 with
// index 1.
std::optional<SampleRateCode> SampleRateCodeFor(int32_t sampleRate) {
    for (int version = 0; version < 3; ++version)
        for (int32_t index = 0; index < kSampleRateIndexCount; ++index)
            if (kSampleRateHz[version][index] == sampleRate)
                return SampleRateCode{static_cast<MpegVersion>(version), index};
    return std::nullopt;
}

int32_t FrameHeader::BitRate() const { return BitRateFor(version, layer, bitRateIndex); }

int32_t FrameHeader::SampleRate() const { return SampleRateFor(version, sampleRateIndex); }

int32_t FrameHeader::SamplesPerFrame() const {
    if (layer == 1) return 384;
    if (layer == 2 || version == MpegVersion::kMpeg1) return 1152;
    return 576;  // Layer III of MPEG-2 and 2.5 has one granule
}

int32_t FrameHeader::SideInfoByteCount() const {
    if (layer != 3) return 0;
    const bool mono = channelMode == ChannelMode::kMono;
    if (version == MpegVersion::kMpeg1) return mono ? 17 : 32;
    return mono ? 9 : 17;
}

int32_t FrameHeader::FrameByteCountForBitRate(int32_t bitRate) const {
    const int32_t sampleRate = SampleRate();
    if (bitRate <= 0 || sampleRate <= 0) return 0;
    const int32_t slotByteCount = SlotByteCount();
    // SamplesPerFrame() / 8 turns bit/s into bytes per frame, and the division truncates to whole
    // slots before padding adds one. At 128000 bit/s and 44100 Hz, MPEG-1 Layer III gives 144 *
    // 128000 / 44100 = 417 bytes, 418 when padded.
    const int64_t slots = int64_t{SamplesPerFrame()} / 8 * bitRate / slotByteCount / sampleRate;
    return static_cast<int32_t>((slots + (padded ? 1 : 0)) * slotByteCount);
}

// Bit rate, padding and channel mode are left out because they may differ from frame to frame
// within a stream.
bool FrameHeader::SameStreamAs(const FrameHeader& other) const {
    return version == other.version && layer == other.layer && sampleRateIndex == other.sampleRateIndex;
}

std::array<uint8_t, kFrameHeaderByteCount> FrameHeader::Encode() const {
    static constexpr uint32_t kVersionBits[3] = {3, 2, 0};
    uint32_t word = 0xFFE00000u;
    word |= kVersionBits[static_cast<int>(version)] << 19;
    word |= static_cast<uint32_t>(4 - layer) << 17;
    // The protection bit is inverted: 0 says that a CRC follows. An MPEG-1 Layer III header
    // without a CRC therefore starts with FF FB.
    word |= (hasCrc ? 0u : 1u) << 16;
    word |= static_cast<uint32_t>(bitRateIndex & 0xF) << 12;
    word |= static_cast<uint32_t>(sampleRateIndex & 0x3) << 10;
    word |= (padded ? 1u : 0u) << 9;
    word |= (privateBit ? 1u : 0u) << 8;
    word |= static_cast<uint32_t>(channelMode) << 6;
    word |= static_cast<uint32_t>(modeExtension & 0x3) << 4;
    word |= (copyright ? 1u : 0u) << 3;
    word |= (original ? 1u : 0u) << 2;
    word |= static_cast<uint32_t>(emphasis & 0x3);
    return {static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 8),
            static_cast<uint8_t>(word)};
}

std::optional<FrameHeader> ParseFrameHeader(const uint8_t* bytes, size_t byteCount) {
    if (!bytes || byteCount < kFrameHeaderByteCount) return std::nullopt;
    const uint32_t word = uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
    // Eleven sync bits are tested, not twelve, because the bit after them belongs to the version
    // and is 0 in MPEG 2.5.
    if ((word & 0xFFE00000u) != 0xFFE00000u) return std::nullopt;
    FrameHeader header;
    switch ((word >> 19) & 0x3) {
        case 0: header.version = MpegVersion::kMpeg25; break;
        case 2: header.version = MpegVersion::kMpeg2; break;
        case 3: header.version = MpegVersion::kMpeg1; break;
        default: return std::nullopt;
    }
    const uint32_t layerBits = (word >> 17) & 0x3;
    if (layerBits == 0) return std::nullopt;
    header.layer = static_cast<int32_t>(4 - layerBits);
    header.hasCrc = ((word >> 16) & 0x1) == 0;
    header.bitRateIndex = static_cast<int32_t>((word >> 12) & 0xF);
    if (header.bitRateIndex == kForbiddenBitRateIndex) return std::nullopt;
    header.sampleRateIndex = static_cast<int32_t>((word >> 10) & 0x3);
    if (header.sampleRateIndex == kReservedSampleRateIndex) return std::nullopt;
    header.padded = (word >> 9) & 0x1;
    header.privateBit = (word >> 8) & 0x1;
    header.channelMode = static_cast<ChannelMode>((word >> 6) & 0x3);
    header.modeExtension = static_cast<int32_t>((word >> 4) & 0x3);
    header.copyright = (word >> 3) & 0x1;
    header.original = (word >> 2) & 0x1;
    header.emphasis = static_cast<int32_t>(word & 0x3);
    return header;
}

}  // namespace codec
