/*
 * Formats gain and peak as text, tells whether a gain clips, and lowers it to fit a peak limit.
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

bool ReplayGain::Clips() const { return peak * std::pow(10.0, gainDb / 20.0) > 1.0; }

ReplayGain ReplayGain::LimitedTo(double peakLimit) const {
    if (peak <= 0 || peak * std::pow(10.0, gainDb / 20.0) <= peakLimit) return *this;
    ReplayGain limited = *this;
    // With peak 1.2 and limit 1.0, -1.5836 dB becomes -158.36 hundredths, floored to -159, so
    // -1.59 dB.
    limited.gainDb = std::floor(20.0 * std::log10(peakLimit / peak) * 100.0 - 1e-9) / 100.0;
    limited.lowered = true;
    return limited;
}

}  // namespace cli
