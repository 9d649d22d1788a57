#pragma once
#include <string>

namespace cli {

// ReplayGain 2.0: the gain that brings a track (or album) to the reference loudness, with its peak.
struct ReplayGain {
    static constexpr double kReferenceLufs = -18.0;

    double gainDb = 0;
    double peak = 0;       // 1.0 = full scale
    bool lowered = false;  // by LimitedTo

    static ReplayGain ForLoudness(double loudnessLufs, double peak) { return {kReferenceLufs - loudnessLufs, peak}; }

    // As the frames hold them, with the digits rsgain and loudgain write: "-6.52 dB", "0.988831".
    std::string GainText() const;
    std::string PeakText() const;
    // Whether playing at this gain would push the peak above full scale.
    bool Clips() const;
    // Where playing at this gain would push the peak above `peakLimit` (1.0 = full scale), the gain lowered as
    // loudgain -k lowers it, to the largest hundredth of a dB that keeps the peak at or below the limit
    // (loudgain rounds to the nearest, which can leave it 0.005 dB above).
    ReplayGain LimitedTo(double peakLimit) const;
};

}  // namespace cli
