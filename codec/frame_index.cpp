#include "codec/frame_index.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <new>

namespace codec {
namespace {

// Frames decoded after those whose bit reservoir is missing after a jump (they come out silent): the first
// fills the overlap of the transform, the second the synthesis history.
constexpr int32_t kWarmUpFrameCount = 2;
// The library's synthesis works through 16 phases, one per 32 samples; its output depends on the phase
// (by rounding), so a jump starts where the count of frames the library decoded since its start gives the
// phase that reading from the start has there.
constexpr int32_t kSynthesisPhaseCount = 16;
constexpr int32_t kSamplesPerSynthesisStep = 32;

}  // namespace

bool FrameIndex::Add(const FrameStep& frame, int64_t byteOffset) {
    try {
        const size_t frameIndex = offsetsInRun_.size();
        if (runs_.empty() || runs_.back().sampleFramesPerFrame != frame.sampleFrameCount ||
            byteOffset - runs_.back().firstByteOffset > std::numeric_limits<uint32_t>::max())
            runs_.push_back(Run{frameIndex, byteOffset, sampleFrameCount_, frame.sampleFrameCount});
        offsetsInRun_.push_back(static_cast<uint32_t>(byteOffset - runs_.back().firstByteOffset));
        if (sampleRate_ == 0) sampleRate_ = frame.header.SampleRate();
        rateChanges_ = rateChanges_ || frame.header.SampleRate() != sampleRate_;
        if (!frame.synthesized) {
            unsynthesized_.push_back(frameIndex);
        } else if (phaseFrameCount_ == 0) {
            phaseFrameCount_ = kSynthesisPhaseCount / std::gcd(kSynthesisPhaseCount, frame.header.SamplesPerFrame() /
                                                                                         kSamplesPerSynthesisStep);
        }
        if (frame.synthesized && frame.header.layer == 3) {
            int32_t reach = 0;
            for (int32_t needed = frame.mainDataBegin; needed > 0 && reach < recentFrameCount_; ++reach)
                needed -= recentMainDataByteCounts_[(newestRecent_ + kReservoirHistoryFrameCount - reach) %
                                                    kReservoirHistoryFrameCount];
            reservoirReachFrameCount_ = std::max(reservoirReachFrameCount_, reach);
            newestRecent_ = (newestRecent_ + 1) % kReservoirHistoryFrameCount;
            recentMainDataByteCounts_[newestRecent_] = frame.mainDataByteCount;
            recentFrameCount_ = std::min(recentFrameCount_ + 1, kReservoirHistoryFrameCount);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    sampleFrameCount_ += frame.sampleFrameCount;
    return true;
}

void FrameIndex::Finish() {
    try {
        offsetsInRun_.shrink_to_fit();
        runs_.shrink_to_fit();
        unsynthesized_.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        // The room stays; the index is whole either way.
    }
}

const FrameIndex::Run& FrameIndex::RunOf(size_t frameIndex) const {
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), frameIndex,
                                        [](size_t index, const Run& run) { return index < run.firstFrame; });
    return *(after - 1);
}

int64_t FrameIndex::SynthesizedBefore(size_t frameIndex) const {
    const auto end = std::lower_bound(unsynthesized_.begin(), unsynthesized_.end(), frameIndex);
    return static_cast<int64_t>(frameIndex) - (end - unsynthesized_.begin());
}

int64_t FrameIndex::FrameOf(int64_t position) const {
    // The last run starting at or before the position yields samples: a run without any is followed by
    // one that starts at the same sample frame.
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), position,
                                        [](int64_t p, const Run& run) { return p < run.firstSampleFrame; });
    const Run& run = *(after - 1);
    return static_cast<int64_t>(run.firstFrame) + (position - run.firstSampleFrame) / run.sampleFramesPerFrame;
}

int64_t FrameIndex::ByteOffsetOf(int64_t frameIndex) const {
    return RunOf(static_cast<size_t>(frameIndex)).firstByteOffset + offsetsInRun_[static_cast<size_t>(frameIndex)];
}

std::optional<int64_t> FrameIndex::FrameStartFor(int64_t position) const {
    if (position < 0 || position >= sampleFrameCount_) return std::nullopt;
    return ByteOffsetOf(FrameOf(position));
}

std::optional<FrameIndex::Jump> FrameIndex::JumpTo(int64_t position) const {
    if (position < 0 || position >= sampleFrameCount_) return std::nullopt;
    const int64_t target = FrameOf(position);
    int64_t start = std::max<int64_t>(0, target - reservoirReachFrameCount_ - kWarmUpFrameCount);
    while (start > 0 && phaseFrameCount_ > 0 && SynthesizedBefore(static_cast<size_t>(start)) % phaseFrameCount_ != 0)
        --start;
    const Run& startRun = RunOf(static_cast<size_t>(start));
    const int64_t startSampleFrame =
        startRun.firstSampleFrame + (start - static_cast<int64_t>(startRun.firstFrame)) * startRun.sampleFramesPerFrame;
    // From the first frame on, decoding starts where opening does, junk before that frame included.
    const int64_t byteOffset = start == 0 ? 0 : ByteOffsetOf(start);
    return Jump{byteOffset, start == 0, position - startSampleFrame};
}

}  // namespace codec
