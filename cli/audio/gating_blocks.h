#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "cli/audio/k_weighting.h"

namespace cli {

// The energies of the 400 ms gating blocks (every 100 ms) and the sample peaks of a stream of interleaved float
// frames, each value libebur128's own in integrated mode. The filter runs along the stream without a break,
// each channel on its own thread (a warm-up from zero never reaches libebur128's state bit for bit: the
// rounding differences live on in poles so near 1); the blocks' sums and the peaks, which need only the
// filtered samples, are summed in chunks of fixed positions on workers. No value depends on the threads.
class GatingBlocks {
public:
    GatingBlocks(int32_t channelCount, int32_t sampleRate, unsigned threadCount);
    ~GatingBlocks();
    GatingBlocks(const GatingBlocks&) = delete;
    GatingBlocks& operator=(const GatingBlocks&) = delete;

    void Add(const float* frames, size_t frameCount);
    // Measures what remains; after it, no more Add.
    void Finish();

    const std::vector<double>& ChannelPeaks() const { return peaks_; }
    // libebur128's integrated loudness of several streams as one programme (one stream: its own).
    static std::optional<double> GatedLoudness(const std::vector<const GatingBlocks*>& streams);

private:
    struct Chunk;
    struct Batch;

    void Dispatch();
    void Collect(Batch& batch);
    void Run(Batch& batch) const;
    void FilterChannel(Batch& batch, size_t channel) const;
    void Sum(const Batch& batch, Chunk& chunk) const;

    int32_t channelCount_;
    unsigned threadCount_;
    KWeighting weighting_;
    std::vector<double> weights_;  // per channel; 0 where libebur128 leaves the channel out
    int64_t hop_;                  // frames in 100 ms
    int64_t ring_;                 // frames in libebur128's buffer of filtered samples
    int64_t chunkFrames_;
    int64_t overlapFrames_;  // before a batch's first chunk, for its first blocks

    std::unique_ptr<Batch> filling_;
    std::unique_ptr<Batch> running_;
    std::vector<KWeighting::State> state_;  // the filter's, where the next batch starts
    std::vector<double> energies_;          // of the blocks that pass libebur128's absolute gate (-70 LUFS), in order
    std::vector<double> peaks_;
};

}  // namespace cli
