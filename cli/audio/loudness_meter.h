#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "cli/audio/gating_blocks.h"

namespace cli {

// The loudness of one stream of interleaved float frames as EBU R128 (ITU-R BS.1770) measures it, as
// libebur128 does with its default channel weights (mono counted once, as loudgain and rsgain count it):
// with sample peaks on `threadCount` workers, every value libebur128's own; with true peaks by libebur128.
class LoudnessMeter {
public:
    enum class PeakKind {
        kSample,  // the largest sample magnitude
        kTrue,    // between the samples too, oversampled as libebur128 does
    };

    // Null when libebur128 refuses the format (no channels, a rate it cannot filter) or has no memory. With
    // `withRange` the loudness range too, by libebur128 itself.
    static std::unique_ptr<LoudnessMeter> Create(int32_t channelCount, int32_t sampleRate, PeakKind peakKind,
                                                 unsigned threadCount = 1, bool withRange = false);
    ~LoudnessMeter();

    bool Add(const float* frames, size_t frameCount);
    // After the last Add, before the values.
    void Finish();

    // LUFS; none when no block passes the gates (silence, or less than one 400 ms block).
    std::optional<double> IntegratedLoudness() const;
    // The largest peak of any channel; 1.0 is full scale.
    double Peak() const;
    // The loudness range (EBU Tech 3342) in LU, as libebur128 gives it (0 for a stream too short to have one);
    // none for a meter made without it.
    std::optional<double> LoudnessRange() const;

    // The loudness of all the meters' streams as one programme, gated together (an album's); meters of one
    // peak kind.
    static std::optional<double> CombinedLoudness(const std::vector<const LoudnessMeter*>& meters);
    // Their loudness range as one programme; none unless every meter measures it.
    static std::optional<double> CombinedLoudnessRange(const std::vector<const LoudnessMeter*>& meters);

private:
    struct State;  // libebur128's, which its header declares without a name to forward
    LoudnessMeter(std::unique_ptr<State> state, std::unique_ptr<GatingBlocks> blocks, std::unique_ptr<State> range,
                  int32_t channelCount, PeakKind peakKind);
    // libebur128's state that measures the range; null without one.
    State* RangeState() const;

    std::unique_ptr<State> state_;  // true peaks (and their range)
    bool rangeInState_ = false;
    std::unique_ptr<GatingBlocks> blocks_;  // sample peaks
    std::unique_ptr<State> range_;          // beside the blocks
    int32_t channelCount_;
    PeakKind peakKind_;
};

}  // namespace cli
