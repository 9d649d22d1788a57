// The ISO/IEC 11172-4 and 13818-4 Layer III streams meet full accuracy against their 16-bit reference PCM.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "reader_session.h"
#include "tests/support/generated_audio.h"

namespace {

namespace fs = std::filesystem;
using testreader::ReaderSession;

// Decodes the ISO Layer III streams of the corpus directory that have a .pcm beside them and
// compares the result, rounded to 16 bits, with that reference. Decoder delay can shift one
// against the other, so Measure first scores a short window at each lag in range, then runs over
// the whole overlap at the lag with the lowest RMS error. Errors are fractions of full scale: the
// limits come to about 8.8e-6 RMS and 6.1e-5 peak, the latter being two 16-bit steps.
constexpr double kRmsLimit = 1.0 / 32768.0 / 3.4641016151377544;  // 2^-15 / sqrt(12) of full scale
constexpr double kMaxLimit = 1.0 / 16384.0;                       // 2^-14
constexpr int32_t kMaxLagFrameCount = 2 * 1152;                   // references may start up to two frames in
constexpr size_t kLagWindowFrameCount = 2048;

// Streams whose reference cannot be matched by a reader that keeps one format, with the reason.
const char* Unusable(const std::string& stem) {
    if (stem == "iso_l3-he_mode") return "switches mono, dual channel, mono: one channel count cannot match it";
    return nullptr;
}

// Scales by 32768, so 1.0 would become 32768 and is clamped to 32767, while -1.0 fits exactly as
// -32768.
std::vector<int16_t> ToPcm16(const std::vector<float>& samples) {
    std::vector<int16_t> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::clamp(std::lround(samples[i] * 32768.0), -32768l, 32767l));
    return pcm;
}

// Samples are little-endian: bytes FF FF give 65535, which the cast turns into -1. An odd last
// byte is dropped, so 5 bytes give 2 samples.
std::vector<int16_t> ReadPcm(const std::string& path) {
    const std::vector<uint8_t> bytes = testaudio::ReadFileBytes(path);
    std::vector<int16_t> pcm(bytes.size() / 2);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return pcm;
}

struct Accuracy {
    int64_t lagFrameCount = 0;  // positive: the reference starts later in our output
    size_t comparedSampleCount = 0;
    double rms = 0, max = 0;
};

// Pairs reference[i] with ours[i + lag]. The lag is given in frames and multiplied by the channel
// count, so left is never compared with right.
Accuracy Measure(const std::vector<int16_t>& ours, const std::vector<int16_t>& reference, int64_t lagFrameCount,
                 int32_t channels, size_t limitFrameCount = SIZE_MAX) {
    Accuracy accuracy;
    accuracy.lagFrameCount = lagFrameCount;
    const int64_t lag = lagFrameCount * channels;
    // A negative lag starts further into the reference to keep i + lag from going below 0: at -3
    // frames in stereo, i starts at 6 and reads ours[0].
    const int64_t begin = std::max<int64_t>(0, -lag);
    const int64_t end =
        std::min<int64_t>(static_cast<int64_t>(reference.size()), static_cast<int64_t>(ours.size()) - lag);
    const int64_t last =
        std::min<int64_t>(end, begin + static_cast<int64_t>(std::min(limitFrameCount, SIZE_MAX / 4)) * channels);
    double sum = 0;
    for (int64_t i = begin; i < last; ++i) {
        const double diff = (ours[static_cast<size_t>(i + lag)] - reference[static_cast<size_t>(i)]) / 32768.0;
        sum += diff * diff;
        accuracy.max = std::max(accuracy.max, std::fabs(diff));
    }
    // With no overlap, last can lie below begin. The count is then 0 and the RMS infinite, so an
    // empty comparison cannot pass the limit.
    accuracy.comparedSampleCount = last > begin ? static_cast<size_t>(last - begin) : 0;
    accuracy.rms = accuracy.comparedSampleCount ? std::sqrt(sum / accuracy.comparedSampleCount) : INFINITY;
    return accuracy;
}

TEST(ConformanceTest, IsoLayer3StreamsMeetFullAccuracy) {
    const fs::path directory = fs::path(MP3_CORPUS_DIR) / "files";
    ASSERT_TRUE(fs::is_directory(directory)) << directory;
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        const bool layer3 = name.rfind("iso_l3-", 0) == 0 || name.rfind("iso_m2l3_", 0) == 0;
        if (!layer3 || entry.path().extension() != ".mp3") continue;
        const std::string stem = entry.path().stem().string();
        const fs::path pcmPath = directory / (stem + ".pcm");
        if (!fs::exists(pcmPath)) continue;
        if (const char* reason = Unusable(stem)) {
            std::cout << "[ SKIPPED  ] " << stem << ": " << reason << "\n";
            continue;
        }
        SCOPED_TRACE(stem);
        ReaderSession session(testaudio::ReadFileBytes(entry.path().string()));
        ASSERT_EQ(session.openResult, 0);
        const int32_t channels = session.Channels();
        const std::vector<int16_t> ours = ToPcm16(session.ReadAll());
        const std::vector<int16_t> reference = ReadPcm(pcmPath.string());

        Accuracy best;
        best.rms = INFINITY;
        // On equal RMS the strict comparison keeps the earliest, most negative lag.
        for (int64_t lag = -kMaxLagFrameCount; lag <= kMaxLagFrameCount; ++lag) {
            const Accuracy window = Measure(ours, reference, lag, channels, kLagWindowFrameCount);
            if (window.comparedSampleCount > 0 && window.rms < best.rms) best = window;
        }
        const Accuracy accuracy = Measure(ours, reference, best.lagFrameCount, channels);
        // A short decode could match well over a few samples, so more than nine tenths of the
        // reference must have been compared.
        EXPECT_GT(accuracy.comparedSampleCount, reference.size() * 9 / 10) << "lag " << accuracy.lagFrameCount;
        EXPECT_LT(accuracy.rms, kRmsLimit) << "lag " << accuracy.lagFrameCount;
        EXPECT_LE(accuracy.max, kMaxLimit) << "lag " << accuracy.lagFrameCount;
        ++checked;
    }
    // Streams without a reference are passed over silently; this minimum stops the test from
    // passing with little or nothing compared.
    EXPECT_GE(checked, 15);
}

}  // namespace
