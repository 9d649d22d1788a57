#include "cli/audio/sample_quantizer.h"

#include <algorithm>
#include <cmath>

namespace cli {
namespace {

// Samples quantized at a time: the noise for them fits the first-level cache.
constexpr size_t kRunLength = 2048;

// Added to and taken from a double of magnitude below 2^51, 1.5 * 2^52 leaves it rounded to an integer in the
// default rounding mode (ties to even), as nearbyint does, but without a call, so that the loop vectorises.
constexpr double kRoundingOffset = 6755399441055744.0;

// The loop without a branch in it: clipping before the rounding gives what clipping after it gives, as the
// limits are integers. NaN is made 0 first: where it is made 0 after the clipping, the compiler keeps a branch.
template <bool kDithered, typename Integer>
void QuantizeRun(const float* samples, const double* noise, size_t count, double scale, double lowest, double highest,
                 int shift, Integer* out) {
    for (size_t i = 0; i < count; ++i) {
        double value = double(samples[i]) * scale;
        if constexpr (kDithered) value += noise[i];
        value = value == value ? value : 0.0;
        value = value < lowest ? lowest : value;
        value = value > highest ? highest : value;
        const auto integer = int32_t((value + kRoundingOffset) - kRoundingOffset);
        if constexpr (sizeof(Integer) == sizeof(int16_t)) out[i] = Integer(integer);
        else out[i] = Integer(uint32_t(integer) << shift);
    }
}

// Without dither, 16-bit samples need no double: a float times 2^15 is exact, and 1.5 * 2^23 rounds a float of
// magnitude below 2^22 as the double's offset does, so that each vector step takes twice the samples.
constexpr float kFloatRoundingOffset = 12582912.0f;

// (With the limits as constants, the compiler keeps a branch.)
void QuantizeShortsRun(const float* samples, size_t count, float scale, float lowest, float highest, int16_t* out) {
    for (size_t i = 0; i < count; ++i) {
        float value = samples[i] * scale;
        value = value == value ? value : 0.0f;
        value = value < lowest ? lowest : value;
        value = value > highest ? highest : value;
        out[i] = int16_t(int32_t((value + kFloatRoundingOffset) - kFloatRoundingOffset));
    }
}

}  // namespace

SampleQuantizer::SampleQuantizer(int bitCount, bool dither)
    : shift_(32 - bitCount),
      scale_(std::ldexp(1.0, bitCount - 1)),
      lowest_(-scale_),
      highest_(scale_ - 1.0),
      dither_(dither) {
    if (dither_) noise_.resize(kRunLength);
}

double SampleQuantizer::NextUniform() {
    // Xorshift never leaves a state of 0, so the seed must not be 0.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return double(state_) * (1.0 / 4294967296.0);
}

const double* SampleQuantizer::NextNoise(size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const double added = NextUniform();
        noise_[i] = added - NextUniform();
    }
    return noise_.data();
}

template <typename Integer>
void SampleQuantizer::QuantizeInto(const float* samples, size_t sampleCount, Integer* out) {
    for (size_t done = 0; done < sampleCount; done += kRunLength) {
        const size_t count = std::min(kRunLength, sampleCount - done);
        if (dither_)
            QuantizeRun<true>(samples + done, NextNoise(count), count, scale_, lowest_, highest_, shift_, out + done);
        else QuantizeRun<false>(samples + done, nullptr, count, scale_, lowest_, highest_, shift_, out + done);
    }
}

void SampleQuantizer::Quantize(const float* samples, size_t sampleCount, int16_t* out) {
    if (dither_) QuantizeInto(samples, sampleCount, out);
    else QuantizeShortsRun(samples, sampleCount, float(scale_), float(lowest_), float(highest_), out);
}

void SampleQuantizer::Quantize(const float* samples, size_t sampleCount, int32_t* out) {
    QuantizeInto(samples, sampleCount, out);
}

}  // namespace cli
