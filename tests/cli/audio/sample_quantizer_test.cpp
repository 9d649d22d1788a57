#include "cli/audio/sample_quantizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

// The quantizer's definition, one sample at a time: scaled, the noise of two uniform values added, rounded in
// the default mode (ties to even), clipped, NaN made 0.
struct ReferenceQuantizer {
    int bits;
    bool dither;
    uint32_t state = 0x9E3779B9u;

    double NextUniform() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return double(state) * (1.0 / 4294967296.0);
    }
    int32_t Quantize(float sample) {
        const double scale = std::ldexp(1.0, bits - 1);
        double value = double(sample) * scale;
        if (dither) {
            const double first = NextUniform();
            value += first - NextUniform();
        }
        if (std::isnan(value)) return 0;
        return int32_t(std::clamp(std::nearbyint(value), -scale, scale - 1.0));
    }
};

// Samples where rounding and clipping are decided: ties on both sides of zero at both widths, the steps next to
// full scale, beyond it, infinities, NaN, subnormals and signed zeros; then a long run of random ones, so that
// the vector loop and its remainder both see each kind.
std::vector<float> EdgeAndRandomSamples() {
    std::vector<float> samples;
    for (int bits : {16, 24}) {
        const float step = std::ldexp(1.0f, 1 - bits);
        for (float steps : {0.5f, 1.5f, 2.5f, -0.5f, -1.5f, -2.5f, 0.49999997f, 0.50000006f, 3.5f, -3.5f})
            samples.push_back(steps * step);
        const float full = std::ldexp(1.0f, bits - 1);
        for (float steps : {full - 0.5f, full - 1.0f, full - 1.5f, full, full + 0.5f})
            samples.insert(samples.end(), {steps * step, -steps * step});
    }
    samples.insert(samples.end(), {0.0f, -0.0f, 1.0f, -1.0f, 1.0001f, -1.0001f, 2.0f, -7.5f, 3.0e38f, -3.0e38f,
                                   std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                   std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                                   std::numeric_limits<float>::denorm_min(), -1.0e-40f});
    std::mt19937 random(7);
    std::uniform_real_distribution<float> spread(-1.2f, 1.2f);
    for (int i = 0; i < 10007; ++i) samples.push_back(spread(random));
    return samples;
}

TEST(SampleQuantizerTest, GivesTheDefinitionsIntegersAtEachWidthWithAndWithoutDitherInAnyCallSizes) {
    const std::vector<float> samples = EdgeAndRandomSamples();
    for (int bits : {16, 24}) {
        for (bool dither : {false, true}) {
            for (size_t callSize : {size_t(1), size_t(7), size_t(4096), samples.size()}) {
                SCOPED_TRACE(testing::Message()
                             << bits << " bits, dither " << dither << ", " << callSize << " samples a call");
                ReferenceQuantizer reference{bits, dither};
                cli::SampleQuantizer quantizer(bits, dither);
                std::vector<int16_t> shorts(samples.size());
                std::vector<int32_t> words(samples.size());
                for (size_t done = 0; done < samples.size(); done += callSize) {
                    const size_t count = std::min(callSize, samples.size() - done);
                    if (bits == 16) quantizer.Quantize(samples.data() + done, count, shorts.data() + done);
                    else quantizer.Quantize(samples.data() + done, count, words.data() + done);
                }
                size_t wrong = 0;
                for (size_t i = 0; i < samples.size(); ++i) {
                    const int32_t expected = reference.Quantize(samples[i]);
                    const int32_t got = bits == 16 ? int32_t(shorts[i]) : words[i] >> 8;
                    if (got != expected && wrong++ < 5) {
                        ADD_FAILURE() << "sample " << i << " (" << samples[i] << "): " << got << ", not " << expected;
                    }
                    if (bits == 24) {
                        EXPECT_EQ(words[i] & 0xFF, 0) << "sample " << i << " has low bits";
                    }
                }
                EXPECT_EQ(wrong, 0u);
            }
        }
    }
}

}  // namespace
