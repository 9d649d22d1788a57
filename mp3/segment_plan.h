#pragma once
#include <cstdint>
#include <vector>

// How the parallel writer cuts a stream into segments of whole encoded frames. Everything follows from
// the stream format and the position in the stream alone, so every machine and every thread count cuts the
// same way and writes the same bytes.
//
// Segments grow along the stream: short at the start, so that every worker has one early and a song splits
// into enough pieces, then longer, so that the frames each segment encodes twice (pre-roll, window and
// look-ahead, 52) cost little. Segment k's encoder starts a pre-roll earlier, at a frame where input and
// output sample positions meet exactly (so a resampling encoder starts in phase with one that ran from the
// start), and runs past the segment's end by the join window, within which the next segment's encoder
// takes over at the first frame whose reservoir needs fit.
class SegmentPlan {
public:
    // The first segment; each next one is longer by an eighth of the position it starts at, up to a song's
    // segment: 15 workers all start within the first minute, and the last segment of a 4-minute song is
    // short enough for them to finish together...
    static constexpr int64_t kFirstSegmentFrameCount = 128;
    static constexpr int64_t kSongSegmentFrameCount = 576;
    // ... and from a song's length on, longer by a quarter of the position beyond it, up to the longest (33 s
    // at 44.1 kHz), so that the 52 frames each segment encodes twice cost little in long files: 4 % at most.
    static constexpr int64_t kSongFrameCount = 9600;
    static constexpr int64_t kLongestSegmentFrameCount = 1280;
    // A segment's input stays below this many sample frames, so an input rate far above the encoded one
    // gets shorter segments...
    static constexpr int64_t kMaximumSegmentInputFrameCount = int64_t{1} << 21;
    // ... and below this many frames a segment would be mostly pre-roll: one segment.
    static constexpr int64_t kMinimumSegmentFrameCount = 64;
    // Warms filter bank, psychoacoustics, quantiser and reservoir: from about 40 frames on most joins were
    // bit-exact with one encoder's frames (16 left some join frames several dB worse).
    static constexpr int64_t kPrerollFrameCount = 40;
    static constexpr int64_t kJoinWindowFrameCount = 8;  // a fitting frame was never more than 3 frames in
    // The encoder hands out frames a little behind its input; this much more input covers the window.
    static constexpr int64_t kLookaheadFrameCount = 4;
    // Where no frame of the window fits, the earlier encoder goes on over this many more frames of the
    // segment's input, which its job keeps while the rest goes as it is encoded (most late joins came
    // within 28 frames; beyond, the joiner widens a frame).
    static constexpr int64_t kContinuationFrameCount = 16;
    // Above this many frames between in-phase starts the pre-roll would be too long: one segment.
    static constexpr int64_t kMaximumAlignmentFrameCount = 64;

    // `frameSampleCount` samples per channel in an encoded frame at `outputSampleRate`. Tests narrow the join
    // window and the input kept for going on to make joins that find no fitting frame.
    // `wholeInputKept`: an earlier encoder may have to go on over a whole segment, so each job keeps all its
    // input (by quality, by average, and constant rates where no wider frame always makes room); segments
    // then stay a song's length, or the memory would let few of them run at once.
    SegmentPlan(int32_t inputSampleRate, int32_t outputSampleRate, int32_t frameSampleCount,
                int64_t joinWindowFrameCount = kJoinWindowFrameCount,
                int64_t continuationFrameCount = kContinuationFrameCount, bool wholeInputKept = false);

    // False when the rates admit no in-phase starts close enough, or segments short enough in input
    // would be too short in frames: the whole stream is one segment.
    bool Segmented() const {
        return alignmentFrameCount_ <= kMaximumAlignmentFrameCount && longestFrameCount_ >= kMinimumSegmentFrameCount;
    }

    int32_t OutputSampleRate() const { return static_cast<int32_t>(outputSampleRate_); }
    bool WholeInputKept() const { return wholeInputKept_; }
    int64_t SegmentStartFrame(int64_t segment) const;
    int64_t SegmentFrameCount(int64_t segment) const {
        return SegmentStartFrame(segment + 1) - SegmentStartFrame(segment);
    }
    // The segment that owns frame `frame`.
    int64_t SegmentAt(int64_t frame) const;
    // Segments of a stream of `frameCount` encoded frames (at least 1).
    int64_t SegmentCountFor(int64_t frameCount) const { return frameCount <= 0 ? 1 : SegmentAt(frameCount - 1) + 1; }
    // The first frame that segment's encoder produces.
    int64_t EncoderStartFrame(int64_t segment) const;
    // The encoder of a segment that is not the last is fed input up to this frame.
    int64_t FeedEndFrame(int64_t segment) const;
    // Frames [begin, end) in which segment `segment` may take over from its predecessor.
    int64_t JoinBeginFrame(int64_t segment) const { return SegmentStartFrame(segment); }
    int64_t JoinEndFrame(int64_t segment) const { return SegmentStartFrame(segment) + joinWindowFrameCount_ + 1; }
    // The input the earlier encoder may go on over, from where it stopped, when no frame of the window fits.
    int64_t ContinuationEndFrame(int64_t segment) const {
        return JoinEndFrame(segment) + continuationFrameCount_ + kLookaheadFrameCount;
    }
    // The most input sample frames one segment's encoder is fed, the last segment's aside.
    int64_t MaximumJobInputFrameCount() const;

    // Input sample frames before encoded frame `frame` begins: exact at encoder starts.
    int64_t InputFrameAt(int64_t frame) const;

private:
    int64_t inputSampleRate_;
    int64_t outputSampleRate_;
    int64_t frameSampleCount_;
    int64_t joinWindowFrameCount_;
    int64_t continuationFrameCount_;
    bool wholeInputKept_;
    int64_t alignmentFrameCount_;  // frames between in-phase starts
    int64_t longestFrameCount_;
    std::vector<int64_t> growingStarts_;  // the starts of the segments shorter than the longest, and the first long one
};
