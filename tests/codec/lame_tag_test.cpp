/*
 * Checks how the LAME tag is built, found and protected by its CRC. TaggedFrame lays out a header
 * frame in memory and has BuildLameTag() fill in the tag, then Find() runs FindLameTag() over the
 * result. Tests either compare what was found with SampleTag() or damage a copy of the frame and
 * expect the tag to be refused. The CRC functions and the packed delay and padding fields are also
 * tested on their own.
 */
#include "codec/lame_tag.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "codec/frame_header.h"

namespace {

using codec::FindLameTag;
using codec::FrameHeader;
using codec::LameTag;

// Xing flag bits: 1 is the frame count, 2 the byte count, 4 the 100-byte seek table and 8 the
// quality value. They decide how far behind the Xing identifier the LAME tag starts.
constexpr uint32_t kFramesAndBytes = 0x3;
constexpr uint32_t kAllXingFields = 0xF;

LameTag SampleTag() {
    LameTag tag;
    tag.encoderVersion = "LAME3.100";
    tag.revisionAndMethod = 0x01;
    tag.lowpass = 170;
    tag.encodingFlags = 0x24;
    tag.bitRate = 128;
    tag.encoderDelay = 576;
    tag.encoderPadding = 1404;
    tag.misc = 0x4E;
    tag.musicLength = 17135;
    tag.musicCrc = 0x9A99;
    return tag;
}

FrameHeader Header(codec::MpegVersion version, int32_t sampleRateIndex, codec::ChannelMode mode, int32_t bitRateIndex) {
    FrameHeader header;
    header.version = version;
    header.sampleRateIndex = sampleRateIndex;
    header.channelMode = mode;
    header.bitRateIndex = bitRateIndex;
    return header;
}

// A header frame as an encoder writes it: zero side information, a Xing/"Info" tag with `flags`, then the
// LAME tag with its CRC over everything in front of it.
struct TaggedFrame {
    // Kept beside the bytes because FindLameTag() takes the parsed header as well, so changing
    // `bytes` does not change what Find() passes as the header.
    FrameHeader header;
    std::vector<uint8_t> bytes;
    int32_t tagOffset = 0;

