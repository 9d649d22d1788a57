#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "codec/frame_joiner.h"
#include "mp3/sample_chunk_pool.h"
#include "mp3/segment_plan.h"
#include "mp3/segment_workers.h"

// What every segment's encoder instance is opened with.
struct SegmentEncoderSettings {
    int32_t inputSampleRate = 0;
    int32_t bitRate = 0;
    int32_t channelCount = 0;
    int32_t highQuality = 0;
    int32_t mode = codec::kEncoderFixedBitRate;
    float vbrQuality = codec::kEncoderDefaultVbrQuality;
};

// Whether an encoding of `settings` at `outputSampleRate` keeps each segment's whole input, for the plan: frames
// of other sizes than the stream's (by quality, by average) or of a bit rate whose widest frame is not wide
// enough need the earlier encoder to go on as far as it takes.
bool SegmentsKeepWholeInput(const SegmentEncoderSettings& settings, int32_t outputSampleRate);

// One stream's audio frames encoded segment by segment on worker threads and joined in order. All calls,
// and every write to the sink, come from the owner's thread; the workers only encode. Without workers the
// owner's thread encodes the same segments one after another, so the bytes never depend on threads. Frames
// go to the sink as soon as no later join can change them.
class SegmentedEncoding {
public:
    using Sink = std::function<bool(const uint8_t* bytes, size_t byteCount)>;

    // `workerCount` 0: no threads. Nothing when the memory cannot be had; threads the system refuses
    // leave the encoding without workers.
    static std::unique_ptr<SegmentedEncoding> Create(const SegmentEncoderSettings& settings, const SegmentPlan& plan,
                                                     int32_t workerCount, Sink sink,
                                                     const ThreadStarter& starter = StartThread);
    ~SegmentedEncoding();
    SegmentedEncoding(const SegmentedEncoding&) = delete;
    SegmentedEncoding& operator=(const SegmentedEncoding&) = delete;

    // Takes interleaved sample frames; waits while the segments in flight are at their limit. False once an
    // encoder, the joining or the sink has failed (then and on every later call).
    bool Push(const float* samples, int64_t frameCount);
    // Encodes and writes the rest and ends the stream; once ended, a further call does nothing.
    bool Finish();

    int32_t WorkerCount() const { return workers_.ThreadCount(); }
    int64_t InputFrameCount() const { return inputFrameCount_; }
    int64_t WrittenFrameCount() const { return writtenFrameCount_; }
    int64_t WrittenByteCount() const { return writtenByteCount_; }
    // Segments in which no frame fitted, so the earlier encoder went on through all of them.
    int64_t ContinuedSegmentCount() const { return continuedSegmentCount_; }
    // Joins at which no frame fitted within the input kept for going on, so a frame was widened.
    int64_t WidenedJoinCount() const { return joiner_.WidenedCount(); }
    // Input frames an earlier encoder took beyond its window, on the owner's thread, to reach a fitting frame.
    int64_t ContinuedInputFrameCount() const { return continuedInputFrameCount_; }
    // The frames at which a later encoder took over, in order.
    const std::vector<int64_t>& JoinFrames() const { return joinFrames_; }

private:
    SegmentedEncoding(const SegmentEncoderSettings& settings, const SegmentPlan& plan, int32_t workerCount, Sink sink,
                      const ThreadStarter& starter);

    // Enough to keep each worker busy while the oldest segment is joined; each holds an encoder instance
    // (about 420 KiB) from its start until its frames are joined, so not more than this many.
    static constexpr int32_t kSegmentsInFlightPerThread = 2;
    static constexpr int32_t kMaximumSegmentsInFlight = 20;
    // The input is held in blocks of this many sample frames...
    static constexpr int64_t kChunkFrameCount = 4096;
    static constexpr size_t kChunksPerWake = 16;
    // ... at most this much: what no encoder has taken yet, and what jobs keep for an earlier encoder to go on.
    static constexpr int64_t kInputByteCount = int64_t{40} << 20;

    SegmentResult Encode(SegmentJob&& job);
    // The job of `segment` starts taking input: with workers it is submitted now, without at its end.
    bool OpenSegment(int64_t segment);
    bool CloseSegment(bool last);
    bool Submit(SegmentJob&& job);
    bool Collect(bool wait);
    bool Absorb(SegmentResult& result);
    // Appends input to `chunk`, handing each full block to `full` and waiting for blocks while all are out.
    bool Append(std::vector<float>& chunk, const std::function<bool(std::vector<float>&&)>& full, const float* samples,
                int64_t frameCount);
    std::optional<std::vector<float>> TakeChunk();
    // Bytes enough for the frames of a job of `inputFrameCount` input frames.
    int64_t FrameByteBound(int64_t inputFrameCount) const;
    // Feeds the joined stream's encoder the kept input up to `end`, on the owner's thread.
    bool Continue(const SegmentResult& result, int64_t keptStart, int64_t end, bool last);
    // Hands the sink what no join after `segment` can change.
    bool WriteSettled(bool last, int64_t segment);
    bool Fail();

    SegmentEncoderSettings settings_;
    SegmentPlan plan_;
    Sink sink_;
    int32_t maximumInFlight_ = 1;  // segments submitted and not yet taken
    bool keepingAll_ = false;      // no wider frame can make room for every join: jobs keep their input
    SampleChunkPool pool_;
    // The segment taking input: its job (until submitted), its input and the block being filled.
    int64_t openSegment_ = 0;
    SegmentJob openJob_;
    std::shared_ptr<SegmentInput> openInput_;
    std::vector<float> openChunk_;
    // The next segment's input, from its encoder's start on, while this one still takes input.
    SampleChunks nextChunks_;
    std::vector<float> nextChunk_;
    int64_t inputFrameCount_ = 0;
    int64_t nextSubmitted_ = 0;  // segment
    int64_t nextTaken_ = 0;      // segment
    bool finished_ = false;      // the last segment was submitted
    bool failed_ = false;
    codec::FrameJoiner joiner_;
    codec::EncoderPtr current_;         // the encoder of the joined stream's last frames
    int64_t currentFedInputFrame_ = 0;  // input frames that encoder has taken
    bool currentEnded_ = false;
    std::vector<uint8_t> settled_;
    int64_t writtenFrameCount_ = 0;
    int64_t writtenByteCount_ = 0;
    int64_t continuedSegmentCount_ = 0;
    int64_t continuedInputFrameCount_ = 0;
    std::vector<int64_t> joinFrames_;
    SegmentWorkers workers_;  // last: its threads stop before the rest goes
};
