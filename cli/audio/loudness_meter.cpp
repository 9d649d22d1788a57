/*
 * Measures the loudness, loudness range and peak of a stream in one of two ways, chosen in Create.
 * For true peaks a single libebur128 state does everything; for sample peaks GatingBlocks gives
 * loudness and peaks, with a libebur128 state beside it when the range is wanted. So exactly one
 * of state_ and blocks_ is set, and the methods that differ test blocks_ to see which way applies.
 * Frames go in through Add, Finish follows, and then the results can be read, for one meter or
 * combined over several.
 */
#include "cli/audio/loudness_meter.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>

namespace cli {

struct LoudnessMeter::State {
    explicit State(ebur128_state* owned) : measure(owned) {}
    // ebur128_destroy takes the address of the pointer, since it also sets it to null.
    ~State() { ebur128_destroy(&measure); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ebur128_state* measure;
};

LoudnessMeter::LoudnessMeter(std::unique_ptr<State> state, std::unique_ptr<GatingBlocks> blocks,
                             std::unique_ptr<State> range, int32_t channelCount, PeakKind peakKind)
    : state_(std::move(state)),
      blocks_(std::move(blocks)),
      range_(std::move(range)),
      channelCount_(channelCount),
      peakKind_(peakKind) {}

LoudnessMeter::~LoudnessMeter() = default;

std::unique_ptr<LoudnessMeter> LoudnessMeter::Create(int32_t channelCount, int32_t sampleRate, PeakKind peakKind,
                                                     unsigned threadCount, bool withRange) {
    // Checked before the casts below, which would turn -1 into a huge unsigned value.
    if (channelCount <= 0 || sampleRate <= 0) return nullptr;
    const bool truePeak = peakKind == PeakKind::kTrue;
    // Range measuring joins this mode only for true peaks; with sample peaks it gets a state of
    // its own further down.
    const int mode = EBUR128_MODE_I | (truePeak ? EBUR128_MODE_TRUE_PEAK : EBUR128_MODE_SAMPLE_PEAK) |
                     (truePeak && withRange ? EBUR128_MODE_LRA : 0);
    // libebur128 decides which formats it measures, for both kinds.
    ebur128_state* state = ebur128_init(unsigned(channelCount), static_cast<unsigned long>(sampleRate), mode);
    if (!state) return nullptr;
    auto owned = std::make_unique<State>(state);
    if (truePeak) {
        std::unique_ptr<LoudnessMeter> meter(
            new LoudnessMeter(std::move(owned), nullptr, nullptr, channelCount, peakKind));
        meter->rangeInState_ = withRange;
        return meter;
    }
    // With sample peaks this state only served to learn whether libebur128 takes the format, so it
    // is freed before the block meter is made.
    owned.reset();
    std::unique_ptr<State> range;
    if (withRange) {
        ebur128_state* rangeState =
            ebur128_init(unsigned(channelCount), static_cast<unsigned long>(sampleRate), EBUR128_MODE_LRA);
        if (!rangeState) return nullptr;
        range = std::make_unique<State>(rangeState);
    }
    return std::unique_ptr<LoudnessMeter>(
        new LoudnessMeter(nullptr, std::make_unique<GatingBlocks>(channelCount, sampleRate, threadCount),
                          std::move(range), channelCount, peakKind));
}

bool LoudnessMeter::Add(const float* frames, size_t frameCount) {
    // The range state comes first: if it refuses the frames, the blocks do not receive them
    // either.
    if (range_ && ebur128_add_frames_float(range_->measure, frames, frameCount) != EBUR128_SUCCESS) return false;
    if (blocks_) {
        blocks_->Add(frames, frameCount);
        return true;
    }
    return ebur128_add_frames_float(state_->measure, frames, frameCount) == EBUR128_SUCCESS;
}

LoudnessMeter::State* LoudnessMeter::RangeState() const {
    if (range_) return range_.get();
    return rangeInState_ ? state_.get() : nullptr;
}

void LoudnessMeter::Finish() {
    // The libebur128 states need no closing call.
    if (blocks_) blocks_->Finish();
}

namespace {

// libebur128 answers -HUGE_VAL where no block passed the gates.
std::optional<double> Measured(int result, double loudness) {
    if (result != EBUR128_SUCCESS || !std::isfinite(loudness)) return std::nullopt;
    return loudness;
}

}  // namespace

std::optional<double> LoudnessMeter::IntegratedLoudness() const {
    if (blocks_) return GatingBlocks::GatedLoudness({blocks_.get()});
    double loudness = 0;
    const int result = ebur128_loudness_global(state_->measure, &loudness);
    return Measured(result, loudness);
}

double LoudnessMeter::Peak() const {
    double peak = 0;
    if (blocks_) {
        for (const double channelPeak : blocks_->ChannelPeaks()) peak = std::max(peak, channelPeak);
        return peak;
    }
    for (int32_t channel = 0; channel < channelCount_; ++channel) {
        double channelPeak = 0;
        // libebur128's true peak is never below the sample peak.
        const int result = peakKind_ == PeakKind::kTrue
                               ? ebur128_true_peak(state_->measure, unsigned(channel), &channelPeak)
                               : ebur128_sample_peak(state_->measure, unsigned(channel), &channelPeak);
        // A channel whose query fails is left out, so the peak stays 0 if they all fail.
        if (result == EBUR128_SUCCESS) peak = std::max(peak, channelPeak);
    }
    return peak;
}

std::optional<double> LoudnessMeter::LoudnessRange() const {
    const State* range = RangeState();
    if (!range) return std::nullopt;
    double lu = 0;
    if (ebur128_loudness_range(range->measure, &lu) != EBUR128_SUCCESS) return std::nullopt;
    return lu;
}

std::optional<double> LoudnessMeter::CombinedLoudnessRange(const std::vector<const LoudnessMeter*>& meters) {
    std::vector<ebur128_state*> states;
    for (const LoudnessMeter* meter : meters) {
        const State* range = meter->RangeState();
        // One meter without a range state voids the whole answer, since a range over part of the
        // programme would mislead.
        if (!range) return std::nullopt;
        states.push_back(range->measure);
    }
    if (states.empty()) return std::nullopt;
    double lu = 0;
    if (ebur128_loudness_range_multiple(states.data(), states.size(), &lu) != EBUR128_SUCCESS) return std::nullopt;
    return lu;
}

std::optional<double> LoudnessMeter::CombinedLoudness(const std::vector<const LoudnessMeter*>& meters) {
    if (meters.empty()) return std::nullopt;
    // The first meter decides the kind. With blocks there, a meter that has none makes streams
    // shorter than meters, say 2 against 3, and the answer is none; in the other case a missing
    // state_ does the same.
    if (meters.front()->blocks_) {
        std::vector<const GatingBlocks*> streams;
        for (const LoudnessMeter* meter : meters)
            if (meter->blocks_) streams.push_back(meter->blocks_.get());
        if (streams.size() != meters.size()) return std::nullopt;
        return GatingBlocks::GatedLoudness(streams);
    }
    std::vector<ebur128_state*> states;
    for (const LoudnessMeter* meter : meters) {
        if (!meter->state_) return std::nullopt;
        states.push_back(meter->state_->measure);
    }
    double loudness = 0;
    const int result = ebur128_loudness_global_multiple(states.data(), states.size(), &loudness);
    return Measured(result, loudness);
}

}  // namespace cli