    TaggedFrame(const FrameHeader& frameHeader, uint32_t flags, const LameTag& tag, uint32_t frameCount = 40)
        : header(frameHeader), bytes(static_cast<size_t>(frameHeader.FrameByteCount()), 0) {
        const auto headerBytes = header.Encode();
        std::copy(headerBytes.begin(), headerBytes.end(), bytes.begin());
        const int32_t xing = header.SideInfoEndOffset();
        std::memcpy(bytes.data() + xing, "Info", 4);
        // Flags and frame count are big-endian 32-bit fields at +4 and +8, and only their lowest
        // bytes are written. A frame count above 255 would be cut, and the count has its place
        // only when flag bit 1 is set.
        bytes[static_cast<size_t>(xing) + 7] = static_cast<uint8_t>(flags);
        bytes[static_cast<size_t>(xing) + 11] = static_cast<uint8_t>(frameCount);
        // 8 bytes of identifier and flags, 4 for each number present and 100 for the seek table.
        // From a side information end at 36, flags 0x3 give 36 + 8 + 8 = 52, and 0xF give 36 + 8 +
        // 12 + 100 = 156.
        tagOffset = xing + 8 + 4 * ((flags & 1) + ((flags >> 1) & 1) + ((flags >> 3) & 1)) + ((flags & 4) ? 100 : 0);
        // Must come after the header, identifier, flags and count are written: the tag's CRC
        // covers these bytes, so a later change to them would make it wrong.
        const auto tagBytes = codec::BuildLameTag(tag, bytes.data(), static_cast<size_t>(tagOffset));
        std::copy(tagBytes.begin(), tagBytes.end(), bytes.begin() + tagOffset);
    }
    std::optional<codec::FoundLameTag> Find() const {
        return FindLameTag(header, bytes.data(), static_cast<int32_t>(bytes.size()));
    }
};

TEST(LameTagTest, CrcMatchesTheCheckValueAndRunsOnFromAStart) {
    const char* digits = "123456789";
    const auto* bytes = reinterpret_cast<const uint8_t*>(digits);
    EXPECT_EQ(codec::LameCrc16(bytes, 9), 0xBB3D);  // CRC-16/ARC
    // Passing the CRC of "1234" as the start for "56789" gives the CRC of the whole, so data can
    // be checksummed piece by piece.
    EXPECT_EQ(codec::LameCrc16(bytes + 4, 5, codec::LameCrc16(bytes, 4)), 0xBB3D);
}

TEST(LameTagTest, MusicCrcLeavesOutTheSkippedBytesWhateverTheBlocks) {
    std::vector<uint8_t> stream(1000);
    for (size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<uint8_t>(i * 7 + 3);
    const uint16_t expected = codec::LameCrc16(stream.data() + 417, stream.size() - 417);
    // The sizes place the end of the 417 skipped bytes differently: inside a block (100, where the
    // fifth block skips 17 bytes and counts 83), exactly between two blocks (1 and 417), one byte
    // before a block's end (418), and within a single block holding the whole stream (1000).
    for (const size_t block : {size_t{1}, size_t{100}, size_t{417}, size_t{418}, size_t{1000}}) {
        codec::LameMusicCrc crc(417);
        for (size_t at = 0; at < stream.size(); at += block)
            crc.Update(stream.data() + at, std::min(block, stream.size() - at));
        EXPECT_EQ(crc.Value(), expected) << block;
    }
}

TEST(LameTagTest, FieldsRoundTripInEveryLayout) {
    using codec::ChannelMode;
    using codec::MpegVersion;
    const FrameHeader headers[] = {
        Header(MpegVersion::kMpeg1, 0, ChannelMode::kJointStereo, 9),  // 44.1 kHz, 128 kbit/s
        Header(MpegVersion::kMpeg1, 0, ChannelMode::kMono, 5),
        Header(MpegVersion::kMpeg2, 0, ChannelMode::kJointStereo, 8),
        Header(MpegVersion::kMpeg25, 2, ChannelMode::kMono, 1),  // 8 kHz, 8 kbit/s: a 72-byte frame
    };
    for (const FrameHeader& header : headers) {
        for (const uint32_t flags : {kFramesAndBytes, kAllXingFields}) {
            // With the seek table, identifier to tag end takes 8 + 12 + 100 + 36 = 156 bytes after
            // the side information. That fits the 208-byte frames but not the 72-byte one.
            if (flags == kAllXingFields && header.FrameByteCount() < 200) continue;
            const TaggedFrame frame(header, flags, SampleTag());
            const auto found = frame.Find();
            ASSERT_TRUE(found) << header.FrameByteCount() << " " << flags;
            EXPECT_EQ(found->tag, SampleTag());
            EXPECT_EQ(found->offset, frame.tagOffset);
            EXPECT_EQ(found->frameCount, 40u);
        }
    }
}

TEST(LameTagTest, DelayAndPaddingAreTwelveBitsEachAndLimitedThere) {
    LameTag tag = SampleTag();
    tag.encoderDelay = 0xABC;
    tag.encoderPadding = 0xDEF;
    auto bytes = codec::BuildLameTag(tag, nullptr, 0);
    EXPECT_EQ(bytes[21], 0xAB);
    EXPECT_EQ(bytes[22], 0xCD);
    EXPECT_EQ(bytes[23], 0xEF);
    // Values beyond 12 bits stop at 4095 and do not wrap: keeping just the low bits would turn
    // 4096 into 0 and 5000 into 904.
    tag.encoderDelay = 5000;
    tag.encoderPadding = 4096;
    bytes = codec::BuildLameTag(tag, nullptr, 0);
    EXPECT_EQ(codec::DecodeLameTag(bytes.data()).encoderDelay, 0xFFF);
    EXPECT_EQ(codec::DecodeLameTag(bytes.data()).encoderPadding, 0xFFF);
}

TEST(LameTagTest, AnyChangeInFrontOfTheTagCrcHidesTheTagAndNothingBehindItDoes) {
    const FrameHeader header = Header(codec::MpegVersion::kMpeg1, 0, codec::ChannelMode::kJointStereo, 9);
    const TaggedFrame good(header, kFramesAndBytes, SampleTag());
    ASSERT_TRUE(good.Find());
    const int32_t crcEnd = good.tagOffset + 36;
    for (int32_t at = 4; at < crcEnd; ++at) {
        // A fresh copy each round, so that exactly one bit is wrong. The range ends with the
        // stored CRC itself, so damage there hides the tag too.
        TaggedFrame bad = good;
        bad.bytes[static_cast<size_t>(at)] ^= 0x10;
        EXPECT_FALSE(bad.Find()) << "byte " << at;
    }
    TaggedFrame after = good;
    after.bytes[static_cast<size_t>(crcEnd)] = 0xB4;  // where the length info record follows
    EXPECT_TRUE(after.Find());
}

TEST(LameTagTest, EmptyOrCutTagsAreNotFound) {
    const FrameHeader header = Header(codec::MpegVersion::kMpeg1, 0, codec::ChannelMode::kJointStereo, 9);
    LameTag unnamed = SampleTag();
    // The CRC is built over the empty name and therefore matches, so the missing name alone must
    // be the reason for refusal.
    unnamed.encoderVersion.clear();
    EXPECT_FALSE(TaggedFrame(header, kFramesAndBytes, unnamed).Find()) << "no encoder version";

    const TaggedFrame good(header, kFramesAndBytes, SampleTag());
    const int32_t tagEnd = good.tagOffset + 36;
    // The size limit is exact: a buffer ending with the tag's last byte is enough, one byte less
    // is not.
    EXPECT_TRUE(FindLameTag(header, good.bytes.data(), tagEnd));
    EXPECT_FALSE(FindLameTag(header, good.bytes.data(), tagEnd - 1)) << "cut";

    std::vector<uint8_t> zeros(good.bytes);  // a header frame of earlier exports: 36 zero bytes
    std::fill(zeros.begin() + good.tagOffset, zeros.begin() + tagEnd, 0);
    EXPECT_FALSE(FindLameTag(header, zeros.data(), static_cast<int32_t>(zeros.size())));

    std::vector<uint8_t> noXing(good.bytes);
    // Turns "Info" into "Xnfo", which is neither identifier, so there are no flags to locate the
    // LAME tag by.
    noXing[static_cast<size_t>(header.SideInfoEndOffset())] = 'X';
    EXPECT_FALSE(FindLameTag(header, noXing.data(), static_cast<int32_t>(noXing.size())));
}

// FFmpeg's writer always takes the CRC over 190 bytes: in a mono frame that span holds the zero field itself.
TEST(LameTagTest, FindsTheTagWhoseCrcCoversTheFirst190Bytes) {
    const FrameHeader header = Header(codec::MpegVersion::kMpeg1, 0, codec::ChannelMode::kMono, 9);
    // Without a header CRC, the tag starts at 21 + 8 + 12 + 100 = 141 and ends at 177, so a
    // 190-byte span runs past it.
    TaggedFrame frame(header, kAllXingFields, SampleTag());
    const size_t crcAt = static_cast<size_t>(frame.tagOffset) + codec::kLameTagCrcOffset;
    ASSERT_LT(crcAt + 2, 190u);
    // The field lies inside the span, so it has to be zero while the CRC is computed. The result
    // is then stored high byte first.
    frame.bytes[crcAt] = 0;
    frame.bytes[crcAt + 1] = 0;
    const uint16_t crc = codec::LameCrc16(frame.bytes.data(), 190);
    frame.bytes[crcAt] = static_cast<uint8_t>(crc >> 8);
    frame.bytes[crcAt + 1] = static_cast<uint8_t>(crc);
    EXPECT_TRUE(frame.Find());
    // Byte 185 is behind the tag but within the 190 bytes, so unlike in the usual layout a change
    // there must hide the tag.
    frame.bytes[185] ^= 1;
    EXPECT_FALSE(frame.Find());
}

}  // namespace
