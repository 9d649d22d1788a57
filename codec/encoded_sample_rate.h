#pragma once
#include <cstdint>
#include <optional>
#include <span>

namespace codec {

// The output sample rates the export settings offer for a bit rate (bit/s) and channel count,
// in the order they are offered; empty when the combination has none.
std::span<const int32_t> OfferedSampleRates(int32_t bitRate, int32_t channelCount);

// Every rate the frame header has, which the modes by quality and by average offer whatever the bit rate.
std::span<const int32_t> EveryEncodedSampleRate();

// Of those, the one an export by quality or average takes for a source of `sourceSampleRate`: the source's
// own, else the highest below it, else the lowest.
int32_t VariableModeSampleRate(double sourceSampleRate);

// The averages (bit/s) an export by average can keep at `sampleRate`: what the frames of its MPEG version
// can carry as libmp3lame limits them (MPEG-1 32 to 320 kbit/s, MPEG-2 8 to 160, MPEG-2.5 8 to 64); nothing
// for a rate the frame header has not.
struct BitRateRange {
    int32_t lowest = 0;
    int32_t highest = 0;
};
std::optional<BitRateRange> AverageBitRateRange(int32_t sampleRate);

// The rate the settings select when the current choice must be replaced. `sourceSampleRate`
// decides only between 48000 and 44100 at the top of the stereo and surround ranges.
int32_t DefaultSampleRate(int32_t bitRate, int32_t channelCount, double sourceSampleRate);

// The rate an export is encoded at: the input rate when the settings would produce it unchanged
// (offered without high quality, the default with it), otherwise the default rate, to which the
// input is converted. 0 when the bit rate and channel count have no rates at all.
int32_t EncodedSampleRate(int32_t inputSampleRate, int32_t bitRate, int32_t channelCount, bool highQuality);

}  // namespace codec
