#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "codec/encoded_sample_rate.h"
#include "codec/frame_header.h"
#include "codec/vbr_header.h"
#include "tests/support/test_signal.h"
#include "tests/support/writer_harness.h"

// Export N frames, import the file: exactly N frames come back (at the encoded rate, N scaled and rounded),
// aligned with the source, with the signal intact.
namespace {

struct RoundTrip {
    int32_t inputRate;
    int32_t bitRate;
    int32_t channelCount;
    int32_t highQuality;
    int64_t frameCount;
};

std::string Describe(const RoundTrip& t) {
    char text[160];
    std::snprintf(text, sizeof text, "%d Hz in, %d bit/s, %d ch, hq %d, %lld frames", t.inputRate, t.bitRate,
                  t.channelCount, t.highQuality, static_cast<long long>(t.frameCount));
    return text;
}

// The signal-to-noise ratio the encoder gives this test signal, by bit rate per channel: about 21 to 26 dB
// up to 64 kbit/s, above 50 dB from 160 kbit/s (measured), with margin. A decode shifted by one sample, cut
// short, or with its channels swapped falls far below.
double SnrFloorDb(int32_t bitRate, int32_t channelCount) { return bitRate / channelCount >= 100000 ? 40 : 17; }

// The bit rate of the first audio frame, behind the header frame that carries the length record.
int32_t EncodedBitRate(const std::vector<uint8_t>& bytes) {
    const auto headerFrame = codec::ParseFrameHeader(bytes.data(), bytes.size());
    if (!headerFrame) return 0;
    const size_t offset = static_cast<size_t>(headerFrame->FrameByteCount());
    if (offset >= bytes.size()) return 0;
    const auto audioFrame = codec::ParseFrameHeader(bytes.data() + offset, bytes.size() - offset);
    return audioFrame ? audioFrame->BitRate() : 0;
}

constexpr int32_t kMaxLag = 48;
constexpr size_t kCorrelationSpan = 6000;

void CheckRoundTrip(const RoundTrip& t) {
    SCOPED_TRACE(Describe(t));
    harness::HostFixture host;
    const harness::Export exported =
        harness::ExportSamples(host, harness::EncodingSettings(t.inputRate, t.channelCount, t.bitRate, t.highQuality),
                               testsignal::Make(t.frameCount, t.channelCount, t.inputRate));
    ASSERT_TRUE(exported.opened);
    ASSERT_TRUE(exported.allWritesTaken);

    const harness::Import imported = harness::ImportBytes(host, exported.bytes);
    ASSERT_TRUE(imported.opened);
    ASSERT_EQ(imported.channelCount, t.channelCount);
    const int32_t outputRate = codec::EncodedSampleRate(t.inputRate, t.bitRate, t.channelCount, t.highQuality == 1);
    ASSERT_EQ(imported.sampleRate, outputRate);
    const int64_t expectedFrames = t.inputRate == outputRate
                                       ? t.frameCount
                                       : std::llround(static_cast<double>(t.frameCount) * outputRate / t.inputRate);
    EXPECT_EQ(imported.reportedFrameCount, expectedFrames);
    EXPECT_EQ(imported.bitRateText, std::to_string(EncodedBitRate(exported.bytes) / 1000) + " kbps");
    const int64_t importedFrames = static_cast<int64_t>(imported.samples.size()) / t.channelCount;
    ASSERT_EQ(importedFrames, expectedFrames);
    if (expectedFrames < 500) return;  // too short to say more

    const std::vector<float> reference = testsignal::Make(expectedFrames, t.channelCount, outputRate);
    for (int32_t channel = 0; channel < t.channelCount; ++channel) {
        const std::vector<float> want = testsignal::Channel(reference, t.channelCount, channel);
        const std::vector<float> got = testsignal::Channel(imported.samples, t.channelCount, channel);
        EXPECT_EQ(testsignal::PeakLag(want, got, kMaxLag, kCorrelationSpan), 0) << "channel " << channel;
        const double snr = testsignal::SnrDb(want, got, 0);
        EXPECT_GE(snr, SnrFloorDb(t.bitRate, t.channelCount)) << "channel " << channel;
    }
}

struct RateRow {
    int32_t channelCount;
    int32_t lowestBitRate;
    int32_t highestBitRate;
    std::vector<int32_t> rates;
};

// Every row of the settings' sample-rate lists, by channel count and bit-rate range.
const RateRow kRows[] = {
    {1, 8000, 15999, {8000, 11025}},           {1, 16000, 23999, {11025, 12000, 16000}},
    {1, 24000, 39999, {16000, 22050, 24000}},  {1, 40000, 55999, {22050, 24000, 32000}},
    {1, 56000, 320000, {32000, 44100, 48000}}, {2, 16000, 23999, {8000, 11025, 12000}},
    {2, 24000, 39999, {11025, 12000, 16000}},  {2, 40000, 55999, {16000, 22050, 24000}},
    {2, 56000, 79999, {22050, 24000}},         {2, 80000, 95999, {22050, 24000, 32000}},
    {2, 96000, 111999, {32000, 44100}},        {2, 112000, 320000, {32000, 44100, 48000}},
};

TEST(RoundTripTest, EveryOfferedRateAtBothEndsOfEachBitRateRangeWithAndWithoutHighQuality) {
    int variant = 0;
    for (const RateRow& row : kRows)
        for (const int32_t bitRate : {row.lowestBitRate, row.highestBitRate})
            for (const int32_t rate : row.rates)
                for (const int32_t highQuality : {0, 1}) {
                    // About a third of a second, never a whole number of encoded frames.
                    const int64_t frameCount = rate * 3 / 10 + 1 + 2 * (variant++ % 17);
                    CheckRoundTrip({rate, bitRate, row.channelCount, highQuality, frameCount});
                }
}

TEST(RoundTripTest, InputRatesTheSettingsDoNotOfferAreResampledToTheScaledLength) {
    const RoundTrip cases[] = {
        {30000, 128000, 2, 0, 9001}, {96000, 128000, 2, 1, 28801}, {7000, 8000, 1, 0, 2101},
        {44100, 16000, 2, 0, 13231}, {22050, 320000, 1, 0, 6617},  {192000, 64000, 1, 0, 57601},
        {11025, 96000, 2, 1, 3309},  {48000, 24000, 2, 0, 14403},
    };
    for (const RoundTrip& t : cases) CheckRoundTrip(t);
}

TEST(RoundTripTest, LengthsAroundAndBelowOneEncodedFrame) {
    for (const int64_t frameCount : {0, 1, 2, 575, 576, 577, 1151, 1152, 1153, 2305, 8192, 10007}) {
        CheckRoundTrip({44100, 128000, 2, 0, frameCount});
        CheckRoundTrip({22050, 32000, 1, 1, frameCount});
    }
    // Resampled to 8000 Hz: up to 2 frames scale to a length of 0, an empty export, which the LAME tag beside
    // the record tells from an unknown length.
    for (const int64_t frameCount : {0, 1, 2, 3, 575, 1152, 3457, 10007})
        CheckRoundTrip({48000, 16000, 2, 0, frameCount});
    CheckRoundTrip({44100, 16000, 2, 0, 1});
    CheckRoundTrip({44100, 16000, 1, 0, 2});
}

// Exports of earlier versions left the 36 bytes of the LAME tag zero; they still import exactly.
TEST(RoundTripTest, ExportsWithoutTheLameTagImportAsBefore) {
    const RoundTrip cases[] = {{44100, 128000, 2, 0, 10007}, {22050, 32000, 1, 1, 3001}, {48000, 16000, 2, 0, 4801}};
    for (const RoundTrip& t : cases) {
        SCOPED_TRACE(Describe(t));
        harness::HostFixture host;
        const harness::Export exported = harness::ExportSamples(
            host, harness::EncodingSettings(t.inputRate, t.channelCount, t.bitRate, t.highQuality),
            testsignal::Make(t.frameCount, t.channelCount, t.inputRate));
        ASSERT_TRUE(exported.opened && exported.allWritesTaken);
        const auto header = codec::ParseFrameHeader(exported.bytes.data(), exported.bytes.size());
        ASSERT_TRUE(header);
        std::vector<uint8_t> earlier = exported.bytes;
        const uint8_t* xing = exported.bytes.data() + header->SideInfoEndOffset();
        const uint32_t flags = uint32_t{xing[4]} << 24 | uint32_t{xing[5]} << 16 | uint32_t{xing[6]} << 8 | xing[7];
        // behind "Info", its flags and the fields they announce
        const auto tag = earlier.begin() + header->SideInfoEndOffset() + codec::XingTagByteCount(flags);
        ASSERT_NE(*tag, 0) << "the export carries a tag";
        std::fill(tag, tag + 36, 0);

        const harness::Import now = harness::ImportBytes(host, exported.bytes);
        const harness::Import before = harness::ImportBytes(host, earlier);
        ASSERT_TRUE(now.opened && before.opened);
        EXPECT_EQ(before.reportedFrameCount, now.reportedFrameCount);
        EXPECT_EQ(before.samples, now.samples);
        EXPECT_EQ(static_cast<int64_t>(before.samples.size()), now.reportedFrameCount * t.channelCount);
    }
}

}  // namespace
