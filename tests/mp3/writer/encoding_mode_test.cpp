/*
 * Runs the writer in the modes a host can ask for and checks what it refuses, which bytes it
 * produces and how the module's reader takes them back. ModeSettings builds the export
 * description; the refusal test hands it to a writer directly, the others export through the
 * harness. No expected bytes are stored here: a threaded export is compared with a single-threaded
 * one of the same run, and a read after a seek with a straight read of the same file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <cstdio>
#include <string>
#include <vector>

#include "apphost/memory_stream.h"
#include "codec/frame_header.h"
#include "codec/lame_tag.h"
#include "codec/vbr_header.h"
#include "tests/support/test_signal.h"
#include "tests/support/writer_harness.h"

// The writer's encoding modes as a host chooses them through the export description.
namespace {

// Mode 1 takes the quality, mode 2 the average in bit/s, and nullopt leaves a value out of the
// description. The 0 passed on as bit rate is a placeholder that the next line always replaces.
harness::ExportSettings ModeSettings(double sampleRate, int64_t channelCount, int64_t mode,
                                     std::optional<double> quality, std::optional<double> bitRate,
                                     int64_t highQuality = 0) {
    harness::ExportSettings settings = harness::EncodingSettings(sampleRate, channelCount, 0, highQuality);
    settings.bitRate = bitRate;
    settings.encodingMode = mode;
    settings.vbrQuality = quality;
    return settings;
}

TEST(EncodingModeTest, AModeOrQualityOrAverageTheEncoderHasNotFailsTheOpenAndWritesNothing) {
    struct Case {
        const char* what;
        harness::ExportSettings settings;
    };
    // The values sit just outside the limits: 7999 is one bit/s short of 8000, and quality runs
    // from 0 up to but not including 10. A NaN compares false with both limits, so a check that
    // only looks for values below or above them would let it through. The 16 kbit/s average is in
    // range by itself and fails together with 44100 Hz.
    const Case cases[] = {
        {"mode 3", ModeSettings(44100, 2, 3, std::nullopt, 128000)},
        {"mode -1", ModeSettings(44100, 2, -1, std::nullopt, 128000)},
        {"quality below 0", ModeSettings(44100, 2, 1, -0.01, std::nullopt)},
        {"quality 10", ModeSettings(44100, 2, 1, 10.0, std::nullopt)},
        {"quality not a number", ModeSettings(44100, 2, 1, std::nan(""), std::nullopt)},
        {"quality beyond any float", ModeSettings(44100, 2, 1, 1e300, std::nullopt)},
        // a quality out of range fails whatever the mode, so a mistake never passes unseen
        {"quality 12 at a fixed rate", ModeSettings(44100, 2, 0, 12.0, 128000)},
        {"average 7 kbit/s", ModeSettings(22050, 1, 2, std::nullopt, 7999)},
        {"average 321 kbit/s", ModeSettings(44100, 2, 2, std::nullopt, 321000)},
        {"no average", ModeSettings(44100, 2, 2, std::nullopt, std::nullopt)},
        {"average 16 kbit/s at 44100 Hz", ModeSettings(44100, 2, 2, std::nullopt, 16000)},
    };
    for (const Case& c : cases) {
        harness::HostFixture host;
        auto stream = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream);
        RefPtr<MP3FileWriter> writer = host.NewWriter();
        // Open answers 1 for a refusal and 0 for success.
        EXPECT_EQ(writer->Open(stream.get(), harness::MakeAttributes(c.settings).get()), 1) << c.what;
        const std::vector<float> samples(2000, 0.25f);
        EXPECT_EQ(writer->Write(samples.data(), 1000), -1) << c.what;
        // The stream is looked at after Close, so a header or tag written while closing would be
        // caught as well.
        writer->Close();
        EXPECT_TRUE(stream->Bytes().empty()) << c.what;
        // The surround refusal is a separate report and must not be raised for a bad mode, quality
        // or average.
        EXPECT_FALSE(host.SurroundRefused()) << c.what;
    }
}

// By quality and by average the frames vary in size and lean on the reservoir across the joins of the
// segments; the bytes still depend on neither the number of threads nor the host's blocks.
TEST(EncodingModeTest, ByQualityAndByAverageTheThreadsAndBlocksChangeNoByte) {
    struct Case {
        harness::ExportSettings settings;
        int64_t frameCount;
    };
    const Case cases[] = {
        {ModeSettings(44100, 2, 1, 2.0, std::nullopt), 44100 * 75},
        {ModeSettings(48000, 1, 1, 6.3, std::nullopt, 1), 48000 * 40},
        {ModeSettings(22050, 2, 2, std::nullopt, 64000), 22050 * 50},
        {ModeSettings(44100, 2, 2, std::nullopt, 160000, 1), 44100 * 40},
    };
    for (const Case& c : cases) {
        const int32_t channelCount = static_cast<int32_t>(*c.settings.channelCount);
        const int32_t rate = static_cast<int32_t>(*c.settings.sampleRate);
        // Music-like: the sweep with bursts of noise, so the frames take many sizes.
        std::vector<float> source = testsignal::Make(c.frameCount, channelCount, rate);
        uint32_t noise = 12345;
        for (size_t i = 0; i < source.size(); ++i) {
            // A linear congruential generator; the unsigned arithmetic wraps modulo 2^32 by
            // definition and the seed is fixed, so each run encodes the same source.
            noise = noise * 1664525u + 1013904223u;
            // Dividing by the channel count turns the sample index into a frame index. Of each
            // three stretches of 20000 frames the middle one gets noise: frames 20000 to 39999,
            // then 80000 to 99999. Read as signed and divided by 2^32, the noise stays within -0.5
            // and 0.5.
            if ((i / static_cast<size_t>(channelCount) / 20000) % 3 == 1)
                source[i] += static_cast<float>(static_cast<int32_t>(noise) / 4294967296.0);
        }
        harness::HostFixture host;
        harness::ExportSettings single = c.settings;
        single.threads = 1;
        const harness::Export reference = harness::ExportSamples(host, single, source, 4096);
        ASSERT_TRUE(reference.opened && reference.allWritesTaken);
        const auto first = codec::ParseFrameHeader(reference.bytes.data(), reference.bytes.size());
        ASSERT_TRUE(first);
        const auto vbr = codec::ParseVbrHeader(*first, reference.bytes.data(), first->FrameByteCount());
        ASSERT_TRUE(vbr && !vbr->constantBitRate && vbr->xingToc) << "a Xing tag with its table";
        struct Run {
            int64_t threads;
            int64_t chunk;
        };
        // The blocks range from less than a 1152-sample frame (777, 1000) through exactly one to
        // many at once, and mostly do not divide evenly into frames.
        for (const Run run : {Run{0, 1000}, Run{2, 4096}, Run{3, 777}, Run{8, 100000}, Run{15, 1152}, Run{64, 65536}}) {
            harness::ExportSettings threaded = c.settings;
            threaded.threads = run.threads;
            const harness::Export exported = harness::ExportSamples(host, threaded, source, run.chunk);
            ASSERT_TRUE(exported.opened && exported.allWritesTaken);
            EXPECT_EQ(exported.bytes, reference.bytes) << run.threads << " threads, blocks of " << run.chunk;
        }
        // The module's reader gives back exactly the exported frames, and states the average bit rate, as the
        // Xing tag's counts give it, not one frame's.
        const harness::Import imported = harness::ImportBytes(host, reference.bytes);
        EXPECT_EQ(imported.reportedFrameCount, c.frameCount);
        EXPECT_EQ(static_cast<int64_t>(imported.samples.size()), c.frameCount * channelCount);
        // Bits over seconds: 1000 frames of 1152 samples at 48000 Hz last 24 s, so 384000 bytes
        // would make 128 kbit/s.
        const double averageKbps = static_cast<double>(*vbr->byteCount) * 8 /
                                   (static_cast<double>(*vbr->frameCount) * first->SamplesPerFrame() / rate) / 1000;
        // atof reads the leading number and stops at the unit; the tolerance of 1 leaves room for
        // a rounded display.
        EXPECT_NEAR(std::atof(imported.bitRateText.c_str()), averageKbps, 1.0) << imported.bitRateText;
    }
}

TEST(EncodingModeTest, TheModulesReaderSeeksExactlyInAStreamOfVaryingFrames) {
    const int32_t rate = 44100;
    // The odd 123 frames keep the end off a frame boundary: 882123 is no multiple of 1152.
    const int64_t frameCount = rate * 20 + 123;
    const std::vector<float> source = testsignal::Make(frameCount, 2, rate);
    harness::HostFixture host;
    harness::ExportSettings settings = ModeSettings(rate, 2, 1, 3.0, std::nullopt);
    settings.threads = 4;
    const harness::Export exported = harness::ExportSamples(host, settings, source, 0);
    ASSERT_TRUE(exported.opened);
    const harness::Import whole = harness::ImportBytes(host, exported.bytes);
    ASSERT_EQ(static_cast<int64_t>(whole.samples.size()), frameCount * 2);

    auto stream = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream(exported.bytes));
    auto attributes = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList);
    auto reader = RefPtr<MP3FileReader>::Adopt(new MP3FileReader(host.context.get()));
    ASSERT_EQ(reader->Open(stream.get(), attributes.get()), 0);
    std::vector<float> block(2 * 1000);
    // Jumps forwards and backwards, to the last position from which 1000 frames can still be read,
    // and back to the start.
    for (const int64_t position : {int64_t{500000}, int64_t{1}, frameCount - 1000, int64_t{300001}, int64_t{0}}) {
        ASSERT_EQ(reader->Seek(position), position);
        ASSERT_EQ(reader->Read(block.data(), 1000), 1000) << position;
        // Bit-exact equality, not closeness. An MP3 frame can draw on bits of earlier frames and
        // overlaps with the one before, so a decoder started cold at the target frame would return
        // other samples.
        EXPECT_TRUE(std::equal(block.begin(), block.end(), whole.samples.begin() + position * 2)) << "at " << position;
    }
    reader->Close();
}

}  // namespace
