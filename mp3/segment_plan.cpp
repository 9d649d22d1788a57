#include "mp3/segment_plan.h"

#include <numeric>

SegmentPlan::SegmentPlan(int32_t inputSampleRate, int32_t outputSampleRate, int32_t frameSampleCount,
                         int64_t joinWindowFrameCount)
    : inputSampleRate_(inputSampleRate),
      outputSampleRate_(outputSampleRate),
      frameSampleCount_(frameSampleCount),
      joinWindowFrameCount_(joinWindowFrameCount),
      // Frame k starts at input sample k x F x in / out: a whole number every out / gcd(out, F x in) frames.
      alignmentFrameCount_(inputSampleRate_ > 0 && outputSampleRate_ > 0 && frameSampleCount_ > 0
                               ? outputSampleRate_ / std::gcd(outputSampleRate_, frameSampleCount_ * inputSampleRate_)
                               : kMaximumAlignmentFrameCount + 1) {}

int64_t SegmentPlan::EncoderStartFrame(int64_t segment) const {
    if (segment <= 0) return 0;
    const int64_t earliest = SegmentStartFrame(segment) - kPrerollFrameCount;
    return earliest / alignmentFrameCount_ * alignmentFrameCount_;
}

int64_t SegmentPlan::FeedEndFrame(int64_t segment) const {
    return SegmentStartFrame(segment + 1) + joinWindowFrameCount_ + kLookaheadFrameCount;
}

int64_t SegmentPlan::InputFrameAt(int64_t frame) const {
    const __int128 scaled = __int128{frame} * frameSampleCount_ * inputSampleRate_;
    return static_cast<int64_t>((scaled + outputSampleRate_ - 1) / outputSampleRate_);
}
