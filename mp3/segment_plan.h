#pragma once
#include <cstdint>

// How the parallel writer cuts a stream into segments of whole encoded frames. Everything follows from
// the stream format alone, so every machine and every thread count cuts the same way and writes the
// same bytes.
//
// Segment k owns frames [kS, (k+1)S). Its encoder starts a pre-roll earlier, at a frame where input and
// output sample positions meet exactly (so a resampling encoder starts in phase with one that ran from
// the start), and runs past the segment's end by the join window, within which the next segment's
// encoder takes over at the first frame whose reservoir needs fit.
class SegmentPlan {
public:
    // About 4.2 s at 44.1 kHz: a 4-minute song gives 15 cores 3 to 4 segments each, and the pre-roll,
    // window and look-ahead encoded twice cost 52 frames per 160.
    static constexpr int64_t kSegmentFrameCount = 160;
    // A segment's input stays below this many sample frames (the input held per segment is what bounds
    // the memory), so an input rate far above the encoded one gets shorter segments...
    static constexpr int64_t kMaximumSegmentInputFrameCount = int64_t{1} << 19;
    // ... and below this many frames a segment would be mostly pre-roll: one segment.
    static constexpr int64_t kMinimumSegmentFrameCount = 64;
    // Warms filter bank, psychoacoustics, quantiser and reservoir: from about 40 frames on most joins were
    // bit-exact with one encoder's frames (16 left some join frames several dB worse).
    static constexpr int64_t kPrerollFrameCount = 40;
    static constexpr int64_t kJoinWindowFrameCount = 8;  // a fitting frame was never more than 3 frames in
    // The encoder hands out frames a little behind its input; this much more input covers the window.
    static constexpr int64_t kLookaheadFrameCount = 4;
    // Above this many frames between in-phase starts the pre-roll would be too long: one segment.
    static constexpr int64_t kMaximumAlignmentFrameCount = 64;

    // `frameSampleCount` samples per channel in an encoded frame at `outputSampleRate`. Tests narrow the join
    // window to make joins that find no fitting frame.
    SegmentPlan(int32_t inputSampleRate, int32_t outputSampleRate, int32_t frameSampleCount,
                int64_t joinWindowFrameCount = kJoinWindowFrameCount);

    // False when the rates admit no in-phase starts close enough, or segments short enough in input
    // would be too short in frames: the whole stream is one segment.
    bool Segmented() const {
        return alignmentFrameCount_ <= kMaximumAlignmentFrameCount && segmentFrameCount_ >= kMinimumSegmentFrameCount;
    }

    int64_t SegmentFrameCount() const { return segmentFrameCount_; }
    int64_t SegmentStartFrame(int64_t segment) const { return segment * segmentFrameCount_; }
    // The first frame that segment's encoder produces.
    int64_t EncoderStartFrame(int64_t segment) const;
    // The encoder of a segment that is not the last is fed input up to this frame.
    int64_t FeedEndFrame(int64_t segment) const;
    // Frames [begin, end) in which segment `segment` may take over from its predecessor.
    int64_t JoinBeginFrame(int64_t segment) const { return SegmentStartFrame(segment); }
    int64_t JoinEndFrame(int64_t segment) const { return SegmentStartFrame(segment) + joinWindowFrameCount_ + 1; }
    // The most input sample frames one segment's encoder is fed, the last segment's aside.
    int64_t MaximumJobInputFrameCount() const;

    // Input sample frames before encoded frame `frame` begins: exact at encoder starts.
    int64_t InputFrameAt(int64_t frame) const;

private:
    int64_t inputSampleRate_;
    int64_t outputSampleRate_;
    int64_t frameSampleCount_;
    int64_t joinWindowFrameCount_;
    int64_t alignmentFrameCount_;  // frames between in-phase starts
    int64_t segmentFrameCount_;
};
