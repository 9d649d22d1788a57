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
    allocationsFail = true;
    const auto vbr = codec::ParseVbrHeader(*header, frame.data(), static_cast<int32_t>(frame.size()));
    allocationsFail = false;
    ASSERT_TRUE(vbr);
    EXPECT_EQ(vbr->frameCount, 40u);
    EXPECT_TRUE(vbr->vbriEntryByteCounts.empty());
    // Seeking then goes by the bit rate: half of 1000 ms at 128 kbit/s.
    EXPECT_EQ(codec::SeekOffsetForPercent(vbr, 50.0f, kDataByteCount, 1000.0f, 128000, 1152, 44100), 8000u);
}

}  // namespace
