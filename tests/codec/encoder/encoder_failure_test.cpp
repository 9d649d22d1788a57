/*
 * Checks that a handle remembers why a call on it failed. JoiningEncoder opens an encoder and
 * takes its header frame; the test then accounts for more frames than the header can count and
 * reads the reason back after the patch is refused.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "codec/encoder.h"

namespace {

using namespace codec;

// An encoder whose header frame went out, as the joining of segments leaves it.
EncoderPtr JoiningEncoder() {
    EncoderHandle handle = nullptr;
    // ASSERT_ macros return without a value and cannot stand in a function that returns an
    // encoder, so the caller asserts the result.
    EXPECT_EQ(OpenEncoder(&handle, 44100, 128000, 2, 0, kEncoderFixedBitRate), kEncoderOk);
    EncoderPtr encoder(handle);
    EXPECT_EQ(EnableEncoderLengthInfo(handle, 1), kEncoderOk);
    std::vector<uint8_t> headerFrame(4096);
    uint32_t byteCount = 0;
    EXPECT_EQ(TakeHeaderFrame(handle, static_cast<uint32_t>(headerFrame.size()), headerFrame.data(), &byteCount),
              kEncoderOk);
    return encoder;
}

TEST(EncoderFailure, AFailureKeepsItsReasonOnTheHandle) {
    EXPECT_EQ(GetEncoderError(nullptr).failure, EncoderFailure::kNone);
    const EncoderPtr encoder = JoiningEncoder();
    ASSERT_TRUE(encoder);
    EXPECT_EQ(GetEncoderError(encoder.get()).failure, EncoderFailure::kNone);

    // The header frame's frame count has 32 bits.
    const int64_t tooManyFrames = int64_t{UINT32_MAX} + 1;
    // Accounting accepts the count; the failure appears only when the patch is asked for.
    ASSERT_EQ(AccountJoinedStream(encoder.get(), 1152, tooManyFrames, 417), kEncoderOk);
    LengthInfoPatch* patch = nullptr;
    EXPECT_EQ(GetLengthInfoPatch(encoder.get(), 0, &patch), kEncoderFailed);
    EXPECT_EQ(patch, nullptr);
    EXPECT_EQ(GetEncoderError(encoder.get()).failure, EncoderFailure::kCountOutOfRange);
    EXPECT_EQ(GetEncoderError(encoder.get()).libraryResult, 0);
}

}  // namespace
