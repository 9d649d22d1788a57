/*
 * Computes a repeatable test signal: the noise seed is fixed, so equal frame counts give identical
 * samples on each call.
 */
#pragma once
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

// Music-like load for the encoder: a few drifting tones over quiet noise, different per channel; stereo
// 44.1 kHz, interleaved.
namespace benchpcm {

inline constexpr int32_t kSampleRate = 44100;
inline constexpr int32_t kChannels = 2;

inline std::vector<float> Music(int64_t frameCount) {
    std::vector<float> samples(static_cast<size_t>(frameCount * kChannels));
    uint32_t noise = 12345;
    for (int64_t frame = 0; frame < frameCount; ++frame) {
        const double t = static_cast<double>(frame) / kSampleRate;
        for (int32_t channel = 0; channel < kChannels; ++channel) {
            noise = noise * 1664525u + 1013904223u;
            // The shift keeps the upper 24 bits, so the quotient lies in [0, 1) and hiss within
            // ±0.01. One generator serves both channels in turn, giving them different noise.
            const double hiss = (static_cast<double>(noise >> 8) / (1 << 24) - 0.5) * 0.02;
            const double base = 220.0 * (1 + channel) * (1 + 0.05 * std::sin(2 * std::numbers::pi * 0.1 * t));
            // The peak stays below 0.3 + 0.15 + 0.01 = 0.46, well inside full scale.
            const double value = 0.3 * std::sin(2 * std::numbers::pi * base * t) +
                                 0.15 * std::sin(2 * std::numbers::pi * 3.01 * base * t) + hiss;
            samples[static_cast<size_t>(frame * kChannels + channel)] = static_cast<float>(value);
        }
    }
    return samples;
}

}  // namespace benchpcm
