/*
 * Writes a gain and its peak as text with fixed digits, and tells whether that gain would clip.
 */
#include "cli/audio/replay_gain.h"

#include <cmath>
#include <cstdio>

namespace cli {

std::string ReplayGain::GainText() const {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f dB", gainDb);
    return text;
}

std::string ReplayGain::PeakText() const {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", peak);
    return text;
}

// +6 dB multiplies by about 1.995, so a peak of 0.6 becomes about 1.197 and clips.
bool ReplayGain::Clips() const { return peak * std::pow(10.0, gainDb / 20.0) > 1.0; }

}  // namespace cli
