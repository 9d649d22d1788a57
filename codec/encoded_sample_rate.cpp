/*
 * Picks output sample rates from fixed tables keyed by channel count and bit rate. One table lists
 * the rates on offer, the other holds a default per bit-rate band, and EncodedSampleRate combines
 * the two: the offer decides whether the input rate may stay, the default replaces it otherwise.
 * The modes by quality and by average use the full rate list instead. Nothing here changes after
 * start-up, and returned spans point into the static tables, so they stay valid.
 */
#include "codec/encoded_sample_rate.h"

#include <algorithm>
#include <array>

namespace codec {
namespace {

struct RateRow {
    int32_t channelCount;
    int32_t lowestBitRate;   // bit/s, inclusive
    int32_t highestBitRate;  // bit/s, inclusive
    std::array<int32_t, 3> rates;
    // Entries of `rates` past this count are zero filler and must stay out of the returned span.
    int32_t rateCount;
};

// Bands of one channel count don't overlap, so row order is free. Each band's defaults in
// kDefaultRates must also appear here.
constexpr RateRow kOfferedRates[] = {
    {1, 8000, 15999, {8000, 11025}, 2},           {1, 16000, 23999, {11025, 12000, 16000}, 3},
    {1, 24000, 39999, {16000, 22050, 24000}, 3},  {1, 40000, 55999, {22050, 24000, 32000}, 3},
    {1, 56000, 320000, {32000, 44100, 48000}, 3}, {2, 16000, 23999, {8000, 11025, 12000}, 3},
    {2, 24000, 39999, {11025, 12000, 16000}, 3},  {2, 40000, 55999, {16000, 22050, 24000}, 3},
    {2, 56000, 79999, {22050, 24000}, 2},         {2, 80000, 95999, {22050, 24000, 32000}, 3},
    {2, 96000, 111999, {32000, 44100}, 2},        {2, 112000, 320000, {32000, 44100, 48000}, 3},
    {6, 128000, 320000, {44100, 48000}, 2},
};

struct DefaultRow {
    int32_t channelCount;
    int32_t lowestBitRate;
    int32_t highestBitRate;
    int32_t rate;  // 0: decided by the source rate
};

constexpr int32_t kBySource = 0;

// Rows are tried in order; the last row of each channel count catches every other bit rate.
constexpr DefaultRow kDefaultRates[] = {
    {1, 8000, 15999, 8000},     {1, 16000, 17999, 11025},
    {1, 18000, 23999, 12000},   {1, 24000, 31999, 16000},
    {1, 32000, 47999, 22050},   {1, 48000, 55999, 24000},
    {1, 56000, 63999, 32000},   {1, INT32_MIN, INT32_MAX, 44100},
    {2, 16000, 19999, 8000},    {2, 20000, 31999, 11025},
    {2, 32000, 47999, 16000},   {2, 48000, 63999, 22050},
    {2, 64000, 95999, 24000},   {2, 96000, 111999, 32000},
    {2, 112000, 319999, 44100}, {2, INT32_MIN, INT32_MAX, kBySource},
    {6, 128000, 191999, 44100}, {6, INT32_MIN, INT32_MAX, kBySource},
};

constexpr int32_t kFallbackDefaultRate = 44100;

// Must stay ascending: VariableModeSampleRate keeps the last entry that fits.
constexpr int32_t kEveryRate[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

}  // namespace

std::span<const int32_t> OfferedSampleRates(int32_t bitRate, int32_t channelCount) {
    for (const RateRow& row : kOfferedRates)
        if (row.channelCount == channelCount && bitRate >= row.lowestBitRate && bitRate <= row.highestBitRate)
            return {row.rates.data(), static_cast<size_t>(row.rateCount)};
    return {};
}

std::span<const int32_t> EveryEncodedSampleRate() { return kEveryRate; }

// 46000 gives 44100, 96000 gives 48000, and 7000 fits no entry, so the initial 8000 stands.
int32_t VariableModeSampleRate(double sourceSampleRate) {
    int32_t chosen = kEveryRate[0];
    for (const int32_t rate : kEveryRate)
        if (rate <= sourceSampleRate) chosen = rate;
    return chosen;
}

std::optional<BitRateRange> AverageBitRateRange(int32_t sampleRate) {
    // Rejecting unlisted rates first lets the plain thresholds below tell the rate groups apart.
    if (std::find(std::begin(kEveryRate), std::end(kEveryRate), sampleRate) == std::end(kEveryRate))
        return std::nullopt;
    if (sampleRate >= 32000) return BitRateRange{32000, 320000};
    if (sampleRate >= 16000) return BitRateRange{8000, 160000};
    return BitRateRange{8000, 64000};
}

int32_t DefaultSampleRate(int32_t bitRate, int32_t channelCount, double sourceSampleRate) {
    for (const DefaultRow& row : kDefaultRates) {
        if (row.channelCount != channelCount || bitRate < row.lowestBitRate || bitRate > row.highestBitRate) continue;
        if (row.rate != kBySource) return row.rate;
        // Exact match only: a 96000 source gets 44100.
        return sourceSampleRate == 48000.0 ? 48000 : 44100;
    }
    // Reached only for channel counts without rows, such as 3.
    return kFallbackDefaultRate;
}

int32_t EncodedSampleRate(int32_t inputSampleRate, int32_t bitRate, int32_t channelCount, bool highQuality) {
    const std::span<const int32_t> offered = OfferedSampleRates(bitRate, channelCount);
    // Needed because DefaultSampleRate always returns some rate, even for stereo at 8000 bit/s,
    // which has no offer.
    if (offered.empty()) return 0;
    const int32_t defaultRate = DefaultSampleRate(bitRate, channelCount, inputSampleRate);
    // For 48000 stereo input at 128000 bit/s, high quality returns 44100 here, while normal
    // quality keeps 48000 below.
    if (highQuality) return defaultRate;
    if (std::find(offered.begin(), offered.end(), inputSampleRate) != offered.end()) return inputSampleRate;
    return defaultRate;
}

}  // namespace codec
