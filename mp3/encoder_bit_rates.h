#pragma once
#include <cstddef>
#include <cstdint>

// The bit rates the encoder settings offer; the sample rates for each are the encoder's own
// (codec/encoded_sample_rate.h), so the settings and the encoder cannot disagree.
namespace encoder_rates {

struct BitRateEntry {
    char16_t label[4];  // up to three digits and the terminating 0
    int32_t kilobitsPerSecond;
};

inline constexpr size_t kBitRateCount = 19;
extern const BitRateEntry kBitRates[kBitRateCount];

inline constexpr int32_t kMaximumKilobitsPerSecond = 320;

}  // namespace encoder_rates
