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
// limits are integers; NaN passes the comparisons unchanged and is then made 0.
template <bool kDithered, typename Integer>
void QuantizeRun(const float* samples, const double* noise, size_t count, double scale, double lowest, double highest,
                 int shift, Integer* out) {
    for (size_t i = 0; i < count; ++i) {
        double value = double(samples[i]) * scale;
        if constexpr (kDithered) value += noise[i];
        value = value < lowest ? lowest : value;
        value = value > highest ? highest : value;
        value = value == value ? value : 0.0;
        const auto integer = int32_t((value + kRoundingOffset) - kRoundingOffset);
        if constexpr (sizeof(Integer) == sizeof(int16_t)) out[i] = Integer(integer);
        else out[i] = Integer(uint32_t(integer) << shift);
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
    QuantizeInto(samples, sampleCount, out);
}

void SampleQuantizer::Quantize(const float* samples, size_t sampleCount, int32_t* out) {
    QuantizeInto(samples, sampleCount, out);
}

}  // namespace cli
