/*
 * Computes where segments begin in encoded frames and where their encoders start in the input. The
 * constructor fixes the distance between in-phase starts and the longest segment length, then
 * tabulates the starts of the growing segments; past the table, starts follow from that one fixed
 * length. Without a usable length the table stays empty, and looking up a start or a segment gives
 * 0.
 */
#include "mp3/segment_plan.h"

#include <algorithm>
#include <numeric>

namespace {

int64_t LongestFrameCountFor(int64_t inputSampleRate, int64_t outputSampleRate, int64_t frameSampleCount,
                             bool wholeInputKept) {
    if (inputSampleRate <= 0 || outputSampleRate <= 0 || frameSampleCount <= 0) return 0;
    // Worked in 128 bits and capped before narrowing. From 192000 Hz to 44100 Hz with 1152 samples
    // a frame, 418 frames fit, which is below either cap.
    const __int128 fitting = __int128{SegmentPlan::kMaximumSegmentInputFrameCount} * outputSampleRate /
                             (__int128{frameSampleCount} * inputSampleRate);
    const int64_t longest =
        wholeInputKept ? SegmentPlan::kSongSegmentFrameCount : SegmentPlan::kLongestSegmentFrameCount;
    return static_cast<int64_t>(std::min<__int128>(fitting, longest));
}

}  // namespace

SegmentPlan::SegmentPlan(int32_t inputSampleRate, int32_t outputSampleRate, int32_t frameSampleCount,
                         int64_t joinWindowFrameCount, int64_t continuationFrameCount, bool wholeInputKept)
    : inputSampleRate_(inputSampleRate),
      outputSampleRate_(outputSampleRate),
      frameSampleCount_(frameSampleCount),
      joinWindowFrameCount_(joinWindowFrameCount),
      continuationFrameCount_(continuationFrameCount),
      wholeInputKept_(wholeInputKept),
      // Frame k starts at input sample k x F x in / out: a whole number every out / gcd(out, F x in) frames.
      alignmentFrameCount_(inputSampleRate_ > 0 && outputSampleRate_ > 0 && frameSampleCount_ > 0
                               ? outputSampleRate_ / std::gcd(outputSampleRate_, frameSampleCount_ * inputSampleRate_)
                               : kMaximumAlignmentFrameCount + 1),
      longestFrameCount_(LongestFrameCountFor(inputSampleRate_, outputSampleRate_, frameSampleCount_, wholeInputKept)) {
    if (longestFrameCount_ <= 0) return;
    growingStarts_.push_back(0);
    for (;;) {
        const int64_t start = growingStarts_.back();
        // From starts 0, 128 and 272 the lengths are 128, 144 and 162, unless the longest is
        // smaller. The loop ends at the first start whose length reaches the longest, so that
        // start is the table's last entry.
        const int64_t length = std::min(std::min(kFirstSegmentFrameCount + start / 8, kSongSegmentFrameCount) +
                                            std::max<int64_t>(start - kSongFrameCount, 0) / 4,
                                        longestFrameCount_);
        if (length == longestFrameCount_) break;
        growingStarts_.push_back(start + length);
    }
}

int64_t SegmentPlan::SegmentStartFrame(int64_t segment) const {
    if (segment <= 0 || growingStarts_.empty()) return 0;
    const int64_t growing = static_cast<int64_t>(growingStarts_.size()) - 1;
    if (segment <= growing) return growingStarts_[static_cast<size_t>(segment)];
    return growingStarts_.back() + (segment - growing) * longestFrameCount_;
}

int64_t SegmentPlan::SegmentAt(int64_t frame) const {
    if (frame <= 0 || growingStarts_.empty()) return 0;
    const int64_t growing = static_cast<int64_t>(growingStarts_.size()) - 1;
    if (frame >= growingStarts_.back()) return growing + (frame - growingStarts_.back()) / longestFrameCount_;
    // upper_bound finds the first start beyond the frame, and the owner is the segment before it:
    // with starts 0, 128 and 272, frame 128 finds index 2 and gives segment 1.
    return static_cast<int64_t>(std::upper_bound(growingStarts_.begin(), growingStarts_.end(), frame) -
                                growingStarts_.begin()) -
           1;
}

int64_t SegmentPlan::EncoderStartFrame(int64_t segment) const {
    if (segment <= 0) return 0;
    const int64_t earliest = SegmentStartFrame(segment) - kPrerollFrameCount;
    // Rounding down can only lengthen the pre-roll: with 49 frames between in-phase starts, a
    // segment at frame 128 goes from 88 back to 49.
    return earliest / alignmentFrameCount_ * alignmentFrameCount_;
}

int64_t SegmentPlan::FeedEndFrame(int64_t segment) const {
    return SegmentStartFrame(segment + 1) + joinWindowFrameCount_ + kLookaheadFrameCount;
}

int64_t SegmentPlan::MaximumJobInputFrameCount() const {
    // The pre-roll reaches back to an in-phase start, at most an alignment step further.
    const int64_t frameCount =
        longestFrameCount_ + kPrerollFrameCount + alignmentFrameCount_ + joinWindowFrameCount_ + kLookaheadFrameCount;
    return InputFrameAt(frameCount) + 1;
}

int64_t SegmentPlan::InputFrameAt(int64_t frame) const {
    // Rounds up to a whole sample: from 48000 Hz to 44100 Hz with 1152 samples a frame, frame 1
    // begins at 1254 and frame 49 exactly at 61440.
    const __int128 scaled = __int128{frame} * frameSampleCount_ * inputSampleRate_;
    return static_cast<int64_t>((scaled + outputSampleRate_ - 1) / outputSampleRate_);
}
