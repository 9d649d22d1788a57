#include "mp3/segment_plan.h"

#include <algorithm>
#include <numeric>

namespace {

int64_t SegmentFrameCountFor(int64_t inputSampleRate, int64_t outputSampleRate, int64_t frameSampleCount) {
    if (inputSampleRate <= 0 || outputSampleRate <= 0 || frameSampleCount <= 0) return 0;
    const __int128 fitting = __int128{SegmentPlan::kMaximumSegmentInputFrameCount} * outputSampleRate /
                             (__int128{frameSampleCount} * inputSampleRate);
    return static_cast<int64_t>(std::min<__int128>(fitting, SegmentPlan::kSegmentFrameCount));
}

}  // namespace

SegmentPlan::SegmentPlan(int32_t inputSampleRate, int32_t outputSampleRate, int32_t frameSampleCount,
                         int64_t joinWindowFrameCount)
    : inputSampleRate_(inputSampleRate),
      outputSampleRate_(outputSampleRate),
      frameSampleCount_(frameSampleCount),
      joinWindowFrameCount_(joinWindowFrameCount),
      // Frame k starts at input sample k x F x in / out: a whole number every out / gcd(out, F x in) frames.
      alignmentFrameCount_(inputSampleRate_ > 0 && outputSampleRate_ > 0 && frameSampleCount_ > 0
                               ? outputSampleRate_ / std::gcd(outputSampleRate_, frameSampleCount_ * inputSampleRate_)
                               : kMaximumAlignmentFrameCount + 1),
      segmentFrameCount_(SegmentFrameCountFor(inputSampleRate_, outputSampleRate_, frameSampleCount_)) {}

int64_t SegmentPlan::EncoderStartFrame(int64_t segment) const {
    if (segment <= 0) return 0;
    const int64_t earliest = SegmentStartFrame(segment) - kPrerollFrameCount;
    return earliest / alignmentFrameCount_ * alignmentFrameCount_;
}

int64_t SegmentPlan::FeedEndFrame(int64_t segment) const {
    return SegmentStartFrame(segment + 1) + joinWindowFrameCount_ + kLookaheadFrameCount;
}

int64_t SegmentPlan::MaximumJobInputFrameCount() const {
    // The pre-roll reaches back to an in-phase start, at most an alignment step further.
    const int64_t frameCount =
        segmentFrameCount_ + kPrerollFrameCount + alignmentFrameCount_ + joinWindowFrameCount_ + kLookaheadFrameCount;
    return InputFrameAt(frameCount) + 1;
}

int64_t SegmentPlan::InputFrameAt(int64_t frame) const {
    const __int128 scaled = __int128{frame} * frameSampleCount_ * inputSampleRate_;
    return static_cast<int64_t>((scaled + outputSampleRate_ - 1) / outputSampleRate_);
}
