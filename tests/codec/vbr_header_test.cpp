/*
 * Tests reading a VBRI or Xing header out of a first frame, and dropping counts in it that cannot
 * be true. The frames are built in memory byte by byte and then go through ParseFrameHeader and
 * ParseVbrHeader. The global operator new is replaced so that one test can starve the parser of
 * memory; the flag behind it acts on the whole program, so it is set around a single call.
 */
#include "codec/vbr_header.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

// Every allocation of this program goes through here, so that a test can make them fail.
namespace {
bool allocationsFail = false;
}  // namespace

// The standard array and nothrow forms end here too, as they call this one by default. A request
// for zero bytes asks malloc for one, since malloc(0) may return null and that would read as
// exhausted memory.
void* operator new(std::size_t byteCount) {
    if (allocationsFail) throw std::bad_alloc();
    if (void* memory = std::malloc(byteCount ? byteCount : 1)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

using codec::VbrHeader;

constexpr uint32_t kStreamByteCount = 400000;
constexpr int32_t kDataByteCount = 500000;

// Fills from the last byte back, taking the low eight bits each time: 3000 in two bytes becomes 0B
// B8. Bits above byteCount bytes are dropped.
void PutBigEndian(uint8_t* bytes, uint32_t value, int32_t byteCount) {
    for (int32_t i = byteCount - 1; i >= 0; --i, value >>= 8) bytes[i] = static_cast<uint8_t>(value);
}

// A first frame of MPEG-1 Layer III stereo at 44100 Hz carrying a VBRI header with four entries of
// two bytes, scale 2, 10 frames an entry.
std::vector<uint8_t> VbriFrame() {
    std::vector<uint8_t> frame(417, 0);
    const uint8_t header[] = {0xFF, 0xFB, 0x90, 0x00};
    std::memcpy(frame.data(), header, sizeof header);
    uint8_t* tag = frame.data() + codec::kVbriOffset;
    std::memcpy(tag, "VBRI", 4);
    PutBigEndian(tag + 4, 1, 2);
    PutBigEndian(tag + 10, kStreamByteCount, 4);
    PutBigEndian(tag + 14, 40, 4);
    // The table's shape: four entries, a scale of 2, two bytes an entry, 10 frames an entry. Four
    // times 10 matches the 40 frames above.
    PutBigEndian(tag + 18, 4, 2);
    PutBigEndian(tag + 20, 2, 2);
    PutBigEndian(tag + 22, 2, 2);
    PutBigEndian(tag + 24, 10, 2);
    const uint16_t entries[] = {1000, 3000, 500, 1500};
    for (int32_t i = 0; i < 4; ++i) PutBigEndian(tag + 26 + 2 * i, entries[i], 2);
    return frame;
}

std::optional<VbrHeader> Parse(const std::vector<uint8_t>& frame) {
    const auto header = codec::ParseFrameHeader(frame.data(), frame.size());
    EXPECT_TRUE(header);
    return codec::ParseVbrHeader(*header, frame.data(), static_cast<int32_t>(frame.size()));
}

TEST(VbriHeaderTest, TableGivesScaledByteCountsPerEntry) {
    const auto vbr = Parse(VbriFrame());
    ASSERT_TRUE(vbr);
    EXPECT_EQ(vbr->kind, VbrHeader::Kind::kVbri);
    EXPECT_EQ(vbr->byteCount, kStreamByteCount);
    EXPECT_EQ(vbr->frameCount, 40u);
    EXPECT_EQ(vbr->vbriFramesPerEntry, 10u);
    EXPECT_EQ(vbr->vbriEntryByteCounts, (std::vector<uint32_t>{2000, 6000, 1000, 3000}));
}

TEST(VbriHeaderTest, ExhaustedMemoryLeavesAHeaderWithoutTable) {
    const std::vector<uint8_t> frame = VbriFrame();
    const auto header = codec::ParseFrameHeader(frame.data(), frame.size());
    ASSERT_TRUE(header);
    // Only the parser's own allocations may fail: the frame is built before, and the flag is
    // cleared before the assertions, which may allocate themselves.
    allocationsFail = true;
    const auto vbr = codec::ParseVbrHeader(*header, frame.data(), static_cast<int32_t>(frame.size()));
    allocationsFail = false;
    ASSERT_TRUE(vbr);
    EXPECT_EQ(vbr->frameCount, 40u);
    EXPECT_TRUE(vbr->vbriEntryByteCounts.empty());
    // Seeking then goes by the bit rate: half of 1000 ms at 128 kbit/s.
    EXPECT_EQ(codec::SeekOffsetForPercent(vbr, 50.0f, kDataByteCount, 1000.0f, 128000, 1152, 44100), 8000u);
}

codec::FrameHeader Header(codec::MpegVersion version, int32_t sampleRateIndex, bool padded = false) {
    codec::FrameHeader header;
    header.version = version;
    header.sampleRateIndex = sampleRateIndex;
    // Index 9 is 128 kbit/s in MPEG-1 and 80 in MPEG-2 and 2.5. A limit taken from this header's
    // own bit rate, and not from the lowest one, would fail the cases below.
    header.bitRateIndex = 9;
    header.padded = padded;
    return header;
}

// A count is kept while the bytes, the file's or the header's own, can hold its frames at the smallest frame:
// 104 bytes at 44.1 kHz (32 kbit/s), 72 at 8 kHz and 26 at 22.05 kHz (8 kbit/s), padding left out.
TEST(VbrHeaderCountsTest, ACountIsKeptWhileTheBytesCanHoldItsFrames) {
    using codec::MpegVersion;
    struct Case {
        const char* what;
        codec::FrameHeader header;
        bool freeFormat;
        std::optional<uint64_t> streamByteCount;
        std::optional<uint32_t> frameCount, byteCount;
        std::optional<uint32_t> keptFrameCount, keptByteCount;
    };
    // Traced for 1000 frames at 44.1 kHz: 1000 * 104 = 104000 bytes are just enough, while 103999
    // drop the frame count and leave the byte count. The truncated file has only 5000 bytes, but
    // the header's own 400000 are enough. A count of zero is dropped. The bytes for 0xFFFFFFFF
    // frames do not fit 32 bits: cut to 32 the product would be 0xFFFFFF98 and would pass as held.
    const Case cases[] = {
        {"44.1 kHz, just held", Header(MpegVersion::kMpeg1, 0), false, 104000, 1000, 104000, 1000, 104000},
        {"44.1 kHz, a byte short", Header(MpegVersion::kMpeg1, 0), false, 103999, 1000, 103999, std::nullopt, 103999},
        {"padded header frame", Header(MpegVersion::kMpeg1, 0, true), false, 104000, 1000, 104000, 1000, 104000},
        {"8 kHz, just held", Header(MpegVersion::kMpeg25, 2), false, 72000, 1000, std::nullopt, 1000, std::nullopt},
        {"8 kHz, a byte short", Header(MpegVersion::kMpeg25, 2), false, 71999, 1000, std::nullopt, std::nullopt,
         std::nullopt},
        {"22.05 kHz", Header(MpegVersion::kMpeg2, 0), false, 26000, 1000, 0, 1000, std::nullopt},
        {"a truncated file", Header(MpegVersion::kMpeg1, 0), false, 5000, 1000, 400000, 1000, 400000},
        {"free format", Header(MpegVersion::kMpeg1, 0), true, 30000, 1000, 30000, 1000, 30000},
        {"no frames", Header(MpegVersion::kMpeg1, 0), false, 104000, 0, 104000, std::nullopt, 104000},
        {"no bytes", Header(MpegVersion::kMpeg1, 0), false, 104000, 1000, 0, 1000, std::nullopt},
        {"all the frames there are", Header(MpegVersion::kMpeg1, 0), false, 104000, 0xFFFFFFFF, 0xFFFFFFFF,
         std::nullopt, 0xFFFFFFFF},
        {"a stream too long to tell", Header(MpegVersion::kMpeg1, 0), false, std::nullopt, 0xFFFFFFFF, std::nullopt,
         0xFFFFFFFF, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VbrHeader vbr;
        vbr.frameCount = c.frameCount;
        vbr.byteCount = c.byteCount;
        const bool dropped = codec::DropImpossibleCounts(vbr, c.header, c.freeFormat, c.streamByteCount);
        EXPECT_EQ(vbr.frameCount, c.keptFrameCount);
        EXPECT_EQ(vbr.byteCount, c.keptByteCount);
        // True tells of a dropped frame count alone; the cases that lose just a zero byte count
        // expect false.
        EXPECT_EQ(dropped, c.frameCount.has_value() && !c.keptFrameCount.has_value());
    }
}

// MPEG-2 and 2.5 place the tag after the same side information, at every rate.
TEST(VbrHeaderCountsTest, XingIsFoundAtEveryRate) {
    for (const auto version : {codec::MpegVersion::kMpeg1, codec::MpegVersion::kMpeg2, codec::MpegVersion::kMpeg25}) {
        for (int32_t sampleRateIndex = 0; sampleRateIndex < codec::kSampleRateIndexCount; ++sampleRateIndex) {
            for (const auto mode : {codec::ChannelMode::kMono, codec::ChannelMode::kJointStereo}) {
                codec::FrameHeader header = Header(version, sampleRateIndex);
                header.channelMode = mode;
                SCOPED_TRACE(header.SampleRate());
                std::vector<uint8_t> frame(1500, 0);
                const auto headerBytes = header.Encode();
                std::memcpy(frame.data(), headerBytes.data(), headerBytes.size());
                // Without a CRC, side information ends after 36 bytes in MPEG-1 stereo, 21 in
                // MPEG-1 mono or MPEG-2 stereo, and 13 in MPEG-2 mono, the four header bytes
                // counted, so the tag moves with version and mode.
                uint8_t* tag = frame.data() + header.SideInfoEndOffset();
                std::memcpy(tag, "Xing", 4);
                // Flags 1 and 2: a frame count and a byte count follow, in this order.
                PutBigEndian(tag + 4, 3, 4);
                PutBigEndian(tag + 8, 77, 4);
                PutBigEndian(tag + 12, 9999, 4);
                const auto vbr = Parse(frame);
                ASSERT_TRUE(vbr);
                EXPECT_EQ(vbr->frameCount, 77u);
                EXPECT_EQ(vbr->byteCount, 9999u);
            }
        }
    }
}

}  // namespace
