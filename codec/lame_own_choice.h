#pragma once
#include <cstdint>
#include <optional>

namespace codec {

// What libmp3lame chooses by itself for a source where it is not told: the lame program's own defaults. At a
// fixed bit rate without one (`bitRate` 0) it keeps the source's rate (or the frame header's rate just above
// 97 % of it) and picks the bit rate for a compression of 11.025 (128 kbit/s for 44.1 kHz stereo, 8 for an
// 8 kHz voice); by quality and by average it picks the output rate from the lowpass its settings give (-V 9
// at 44.1 kHz: 22.05 kHz).
struct LameOwnChoice {
    int32_t outputSampleRate = 0;  // Hz
    int32_t bitRate = 0;           // bit/s of a fixed bit rate; the average asked for; 0 by quality
};

// `mode` is one of the encoder's mode selectors (codec/encoder.h); `outputSampleRate` 0 lets the library pick,
// otherwise it is kept (the bit rate then follows it); `bitRate` is the fixed one (0: the library's default) or
// the average. Nothing for a request the library refuses.
std::optional<LameOwnChoice> ChooseAsLame(int32_t inputSampleRate, int32_t channelCount, int32_t mode, float vbrQuality,
                                          int32_t bitRate, int32_t outputSampleRate);

}  // namespace codec
