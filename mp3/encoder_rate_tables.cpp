/*
 * Answers from constant tables which sample rates go with a bit rate and channel count, and which
 * of them is the default. Both lookups work the same way: the channel count and an inclusive
 * bit-rate range select an entry. They differ when nothing matches: the list lookup gives null,
 * the default lookup 44.1 or 48 kHz. The functions keep no state.
 */
#include "mp3/encoder_rate_tables.h"

namespace encoder_rates {

const BitRateEntry kBitRates[kBitRateCount] = {
    {u"8", 8},     {u"16", 16},   {u"18", 18},   {u"20", 20},   {u"24", 24},   {u"32", 32},   {u"40", 40},
    {u"48", 48},   {u"56", 56},   {u"64", 64},   {u"80", 80},   {u"96", 96},   {u"112", 112}, {u"128", 128},
    {u"160", 160}, {u"192", 192}, {u"224", 224}, {u"256", 256}, {u"320", 320},
};

namespace {

// The 0.0 at the end of each list is what SampleRateCount stops at; a list without it would be
// read past its end.
constexpr float kMono8[] = {8000.0f, 11025.0f, 0.0f};
constexpr float kMono16[] = {11025.0f, 12000.0f, 16000.0f, 0.0f};
constexpr float kMono24[] = {16000.0f, 22050.0f, 24000.0f, 0.0f};
constexpr float kMono40[] = {22050.0f, 24000.0f, 32000.0f, 0.0f};
constexpr float kMono56[] = {32000.0f, 44100.0f, 48000.0f, 0.0f};
constexpr float kStereo16[] = {8000.0f, 11025.0f, 12000.0f, 0.0f};
constexpr float kStereo24[] = {11025.0f, 12000.0f, 16000.0f, 0.0f};
constexpr float kStereo40[] = {16000.0f, 22050.0f, 24000.0f, 0.0f};
constexpr float kStereo56[] = {22050.0f, 24000.0f, 0.0f};
constexpr float kStereo80[] = {22050.0f, 24000.0f, 32000.0f, 0.0f};
constexpr float kStereo96[] = {32000.0f, 44100.0f, 0.0f};
constexpr float kStereo112[] = {32000.0f, 44100.0f, 48000.0f, 0.0f};
constexpr float kSurround128[] = {44100.0f, 48000.0f, 0.0f};

struct RateRange {
    int32_t channelCount;
    int32_t lowestBitsPerSecond;   // both ends included
    int32_t highestBitsPerSecond;
    const float* rates;
};

// Ranges of one channel count neither overlap nor leave gaps, so 128000 bit/s falls for stereo in
// 112000 to 320000 and yields 32, 44.1 and 48 kHz.
constexpr RateRange kSampleRateLists[] = {
    {1, 8000, 15999, kMono8},       {1, 16000, 23999, kMono16},     {1, 24000, 39999, kMono24},
    {1, 40000, 55999, kMono40},     {1, 56000, 320000, kMono56},    {2, 16000, 23999, kStereo16},
    {2, 24000, 39999, kStereo24},   {2, 40000, 55999, kStereo40},   {2, 56000, 79999, kStereo56},
    {2, 80000, 95999, kStereo80},   {2, 96000, 111999, kStereo96},  {2, 112000, 320000, kStereo112},
    {6, 128000, 320000, kSurround128},
};

// Each default rate in the three tables also appears in the list that kSampleRateLists gives for
// the same bit rate and channel count, so it can be selected there; keep them in step when
// editing.
struct DefaultRange {
    int32_t lowestBitsPerSecond;
    int32_t highestBitsPerSecond;
    float rate;
};

constexpr DefaultRange kMonoDefaults[] = {
    {8000, 15999, 8000.0f},   {16000, 17999, 11025.0f}, {18000, 23999, 12000.0f}, {24000, 31999, 16000.0f},
    {32000, 47999, 22050.0f}, {48000, 55999, 24000.0f}, {56000, 63999, 32000.0f},
};

// 320000 lies just past the last range, so that bit rate falls through to TopRate: 48 kHz for a 48
// kHz source.
constexpr DefaultRange kStereoDefaults[] = {
    {16000, 19999, 8000.0f},   {20000, 31999, 11025.0f},  {32000, 47999, 16000.0f},  {48000, 63999, 22050.0f},
    {64000, 95999, 24000.0f},  {96000, 111999, 32000.0f}, {112000, 319999, 44100.0f},
};

constexpr DefaultRange kSurroundDefaults[] = {
    {128000, 191999, 44100.0f},
};

// 48 kHz only when the source has exactly that rate; 44.1 kHz otherwise.
float TopRate(float sourceSampleRate) { return sourceSampleRate == 48000.0f ? 48000.0f : 44100.0f; }

template <size_t N>
const DefaultRange* FindRange(const DefaultRange (&ranges)[N], int32_t bitsPerSecond) {
    for (const DefaultRange& range : ranges)
        if (bitsPerSecond >= range.lowestBitsPerSecond && bitsPerSecond <= range.highestBitsPerSecond) return &range;
    // Null covers bit rates both below the first range and above the last.
    return nullptr;
}

}  // namespace

const float* SampleRateList(int32_t bitsPerSecond, int32_t channelCount) {
    for (const RateRange& range : kSampleRateLists) {
        if (range.channelCount == channelCount && bitsPerSecond >= range.lowestBitsPerSecond &&
            bitsPerSecond <= range.highestBitsPerSecond)
            return range.rates;
    }
    return nullptr;
}

size_t SampleRateCount(const float* list) {
    size_t count = 0;
    while (list && list[count] != 0.0f) ++count;
    return count;
}

float DefaultSampleRate(int32_t bitsPerSecond, int32_t channelCount, float sourceSampleRate) {
    if (channelCount == 1) {
        const DefaultRange* range = FindRange(kMonoDefaults, bitsPerSecond);
        // From 64000 bit/s up, mono gets 44.1 kHz whatever the source rate is, as TopRate is not
        // consulted.
        return range ? range->rate : 44100.0f;
    }
    if (channelCount == 2) {
        const DefaultRange* range = FindRange(kStereoDefaults, bitsPerSecond);
        return range ? range->rate : TopRate(sourceSampleRate);
    }
    if (channelCount == 6) {
        const DefaultRange* range = FindRange(kSurroundDefaults, bitsPerSecond);
        return range ? range->rate : TopRate(sourceSampleRate);
    }
    return 44100.0f;
}

}  // namespace encoder_rates
