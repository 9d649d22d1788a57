#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace cli {

// Float samples at full scale +-1.0 made integers of `bitCount` bits (16 or 24): scaled by 2^(bits-1),
// rounded to the nearest integer (ties to even) and clipped at full scale, so that the error is
// +-0.5 LSB around zero rather than a truncation's offset of half a step; NaN becomes 0. With dither,
// triangular (TPDF) noise of up to +-1 LSB is added before the rounding, the sum of two uniform values as
// sox's dither adds it; the noise sequence is fixed, so a file comes out the same every time.
class SampleQuantizer {
public:
    SampleQuantizer(int bitCount, bool dither);

    // For 16 bits: the integers as they are stored.
    void Quantize(const float* samples, size_t sampleCount, int16_t* out);
    // Each integer in the top bits of a 32-bit word, as libsndfile's int samples hold it.
    void Quantize(const float* samples, size_t sampleCount, int32_t* out);

private:
    template <typename Integer>
    void QuantizeInto(const float* samples, size_t sampleCount, Integer* out);
    // Uniform in [0, 1) from a 32-bit xorshift generator: cheap, and enough for noise.
    double NextUniform();
    // The next `count` values of the noise, in the generator's order.
    const double* NextNoise(size_t count);

    int shift_;
    double scale_;
    double lowest_, highest_;
    bool dither_;
    uint32_t state_ = 0x9E3779B9u;
    std::vector<double> noise_;
};

}  // namespace cli
