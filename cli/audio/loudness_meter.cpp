#include "cli/audio/loudness_meter.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>

namespace cli {

struct LoudnessMeter::State {
    explicit State(ebur128_state* owned) : measure(owned) {}
    ~State() { ebur128_destroy(&measure); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ebur128_state* measure;
};

LoudnessMeter::LoudnessMeter(std::unique_ptr<State> state, std::unique_ptr<GatingBlocks> blocks, int32_t channelCount,
                             PeakKind peakKind)
    : state_(std::move(state)), blocks_(std::move(blocks)), channelCount_(channelCount), peakKind_(peakKind) {}

LoudnessMeter::~LoudnessMeter() = default;

std::unique_ptr<LoudnessMeter> LoudnessMeter::Create(int32_t channelCount, int32_t sampleRate, PeakKind peakKind,
                                                     unsigned threadCount) {
    if (channelCount <= 0 || sampleRate <= 0) return nullptr;
    const int mode = EBUR128_MODE_I | (peakKind == PeakKind::kTrue ? EBUR128_MODE_TRUE_PEAK : EBUR128_MODE_SAMPLE_PEAK);
    // libebur128 decides which formats it measures, for both kinds.
    ebur128_state* state = ebur128_init(unsigned(channelCount), static_cast<unsigned long>(sampleRate), mode);
    if (!state) return nullptr;
    auto owned = std::make_unique<State>(state);
    if (peakKind == PeakKind::kTrue)
        return std::unique_ptr<LoudnessMeter>(new LoudnessMeter(std::move(owned), nullptr, channelCount, peakKind));
    owned.reset();
    return std::unique_ptr<LoudnessMeter>(new LoudnessMeter(
        nullptr, std::make_unique<GatingBlocks>(channelCount, sampleRate, threadCount), channelCount, peakKind));
}

bool LoudnessMeter::Add(const float* frames, size_t frameCount) {
    if (blocks_) {
        blocks_->Add(frames, frameCount);
        return true;
    }
    return ebur128_add_frames_float(state_->measure, frames, frameCount) == EBUR128_SUCCESS;
}

void LoudnessMeter::Finish() {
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
        if (result == EBUR128_SUCCESS) peak = std::max(peak, channelPeak);
    }
    return peak;
}

std::optional<double> LoudnessMeter::CombinedLoudness(const std::vector<const LoudnessMeter*>& meters) {
    if (meters.empty()) return std::nullopt;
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
