#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace cli {

// libebur128's K-weighting (its two stages as one 4th-order filter), its coefficients and its steps computed
// as it computes them, so that the filtered samples are its own to the last bit.
class KWeighting {
public:
    using State = std::array<double, 5>;  // v[0..4] of one channel, as libebur128 keeps it

    explicit KWeighting(int32_t sampleRate);

    // Filters one channel of `frameCount` interleaved frames into `out` (same stride), from `state` on;
    // denormal results flushed to zero as libebur128 flushes them on SSE2.
    void Filter(const float* frames, size_t frameCount, int32_t channelCount, int32_t channel, State& state,
                double* out) const;

private:
    double a_[5];
    double b_[5];
};

}  // namespace cli
