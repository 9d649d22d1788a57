/*
 * Checks the ten-byte length record from both sides: building it from a delay and a length, and
 * parsing and validating the bytes again. One record worked out in full (delay 1105, length 44433)
 * fixes the byte layout. The refusal test alters single bytes of that same record, and the round
 * trip covers values at the ends of the ranges.
 */
#include "codec/length_info_record.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using codec::BuildLengthInfoRecord;
using codec::IsValidLengthInfoRecord;
using codec::LengthInfoBytes;

TEST(LengthInfoRecordTest, CrcMatchesTheCheckValue) {
    const char* digits = "123456789";
    EXPECT_EQ(codec::LengthInfoCrc8(reinterpret_cast<const uint8_t*>(digits), std::strlen(digits)), 0x02);
}

TEST(LengthInfoRecordTest, BuildsTheKnownRecord) {
    // Marker 0xB4, the delay 1105 as 04 51, the length 44433 as 00 00 AD 91, two zero bytes and
    // the CRC 0x66; both numbers are big-endian.
    const LengthInfoBytes expected = {0xB4, 0x04, 0x51, 0x00, 0x00, 0xAD, 0x91, 0x00, 0x00, 0x66};
    EXPECT_EQ(BuildLengthInfoRecord(1105, 44433), expected);
    const auto info = codec::ParseLengthInfoRecord(expected.data(), expected.size());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->delayFrameCount, 1105);
    EXPECT_EQ(info->lengthFrameCount, 44433u);
}

TEST(LengthInfoRecordTest, StrictTestRefusesEveryBrokenField) {
    struct Case {
        const char* what;
        size_t index;
        uint8_t value;
    };
    const Case cases[] = {
        {"marker", 0, 0xB5}, {"delay high byte", 1, 0x05},        {"byte 7", 7, 0x01}, {"byte 8", 8, 0x80},
        {"crc", 9, 0x67},    {"length without new crc", 4, 0x01},
    };
    const LengthInfoBytes good = BuildLengthInfoRecord(1105, 44433);
    ASSERT_TRUE(IsValidLengthInfoRecord(good.data(), good.size()));
    for (const Case& c : cases) {
        // The CRC stays as built, so the change at index 4, which gives a plausible length of
        // 0x0001AD91, is caught by the CRC alone.
        LengthInfoBytes bad = good;
        bad[c.index] = c.value;
        EXPECT_FALSE(IsValidLengthInfoRecord(bad.data(), bad.size())) << c.what;
    }
    EXPECT_FALSE(IsValidLengthInfoRecord(good.data(), good.size() - 1)) << "short";
    EXPECT_FALSE(IsValidLengthInfoRecord(nullptr, 10)) << "null";
    const LengthInfoBytes otherDelay = BuildLengthInfoRecord(0x0351, 44433);  // CRC right, delay high byte 3
    EXPECT_FALSE(IsValidLengthInfoRecord(otherDelay.data(), otherDelay.size()));
}

TEST(LengthInfoRecordTest, RoundTripsTheEdgesOfTheFields) {
    for (const uint32_t length : {0u, 1u, 0x00FFFFFFu, 0x7FFFFFFFu, codec::kLengthUnknown}) {
        // The delays share the high byte 4 that the strict test demands: 1024, 1105 and 1279.
        for (const uint16_t delay : {uint16_t{0x0400}, uint16_t{0x0451}, uint16_t{0x04FF}}) {
            const LengthInfoBytes record = BuildLengthInfoRecord(delay, length);
            const auto info = codec::ParseLengthInfoRecord(record.data(), record.size());
            ASSERT_TRUE(info) << length;
            EXPECT_EQ(info->delayFrameCount, delay);
            EXPECT_EQ(info->lengthFrameCount, length);
        }
    }
}

}  // namespace
