/*
 * Scales, optionally dithers, rounds and clips float samples, then moves each integer to the top
 * of its word.
 */
#include "cli/audio/sample_quantizer.h"

#include <algorithm>
#include <cmath>

namespace cli {

// 16 bits give a shift of 16, a scale of 32768 and the range -32768 to 32767, so +1.0 is clipped
// by one step.
SampleQuantizer::SampleQuantizer(int bitCount, bool dither)
    : shift_(32 - bitCount),
      scale_(std::ldexp(1.0, bitCount - 1)),
      lowest_(-scale_),
      highest_(scale_ - 1.0),
      dither_(dither) {}

double SampleQuantizer::NextUniform() {
    // Xorshift never leaves a state of 0, so the seed must not be 0.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return double(state_) * (1.0 / 4294967296.0);
}

void SampleQuantizer::Quantize(const float* samples, size_t sampleCount, int32_t* out) {
    for (size_t i = 0; i < sampleCount; ++i) {
        double value = double(samples[i]) * scale_;
        if (dither_) value += NextUniform() - NextUniform();
        // NaN goes to 0; the default rounding mode rounds ties to even.
        const double clipped = std::isnan(value) ? 0.0 : std::clamp(std::nearbyint(value), lowest_, highest_);
        // The shift is done unsigned because the value may be negative: -1 at 16 bits becomes
        // 0xFFFF0000.
        out[i] = int32_t(uint32_t(int32_t(clipped)) << shift_);
    }
}

}  // namespace cli
