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

    // Null when libebur128 refuses the format (no channels, a rate it cannot filter) or has no memory.
    static std::unique_ptr<LoudnessMeter> Create(int32_t channelCount, int32_t sampleRate, PeakKind peakKind,
                                                 unsigned threadCount = 1);
    ~LoudnessMeter();

    bool Add(const float* frames, size_t frameCount);
    // After the last Add, before the values.
    void Finish();

    // LUFS; none when no block passes the gates (silence, or less than one 400 ms block).
    std::optional<double> IntegratedLoudness() const;
    // The largest peak of any channel; 1.0 is full scale.
    double Peak() const;

    // The loudness of all the meters' streams as one programme, gated together (an album's); meters of one
    // peak kind.
    static std::optional<double> CombinedLoudness(const std::vector<const LoudnessMeter*>& meters);

private:
    struct State;  // libebur128's, which its header declares without a name to forward
    LoudnessMeter(std::unique_ptr<State> state, std::unique_ptr<GatingBlocks> blocks, int32_t channelCount,
                  PeakKind peakKind);

    std::unique_ptr<State> state_;          // true peaks
    std::unique_ptr<GatingBlocks> blocks_;  // sample peaks
    int32_t channelCount_;
    PeakKind peakKind_;
};

}  // namespace cli
