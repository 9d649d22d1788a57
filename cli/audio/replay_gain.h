#pragma once
#include <string>

namespace cli {

// ReplayGain 2.0: the gain that brings a track (or album) to the reference loudness, with its peak.
struct ReplayGain {
    static constexpr double kReferenceLufs = -18.0;

    double gainDb = 0;
    double peak = 0;  // 1.0 = full scale

    static ReplayGain ForLoudness(double loudnessLufs, double peak) { return {kReferenceLufs - loudnessLufs, peak}; }

    // As the frames hold them, with the digits rsgain and loudgain write: "-6.52 dB", "0.988831".
    std::string GainText() const;
    std::string PeakText() const;
    // Whether playing at this gain would push the peak above full scale.
    bool Clips() const;
};

}  // namespace cli
