// The platform's debug output is standard error on Linux, the debugger's channel on Windows.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "codec/decoder.h"

namespace {

using namespace codec;

// Hands over the whole vector as the probe, so probe size and stream size are equal.
int32_t InitWith(DecoderHandle handle, const std::vector<uint8_t>& bytes) {
    return InitDecoder(handle, bytes.data(), static_cast<int32_t>(bytes.size()), static_cast<uint32_t>(bytes.size()),
                       true);
}

// Opens a decoder for one test and closes it at the end of the scope, also when an assertion
// leaves early.
struct Handle {
    DecoderHandle handle = nullptr;
    Handle() { EXPECT_EQ(OpenDecoder(&handle), kDecoderOk); }
    ~Handle() { CloseDecoder(handle); }
};

// The same failing call is made twice on one handle, with the variable set and then unset. The
// second must be silent, so the setting cannot be read once and remembered.
TEST(DecoderFailure, TheReasonGoesToTheDebugOutputWhenAskedFor) {
    Handle decoder;
    const std::vector<uint8_t> zeros(4096, 0);
    setenv("MP3HANDLER_DEBUG", "1", 1);
    testing::internal::CaptureStderr();
    InitWith(decoder.handle, zeros);
    const std::string told = testing::internal::GetCapturedStderr();
    unsetenv("MP3HANDLER_DEBUG");
    EXPECT_EQ(told, "mp3handler decoder: no frame found in the probe\n");
    testing::internal::CaptureStderr();
    InitWith(decoder.handle, zeros);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
