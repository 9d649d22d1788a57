/*
 * Turns interleaved float samples into K-weighted doubles, one channel per call. The constructor
 * computes two second-order stages for the given sample rate and multiplies them into one set of
 * five feedback and five feed-forward coefficients. Filter only reads those and keeps its history
 * in the State the caller passes, so one object can serve several channels, as long as each
 * channel has its own State and its frames come in order.
 */
#include "cli/audio/k_weighting.h"

#include <cmath>

#if defined(__SSE2_MATH__) || defined(_M_X64)
#include <xmmintrin.h>
#define MP3_FLUSH_TO_ZERO 1
#endif

namespace cli {

namespace {

constexpr double kPi = 3.14159265358979323846;  // M_PI

// libebur128 on processors without SSE2 flushes the state at the end of each call instead; only SSE2 builds
// flush every step, which is what this reproduces.
class FlushToZero {
public:
    FlushToZero() {
#ifdef MP3_FLUSH_TO_ZERO
        saved_ = _mm_getcsr();
        // ORing in one bit keeps the caller's rounding mode and exception masks as they were.
        _mm_setcsr(saved_ | _MM_FLUSH_ZERO_ON);
#endif
    }
    ~FlushToZero() {
#ifdef MP3_FLUSH_TO_ZERO
        _mm_setcsr(saved_);
#endif
    }
    FlushToZero(const FlushToZero&) = delete;
    FlushToZero& operator=(const FlushToZero&) = delete;

private:
    unsigned int saved_ = 0;
};

}  // namespace

KWeighting::KWeighting(int32_t sampleRate) {
    // Term for term libebur128's ebur128_init_filter.
    double f0 = 1681.974450955533;
    double G = 3.999843853973347;
    double Q = 0.7071752369554196;

    double K = std::tan(kPi * f0 / double(sampleRate));
    double Vh = std::pow(10.0, G / 20.0);
    double Vb = std::pow(Vh, 0.4996667741545416);

    double pb[3] = {0.0, 0.0, 0.0};
    double pa[3] = {1.0, 0.0, 0.0};
    double rb[3] = {1.0, -2.0, 1.0};
    double ra[3] = {1.0, 0.0, 0.0};

    double a0 = 1.0 + K / Q + K * K;
    pb[0] = (Vh + Vb * K / Q + K * K) / a0;
    pb[1] = 2.0 * (K * K - Vh) / a0;
    pb[2] = (Vh - Vb * K / Q + K * K) / a0;
    pa[1] = 2.0 * (K * K - 1.0) / a0;
    pa[2] = (1.0 - K / Q + K * K) / a0;

    f0 = 38.13547087602444;
    Q = 0.5003270373238773;
    K = std::tan(kPi * f0 / double(sampleRate));

    ra[1] = 2.0 * (K * K - 1.0) / (1.0 + K / Q + K * K);
    ra[2] = (1.0 - K / Q + K * K) / (1.0 + K / Q + K * K);

    // Cascading the stages is multiplying their polynomials, so entry n sums the products whose
    // indices add up to n: b_[1] is pb[0] * -2 + pb[1] * 1.
    b_[0] = pb[0] * rb[0];
    b_[1] = pb[0] * rb[1] + pb[1] * rb[0];
    b_[2] = pb[0] * rb[2] + pb[1] * rb[1] + pb[2] * rb[0];
    b_[3] = pb[1] * rb[2] + pb[2] * rb[1];
    b_[4] = pb[2] * rb[2];

    a_[0] = pa[0] * ra[0];
    a_[1] = pa[0] * ra[1] + pa[1] * ra[0];
    a_[2] = pa[0] * ra[2] + pa[1] * ra[1] + pa[2] * ra[0];
    a_[3] = pa[1] * ra[2] + pa[2] * ra[1];
    a_[4] = pa[2] * ra[2];
}

void KWeighting::Filter(const float* frames, size_t frameCount, int32_t channelCount, int32_t channel, State& state,
                        double* out) const {
    const FlushToZero flush;
    const size_t stride = size_t(channelCount);
    double v0 = state[0], v1 = state[1], v2 = state[2], v3 = state[3], v4 = state[4];
    for (size_t i = 0; i < frameCount; ++i) {
        // The order of libebur128's terms; its division by a scale of 1.0 changes nothing.
        v0 = double(frames[i * stride + size_t(channel)]) - a_[1] * v1 - a_[2] * v2 - a_[3] * v3 - a_[4] * v4;
        out[i * stride + size_t(channel)] = b_[0] * v0 + b_[1] * v1 + b_[2] * v2 + b_[3] * v3 + b_[4] * v4;
        v4 = v3;
        v3 = v2;
        v2 = v1;
        v1 = v0;
    }
    // v1 to v4 carry the history into the next call; v0 is computed anew before it is read. With
    // no frames the state comes back unchanged.
    state = {v0, v1, v2, v3, v4};
}

}  // namespace cli
