/*
 * Checks that a refused decoder call leaves a reason on its handle that GetDecoderError can read
 * afterwards. A table of bad calls, each made on a fresh handle, covers arguments, call order and
 * probes without a frame. A second test follows one handle through a refusal and a success to show
 * how long the reason lasts. The streams are built in memory from encoded headers and zero bytes,
 * so no encoder or sample file is needed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "codec/decoder.h"
#include "codec/frame_header.h"

namespace {

using namespace codec;

// Silent MPEG-1 Layer III frames: zero side information, 128 kbit/s at 44.1 kHz.
std::vector<uint8_t> SilentFrames(int frameCount) {
    // Only the bit rate index is set; the other header fields keep their defaults. Each frame is
    // allocated as zeros at its full length and the encoded header is copied over its start, so
    // side information and main data stay zero. At 128 kbit/s and 44.1 kHz an unpadded frame is
    // 144 * 128000 / 44100 = 417 bytes, rounded down.
    FrameHeader header;
    header.bitRateIndex = 9;
    std::vector<uint8_t> bytes;
    for (int i = 0; i < frameCount; ++i) {
        std::vector<uint8_t> frame(static_cast<size_t>(header.FrameByteCount()), 0);
        const auto encoded = header.Encode();
        std::memcpy(frame.data(), encoded.data(), encoded.size());
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    return bytes;
}

// EXPECT is used because ASSERT returns from the function, which a constructor does not allow.
struct Handle {
    DecoderHandle handle = nullptr;
    Handle() { EXPECT_EQ(OpenDecoder(&handle), kDecoderOk); }
    ~Handle() { CloseDecoder(handle); }
};

int32_t InitWith(DecoderHandle handle, const std::vector<uint8_t>& bytes) {
    return InitDecoder(handle, bytes.data(), static_cast<int32_t>(bytes.size()), static_cast<uint32_t>(bytes.size()),
                       true);
}

// The byte count is separate from the vector so that a case can pass a wrong one, such as -1. The
// consumed and produced counts are dropped; only the status matters here.
int32_t DecodeInto(DecoderHandle handle, const std::vector<uint8_t>& bytes, float* output, int32_t capacity,
                   int32_t byteCount) {
    int32_t consumed = 0, produced = 0;
    return DecodeFrame(handle, bytes.data(), byteCount, &consumed, output, capacity, &produced);
}

TEST(DecoderFailure, EachRefusalKeepsItsReasonOnTheHandle) {
    struct Case {
        const char* name;
        bool initialised;  // a successful InitDecoder comes first
        std::function<int32_t(DecoderHandle)> call;
        DecoderFailure reason;
    };
    // Static, so that the lambdas below can use these objects without capturing them.
    static const std::vector<uint8_t> stream = SilentFrames(10);
    static const std::vector<uint8_t> zeros(4096, 0);
    static const std::vector<uint8_t> oversized(kMaxProbeByteCount + 1, 0);
    static float output[kMaxFrameSampleCount];
    const Case cases[] = {
        {"a null probe", false, [](DecoderHandle h) { return InitDecoder(h, nullptr, 100, 100, true); },
         DecoderFailure::kBadArgument},
        {"an empty probe", false, [](DecoderHandle h) { return InitDecoder(h, zeros.data(), 0, 0, true); },
         DecoderFailure::kBadArgument},
        {"a probe over the limit", false,
         [](DecoderHandle h) { return InitDecoder(h, oversized.data(), kMaxProbeByteCount + 1, 0, true); },
         DecoderFailure::kBadArgument},
        {"a probe without a frame", false, [](DecoderHandle h) { return InitWith(h, zeros); },
         DecoderFailure::kNoFrame},
        {"decoding before the stream was analysed", false,
         [](DecoderHandle h) { return DecodeInto(h, stream, output, kMaxFrameSampleCount, 100); },
         DecoderFailure::kBadArgument},
        {"decoding into no buffer", true,
         [](DecoderHandle h) { return DecodeInto(h, stream, nullptr, kMaxFrameSampleCount, 100); },
         DecoderFailure::kBadArgument},
        {"decoding into a buffer smaller than one sample frame", true,
         [](DecoderHandle h) { return DecodeInto(h, stream, output, 1, 100); }, DecoderFailure::kBadArgument},
        {"a negative input count", true,
         [](DecoderHandle h) { return DecodeInto(h, stream, output, kMaxFrameSampleCount, -1); },
         DecoderFailure::kBadArgument},
        {"a restart before the stream was analysed", false,
         [](DecoderHandle h) { return RestartDecoderAt(h, true, 0, 0); }, DecoderFailure::kBadArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new handle per row: the reason found afterwards cannot stem from an earlier row, and
        // the check for kNone shows that it starts empty.
        Handle decoder;
        EXPECT_EQ(GetDecoderError(decoder.handle).failure, DecoderFailure::kNone);
        if (c.initialised) {
            ASSERT_EQ(InitWith(decoder.handle, stream), kDecoderOk);
        }
        EXPECT_EQ(c.call(decoder.handle), kDecoderError);
        const DecoderError error = GetDecoderError(decoder.handle);
        EXPECT_EQ(error.failure, c.reason);
        // These calls are refused without an error code from the underlying library, so the code
        // stays 0.
        EXPECT_EQ(error.libraryErrorCode, 0);
    }
}

TEST(DecoderFailure, TheReasonStaysUntilTheNextRefusalAndNullHandlesHaveNone) {
    Handle decoder;
    const std::vector<uint8_t> zeros(4096, 0);
    ASSERT_EQ(InitWith(decoder.handle, zeros), kDecoderError);
    ASSERT_EQ(InitWith(decoder.handle, SilentFrames(10)), kDecoderOk);
    // The successful InitDecoder in between does not clear the reason. A caller must go by the
    // returned status and read the reason only after a failure.
    EXPECT_EQ(GetDecoderError(decoder.handle).failure, DecoderFailure::kNoFrame);
    EXPECT_EQ(GetDecoderError(nullptr).failure, DecoderFailure::kNone);
}

}  // namespace
