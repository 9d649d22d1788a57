#pragma once
#include <cstddef>
#include <cstdint>

// The bit rates and sample rates that the encoder settings offer.
namespace encoder_rates {

struct BitRateEntry {
    char16_t label[4];      // up to three digits and the terminating 0
    int32_t kilobitsPerSecond;
};

inline constexpr size_t kBitRateCount = 19;
extern const BitRateEntry kBitRates[kBitRateCount];

inline constexpr int32_t kMaximumKilobitsPerSecond = 320;

// The rates (Hz) offered for a bit rate and channel count, ended by 0.0; null when none.
const float* SampleRateList(int32_t bitsPerSecond, int32_t channelCount);
size_t SampleRateCount(const float* list);

// The rate chosen when the current one must be replaced, and the rate the
// encoder takes in high-quality mode.
float DefaultSampleRate(int32_t bitsPerSecond, int32_t channelCount, float sourceSampleRate);

}  // namespace encoder_rates
