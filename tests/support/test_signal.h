#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

// Test audio defined in continuous time, so the same signal can be sampled at the source rate and,
// as the reference for a resampled export, at the encoded rate. Each channel sweeps its own band well
// below every low-pass the encoder applies, so channels cannot be confused and the cross-correlation
// of source and decode has one clear peak.
namespace testsignal {

inline constexpr double kSweepSeconds = 1.0;

inline double Sample(int32_t channel, double seconds) {
    const double startHz = channel == 0 ? 180.0 : 1400.0;
    const double endHz = channel == 0 ? 1300.0 : 250.0;
    const double amplitude = channel == 0 ? 0.5 : 0.4;
    const double phase = startHz * seconds + (endHz - startHz) * seconds * seconds / (2 * kSweepSeconds);
    return amplitude * std::sin(2 * std::numbers::pi * phase);
}

// Interleaved frames of `sample(channel, seconds)` taken at `sampleRate`.
template <typename SampleAt>
std::vector<float> Sampled(int64_t frameCount, int32_t channelCount, int32_t sampleRate, const SampleAt& sample) {
    std::vector<float> samples(static_cast<size_t>(frameCount * channelCount));
    for (int64_t frame = 0; frame < frameCount; ++frame)
        for (int32_t channel = 0; channel < channelCount; ++channel)
            samples[static_cast<size_t>(frame * channelCount + channel)] =
                static_cast<float>(sample(channel, static_cast<double>(frame) / sampleRate));
    return samples;
}

// Interleaved frames.
inline std::vector<float> Make(int64_t frameCount, int32_t channelCount, int32_t sampleRate) {
    return Sampled(frameCount, channelCount, sampleRate, Sample);
}

// One channel of interleaved samples.
inline std::vector<float> Channel(const std::vector<float>& samples, int32_t channelCount, int32_t channel) {
    std::vector<float> result;
    result.reserve(samples.size() / static_cast<size_t>(channelCount));
    for (size_t i = static_cast<size_t>(channel); i < samples.size(); i += static_cast<size_t>(channelCount))
        result.push_back(samples[i]);
    return result;
}

// The lag of `decoded` against `reference` (positive: decoded comes late) within +-maxLag, over the first
// `span` samples of the reference.
inline int32_t PeakLag(const std::vector<float>& reference, const std::vector<float>& decoded, int32_t maxLag,
                       size_t span) {
    int32_t bestLag = 0;
    double best = -1e300;
    span = std::min(span, reference.size());
    for (int32_t lag = -maxLag; lag <= maxLag; ++lag) {
        double sum = 0;
        for (size_t i = 0; i < span; ++i) {
            const int64_t j = static_cast<int64_t>(i) + lag;
            if (j >= 0 && j < static_cast<int64_t>(decoded.size()))
                sum += double{reference[i]} * decoded[static_cast<size_t>(j)];
        }
        if (sum > best) {
            best = sum;
            bestLag = lag;
        }
    }
    return bestLag;
}

// Signal-to-noise ratio in dB of `decoded` against `reference`, skipping `edge` samples at both ends
// where a codec's start-up and the cut at the end dominate.
inline double SnrDb(const std::vector<float>& reference, const std::vector<float>& decoded, size_t edge) {
    const size_t count = std::min(reference.size(), decoded.size());
    double signal = 0, noise = 0;
    for (size_t i = edge; i + edge < count; ++i) {
        signal += double{reference[i]} * reference[i];
        const double error = double{reference[i]} - decoded[i];
        noise += error * error;
    }
    if (signal == 0) return 0;
    if (noise == 0) return 200;
    return 10 * std::log10(signal / noise);
}

}  // namespace testsignal
