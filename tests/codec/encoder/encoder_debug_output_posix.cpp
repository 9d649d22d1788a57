// The platform's debug output is standard error on Linux, the debugger's channel on Windows.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codec/encoder.h"

namespace {

using namespace codec;

// The call that fails is GetLengthInfoPatch: 4294967296 joined frames are one more than 32 bits
// hold. Its result is not looked at here, only the text it leaves.
TEST(EncoderFailure, TheReasonGoesToTheDebugOutputWhenAskedFor) {
    EncoderHandle handle = nullptr;
    ASSERT_EQ(OpenEncoder(&handle, 44100, 128000, 2, 0, kEncoderFixedBitRate), kEncoderOk);
    const EncoderPtr encoder(handle);
    ASSERT_EQ(EnableEncoderLengthInfo(handle, 1), kEncoderOk);
    std::vector<uint8_t> headerFrame(4096);
    uint32_t byteCount = 0;
    ASSERT_EQ(TakeHeaderFrame(handle, static_cast<uint32_t>(headerFrame.size()), headerFrame.data(), &byteCount),
              kEncoderOk);
    ASSERT_EQ(AccountJoinedStream(handle, 1152, int64_t{UINT32_MAX} + 1, 417), kEncoderOk);
    LengthInfoPatch* patch = nullptr;
    // The ASSERTs, which leave the test when they fail, all stand before this line, so the
    // variable is removed again on every way out past it.
    setenv("MP3HANDLER_DEBUG", "1", 1);
    testing::internal::CaptureStderr();
    GetLengthInfoPatch(handle, 0, &patch);
    const std::string told = testing::internal::GetCapturedStderr();
    unsetenv("MP3HANDLER_DEBUG");
    EXPECT_EQ(told, "mp3handler encoder: a count does not fit the header frame\n");
}

}  // namespace
