/*
 * Holds the MPEG audio frame header code to literal expected values. Parse() turns four
 * hand-written bytes into an optional FrameHeader, whose derived rates, channel count and lengths
 * are compared with the table, and Encode() must give the same bytes back. Further tests cover
 * refused input, free format and the sample-rate and bit-rate lookups. The tests share no state.
 */
#include "codec/frame_header.h"

#include <gtest/gtest.h>

namespace {

using codec::ChannelMode;
using codec::FrameHeader;
using codec::MpegVersion;
using codec::ParseFrameHeader;

std::optional<FrameHeader> Parse(std::array<uint8_t, 4> bytes) { return ParseFrameHeader(bytes.data(), bytes.size()); }

// Frame lengths as every Layer III encoder writes them.
TEST(FrameHeaderTest, ParsesKnownHeaders) {
    struct Case {
        std::array<uint8_t, 4> bytes;
        MpegVersion version;
        int32_t layer, bitRate, sampleRate, channels, samplesPerFrame, sideInfoByteCount, frameByteCount;
    };
    const Case cases[] = {
        {{0xFF, 0xFB, 0x90, 0x64}, MpegVersion::kMpeg1, 3, 128000, 44100, 2, 1152, 32, 417},
        {{0xFF, 0xFB, 0x92, 0x64}, MpegVersion::kMpeg1, 3, 128000, 44100, 2, 1152, 32, 418},  // padded
        {{0xFF, 0xFB, 0x94, 0xC4}, MpegVersion::kMpeg1, 3, 128000, 48000, 1, 1152, 17, 384},
        {{0xFF, 0xFB, 0xE8, 0x44}, MpegVersion::kMpeg1, 3, 320000, 32000, 2, 1152, 32, 1440},
        {{0xFF, 0xF3, 0x80, 0xC4}, MpegVersion::kMpeg2, 3, 64000, 22050, 1, 576, 9, 208},
        {{0xFF, 0xF3, 0x18, 0x44}, MpegVersion::kMpeg2, 3, 8000, 16000, 2, 576, 17, 36},
        {{0xFF, 0xE3, 0x18, 0xC4}, MpegVersion::kMpeg25, 3, 8000, 8000, 1, 576, 9, 72},
        {{0xFF, 0xE3, 0x84, 0x44}, MpegVersion::kMpeg25, 3, 64000, 12000, 2, 576, 17, 384},
        {{0xFF, 0xFD, 0xA0, 0x04}, MpegVersion::kMpeg1, 2, 192000, 44100, 2, 1152, 0, 626},
        {{0xFF, 0xFF, 0x30, 0x04}, MpegVersion::kMpeg1, 1, 96000, 44100, 2, 384, 0, 104},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bitRate << " " << c.sampleRate << " layer " << c.layer);
        const auto header = Parse(c.bytes);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->version, c.version);
        EXPECT_EQ(header->layer, c.layer);
        EXPECT_EQ(header->BitRate(), c.bitRate);
        EXPECT_EQ(header->SampleRate(), c.sampleRate);
        EXPECT_EQ(header->ChannelCount(), c.channels);
        EXPECT_EQ(header->SamplesPerFrame(), c.samplesPerFrame);
        EXPECT_EQ(header->SideInfoByteCount(), c.sideInfoByteCount);
        EXPECT_EQ(header->FrameByteCount(), c.frameByteCount);
        EXPECT_EQ(header->Encode(), c.bytes);
    }
}

// The offset counts the 4 header bytes and the CRC if there is one: 4 + 32 = 36, but 4 + 2 + 32 =
// 38 for 0xFA, whose cleared lowest bit announces a CRC.
TEST(FrameHeaderTest, XingOffsetsFollowTheSideInformation) {
    EXPECT_EQ(Parse({0xFF, 0xFB, 0x90, 0x64})->SideInfoEndOffset(), 36);  // MPEG-1 stereo
    EXPECT_EQ(Parse({0xFF, 0xFB, 0x90, 0xC4})->SideInfoEndOffset(), 21);  // MPEG-1 mono
    EXPECT_EQ(Parse({0xFF, 0xF3, 0x80, 0x44})->SideInfoEndOffset(), 21);  // MPEG-2 stereo
    EXPECT_EQ(Parse({0xFF, 0xE3, 0x80, 0xC4})->SideInfoEndOffset(), 13);  // MPEG 2.5 mono
    EXPECT_EQ(Parse({0xFF, 0xFA, 0x90, 0x64})->SideInfoEndOffset(), 38);  // with CRC
}

TEST(FrameHeaderTest, RefusesInvalidHeaders) {
    const std::array<uint8_t, 4> cases[] = {
        {0xFF, 0x7B, 0x90, 0x64},  // sync broken
        {0xFF, 0xEB, 0x90, 0x64},  // reserved version
        {0xFF, 0xF9, 0x90, 0x64},  // reserved layer
        {0xFF, 0xFB, 0xF0, 0x64},  // forbidden bit-rate index
        {0xFF, 0xFB, 0x9C, 0x64},  // reserved sample rate
    };
    for (const auto& bytes : cases) EXPECT_FALSE(Parse(bytes)) << std::hex << int(bytes[1]) << int(bytes[2]);
    // A good start is not enough: a header cut to three bytes is refused, and so is a null pointer
    // that comes with a full size of 4.
    const uint8_t short_[3] = {0xFF, 0xFB, 0x90};
    EXPECT_FALSE(ParseFrameHeader(short_, 3));
    EXPECT_FALSE(ParseFrameHeader(nullptr, 4));
}

// Bit-rate index 0 is valid but names no rate, so the length is 0 and a caller must supply the bit
// rate to get one. Code that steps by FrameByteCount() would not advance here.
TEST(FrameHeaderTest, FreeFormatHasNoTableLength) {
    const auto header = Parse({0xFF, 0xFB, 0x00, 0x64});
    ASSERT_TRUE(header);
    EXPECT_EQ(header->BitRate(), 0);
    EXPECT_EQ(header->FrameByteCount(), 0);
    EXPECT_EQ(header->FrameByteCountForBitRate(128000), 417);
}

TEST(FrameHeaderTest, LookupsCoverEveryRateOfEveryVersion) {
    const int32_t rates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
    for (const int32_t rate : rates) {
        const auto code = codec::SampleRateCodeFor(rate);
        ASSERT_TRUE(code) << rate;
        EXPECT_EQ(codec::SampleRateFor(code->version, code->sampleRateIndex), rate);
        // Index 1 is the lowest Layer III rate, which depends on the version: 32000 for MPEG-1
        // (32000 Hz and up), 8000 for the lower sample rates.
        const int32_t bitRate = code->version == MpegVersion::kMpeg1 ? 32000 : 8000;
        EXPECT_EQ(codec::BitRateIndexFor(code->version, 3, bitRate), 1) << rate;
    }
    // Lookups match exactly: 44000 is not taken for 44100. Index 14 is the last usable one, as 15
    // is forbidden.
    EXPECT_FALSE(codec::SampleRateCodeFor(44000));
    EXPECT_FALSE(codec::BitRateIndexFor(MpegVersion::kMpeg1, 3, 8000));
    EXPECT_EQ(codec::BitRateIndexFor(MpegVersion::kMpeg2, 3, 160000), 14);
}

}  // namespace
