/*
 * Feeds the same samples to the lame command line and to the export harness, then compares file
 * sizes and the signal-to-noise ratio of both results after mpg123 has decoded them. One test
 * builds its signals in code at a single rate. The other has sox make a source at several rates
 * and channel counts, and exports it with and without a thread count. Source and encoded files
 * pass between the tools through a temporary directory that the fixture makes for each test, and
 * the cases within a test reuse the same file names there. A missing tool skips the test instead
 * of failing it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_signal.h"
#include "tests/support/tools.h"
#include "tests/support/writer_harness.h"

// Exports by quality against the lame program with the same quality on the same audio, made at test time:
// the file about as large, the decoded audio as close to the source. The writer's exports are joined from
// segments encoded on several threads.
namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kChannels = 2;
constexpr int64_t kFrameCount = kRate * 40;  // several segments

// Returns interleaved samples, the same ones at every call for a given kind. A kind that matches
// no branch, such as "silence", leaves value at 0 and gives all zeros.
std::vector<float> Signal(const std::string& kind) {
    std::vector<float> samples(static_cast<size_t>(kFrameCount * kChannels), 0.0f);
    // The xorshift state must not start at zero, since shifts and xors would keep it there. It
    // advances once per sample for every kind, so the two channels get different noise.
    uint32_t noise = 2463534242u;
    for (int64_t frame = 0; frame < kFrameCount; ++frame) {
        const double t = static_cast<double>(frame) / kRate;
        for (int32_t channel = 0; channel < kChannels; ++channel) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            // Scales the 32-bit state to the range from -0.5 up to just below 0.5.
            const double white = static_cast<double>(noise) / 4294967296.0 - 0.5;
            double value = 0;
            if (kind == "tonal")
                value = testsignal::Sample(channel, std::fmod(t, 1.0)) * 0.8 +
                        0.1 * std::sin(2 * std::numbers::pi * 3520.0 * t);
            if (kind == "noisy") value = 0.5 * white;
            if (kind == "transient") {
                // A decaying click every quarter second over a quiet tone.
                const double sinceClick = std::fmod(t, 0.25);
                // The noise burst falls to about 37 % after 5 ms and under 1 % after 25 ms, so the
                // tone is nearly alone until the next click. The peak stays within 0.05 + 0.4 =
                // 0.45.
                value = 0.05 * std::sin(2 * std::numbers::pi * 440.0 * t) + 0.8 * white * std::exp(-sinceClick * 200.0);
            }
            // Scaling by 32767 but dividing by 32768 keeps a full-scale 1.0 at 32767/32768, which
            // still fits 16 bits. A float holds these steps exactly, so WriteWav gets the same
            // integers back and both encoders start from equal samples.
            samples[static_cast<size_t>(frame * kChannels + channel)] =
                static_cast<float>(std::lround(value * 32767.0) / 32768.0);  // on lame's 16-bit input grid
        }
    }
    return samples;
}

// Lowest byte first: 44100 is 0xAC44, so four bytes come out as 44 AC 00 00.
void PutLittleEndian(std::ofstream& out, uint32_t value, int byteCount) {
    for (int i = 0; i < byteCount; ++i) out.put(static_cast<char>(value >> (8 * i)));
}

// Writes a 44-byte header and 16-bit PCM. The header takes kRate and kChannels, so the samples
// must have that layout.
void WriteWav(const std::filesystem::path& path, const std::vector<float>& samples) {
    std::ofstream out(path, std::ios::binary);
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    PutLittleEndian(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    // The fmt chunk in file order: its length, PCM format, channels, rate, bytes per second
    // (176400), bytes per frame (4) and bits per sample. The first pair spells out its type so
    // that the bare braces after it can convert to it.
    for (const auto& [value, bytes] : {std::pair<uint32_t, int>{16, 4},
                                       {1, 2},
                                       {kChannels, 2},
                                       {kRate, 4},
                                       {kRate * kChannels * 2, 4},
                                       {kChannels * 2, 2},
                                       {16, 2}})
        PutLittleEndian(out, value, bytes);
    out.write("data", 4);
    PutLittleEndian(out, dataBytes, 4);
    // The cast to uint16_t keeps the two's complement bits, so -1 is written as FF FF. Samples
    // must lie in [-1, 1): exactly 1.0 would become 32768 and read back as the most negative
    // value.
    for (const float sample : samples) PutLittleEndian(out, static_cast<uint16_t>(std::lround(sample * 32768.0)), 2);
}

class LameQualityTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"lame", "mpg123"})
            if (!testtools::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh)";
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/mp3-quality-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
    }
    void TearDown() override {
        // gtest runs TearDown even after a skip in SetUp, when no directory was made and the path
        // is still empty.
        if (!directory_.empty()) std::filesystem::remove_all(directory_);
    }
    std::filesystem::path directory_;
};

TEST_F(LameQualityTest, ByQualityTheFilesAreAsLargeAndAsCloseToTheSourceAsLames) {
    struct Case {
        const char* signal;
        double quality;
        int64_t highQuality;  // lame's -q 2 against its -q 5
    };
    const Case cases[] = {
        {"tonal", 2, 0},     {"tonal", 5, 1},     {"noisy", 2, 1},   {"noisy", 7, 0},
        {"transient", 0, 1}, {"transient", 4, 0}, {"silence", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.signal) + ", -V " + std::to_string(c.quality) + (c.highQuality ? " -q 2" : " -q 5"));
        const std::vector<float> source = Signal(c.signal);
        const std::filesystem::path wav = directory_ / "source.wav";
        const std::filesystem::path lameFile = directory_ / "lame.mp3";
        const std::filesystem::path ourFile = directory_ / "ours.mp3";
        WriteWav(wav, source);
        // At -V 7 and above lame picks a lower rate by itself; the export keeps the source's, so lame is told to.
        char options[64];
        // For the first case this gives "-V 2 -q 5 --resample 44.1".
        std::snprintf(options, sizeof options, "-V %g -q %d --resample %g", c.quality, c.highQuality ? 2 : 5,
                      kRate / 1000.0);
        testtools::CommandOutput("lame --silent " + std::string(options) + " '" + wav.string() + "' '" +
                                 lameFile.string() + "'");
        ASSERT_TRUE(std::filesystem::exists(lameFile));

        harness::HostFixture host;
        harness::ExportSettings settings = harness::EncodingSettings(kRate, kChannels, 0, c.highQuality);
        // The bit rate is cleared and vbrQuality gets the number lame receives after -V, so both
        // encode to the same quality.
        settings.bitRate = std::nullopt;
        settings.encodingMode = 1;
        settings.vbrQuality = c.quality;
        settings.threads = 8;
        const harness::Export exported = harness::ExportSamples(host, settings, source, 4096);
        ASSERT_TRUE(exported.opened && exported.allWritesTaken);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // mpg123 opens it.
        std::ofstream(ourFile, std::ios::binary)
            .write(reinterpret_cast<const char*>(exported.bytes.data()),
                   static_cast<std::streamsize>(exported.bytes.size()));

        const double lameBytes = static_cast<double>(std::filesystem::file_size(lameFile));
        const double ourBytes = static_cast<double>(exported.bytes.size());
        // The bound works both ways: against 1,000,000 bytes from lame, 950,000 to 1,050,000 pass,
        // and a much smaller file fails too.
        EXPECT_NEAR(ourBytes / lameBytes, 1.0, 0.05) << ourBytes << " bytes against lame's " << lameBytes;

        // Both files carry the LAME tag, so both come out aligned with the source.
        const std::vector<float> lameDecoded = testtools::Mpg123GaplessDecode(lameFile.string());
        const std::vector<float> ourDecoded = testtools::Mpg123GaplessDecode(ourFile.string());
        ASSERT_EQ(ourDecoded.size(), source.size());
        ASSERT_EQ(lameDecoded.size(), source.size());
        // A source without power gives no useful ratio, so the decoded samples are bounded
        // instead, at about three 16-bit steps. ASSERT stops at the first bad sample rather than
        // reporting millions.
        if (std::string(c.signal) == "silence") {
            for (const float sample : ourDecoded) ASSERT_LT(std::fabs(sample), 1e-4f);
            continue;
        }
        const double lameSnr = testsignal::SnrDb(source, lameDecoded, 2048);
        const double ourSnr = testsignal::SnrDb(source, ourDecoded, 2048);
        // One-sided: the export may be closer to the source than lame, but at most 0.3 dB further
        // away.
        EXPECT_GE(ourSnr, lameSnr - 0.3) << "ours " << ourSnr << " dB, lame's " << lameSnr << " dB";
    }
}

// Below 44.1 kHz lame encodes by quality with a finer quality than the one asked for when it keeps the source's
// rate by its own choice; the export keeps the rate the same way. Where lame would convert, the export is
// lame's file told the source's rate. lame's default -q by quality is its best, which the high quality mode
// gives; the normal mode is its -q 5. sox makes a music-like source at each rate.
TEST_F(LameQualityTest, AtEveryRateTheFilesByQualityAreLamesForTheSameRate) {
    // Checked here and not in SetUp, so the other test still runs without sox.
    if (!testtools::HaveTool("sox")) GTEST_SKIP() << "sox is not installed (scripts/install-deps.sh)";
    struct Case {
        int32_t rate;
        int32_t channels;
        double quality;
        int64_t highQuality;
        bool lameConverts;  // lame -V alone would pick a lower rate: compared with --resample at the source's
    };
    const Case cases[] = {
        {8000, 1, 4, 0, false},  {8000, 2, 7, 1, false},  {16000, 1, 7, 1, false}, {16000, 2, 2, 0, false},
        {22050, 1, 2, 1, false}, {22050, 2, 6, 0, false}, {32000, 1, 6, 0, false}, {32000, 2, 4, 1, false},
        {44100, 1, 4, 1, false}, {44100, 2, 6, 0, false}, {32000, 2, 9, 0, true},  {24000, 1, 8.7, 1, true},
    };
    for (const Case& c : cases) {
        char what[96];
        std::snprintf(what, sizeof what, "%d Hz, %d channels, -V %g -q %d", c.rate, c.channels, c.quality,
                      c.highQuality ? 0 : 5);
        SCOPED_TRACE(what);
        const std::filesystem::path wav = directory_ / "source.wav";
        const std::filesystem::path lameFile = directory_ / "lame.mp3";
        const std::filesystem::path ourFile = directory_ / "ours.mp3";
        // Removes the previous case's result, so that the existence check below speaks for this
        // run of lame.
        std::filesystem::remove(lameFile);
        char sox[256];
        // Pink noise at a quarter volume, mixed with a sine sweeping from 150 to 2500 Hz, then
        // tremolo. The sweep stays below 4000 Hz, the highest frequency the 8000 Hz cases can
        // hold.
        std::snprintf(sox, sizeof sox,
                      "sox -n -r %d -c %d -b 16 '%s' synth 12 pinknoise vol 0.25 synth 12 sine mix 150-2500 "
                      "tremolo 3 40 2>/dev/null",
                      c.rate, c.channels, wav.string().c_str());
        testtools::CommandOutput(sox);
        // The samples are read back from the very file lame encodes, as raw floats, so both
        // encoders share one source.
        const std::string raw = testtools::CommandOutput("sox '" + wav.string() + "' -t f32 - 2>/dev/null");
        std::vector<float> source(raw.size() / sizeof(float));
        std::memcpy(source.data(), raw.data(), source.size() * sizeof(float));
        // Also catches a failed sox, whose empty output would give 0 samples; 8000 Hz mono must
        // give 96,000.
        ASSERT_EQ(source.size(), static_cast<size_t>(12 * c.rate * c.channels));

        char options[96];
        std::snprintf(options, sizeof options, "-V %g%s", c.quality, c.highQuality ? "" : " -q 5");
        // Copied out before the buffer is reused for the resample option. The 32000 Hz case at
        // quality 9 ends up as "-V 9 -q 5 --resample 32".
        std::string lameOptions = options;
        if (c.lameConverts) {
            std::snprintf(options, sizeof options, " --resample %g", c.rate / 1000.0);
            lameOptions += options;
        }
        testtools::CommandOutput("lame --silent " + lameOptions + " '" + wav.string() + "' '" + lameFile.string() +
                                 "'");
        ASSERT_TRUE(std::filesystem::exists(lameFile));
        const std::vector<float> lameDecoded = testtools::Mpg123GaplessDecode(lameFile.string());
        // The sample count reveals the rate: 12 seconds converted from 32000 to 24000 Hz would
        // decode to three quarters as many samples.
        ASSERT_EQ(lameDecoded.size(), source.size()) << "lame kept the rate";
        const double lameBytes = static_cast<double>(std::filesystem::file_size(lameFile));
        const double lameSnr = testsignal::SnrDb(source, lameDecoded, 2048);

        // One encoder, and the segments on threads.
        for (const std::optional<int64_t> threads : {std::optional<int64_t>{}, std::optional<int64_t>{8}}) {
            SCOPED_TRACE(threads ? "8 threads" : "no threads key");
            harness::HostFixture host;
            harness::ExportSettings settings = harness::EncodingSettings(c.rate, c.channels, 0, c.highQuality);
            settings.bitRate = std::nullopt;
            settings.encodingMode = 1;
            settings.vbrQuality = c.quality;
            settings.threads = threads;
            const harness::Export exported = harness::ExportSamples(host, settings, source, 4096);
            ASSERT_TRUE(exported.opened && exported.allWritesTaken);
            std::ofstream(ourFile, std::ios::binary)
                .write(reinterpret_cast<const char*>(exported.bytes.data()),
                       static_cast<std::streamsize>(exported.bytes.size()));
            const double ourBytes = static_cast<double>(exported.bytes.size());
            EXPECT_NEAR(ourBytes / lameBytes, 1.0, 0.03) << ourBytes << " bytes against lame's " << lameBytes;
            const std::vector<float> ourDecoded = testtools::Mpg123GaplessDecode(ourFile.string());
            ASSERT_EQ(ourDecoded.size(), source.size()) << "the export kept the rate";
            const double ourSnr = testsignal::SnrDb(source, ourDecoded, 2048);
            // Bounded on both sides, unlike the other test: an export closer to the source by more
            // than 0.2 dB fails as well, because it should match lame's result and not merely be
            // as good.
            EXPECT_NEAR(ourSnr, lameSnr, 0.2) << "ours " << ourSnr << " dB, lame's " << lameSnr << " dB";
        }
    }
}

}  // namespace
