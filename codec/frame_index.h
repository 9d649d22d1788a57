#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "codec/decoder.h"

namespace codec {

// Where each frame of a stream starts and which decoded sample frames it yields, made once from the
// stream's frames in order, so that a jump can start decoding early enough to come out exactly as
// reading from the start does.
class FrameIndex {
public:
    // The frame a jump starts decoding at, and the sample frames it yields before the target.
    struct Jump {
        int64_t byteOffset = 0;  // from the start of the audio data
        bool streamStart = false;
        int64_t discardFrameCount = 0;
    };

    // `byteOffset`: where the frame starts, from the start of the audio data. False when memory ran out.
    bool Add(const FrameStep& frame, int64_t byteOffset);

    // After the last frame: gives back the room kept for more.
    void Finish();

    // The jump that makes sample frame `position` (before trimming) the next one out; nothing at or
    // beyond the end.
    std::optional<Jump> JumpTo(int64_t position) const;

    // Sample frames the stream yields before trimming.
    int64_t SampleFrameCount() const { return sampleFrameCount_; }
    // Where the frame that yields sample frame `position` (before trimming) starts; nothing at or beyond the end.
    std::optional<int64_t> FrameStartFor(int64_t position) const;
    // One sample rate throughout, and no header frame after the first two: where the rate changes the library
    // converts by the count of frames since its start, and a record further on (two exports joined) changes
    // the trimming after it; a jump past either cannot come out as reading on does.
    bool Uniform() const { return !rateChanges_ && (unsynthesized_.empty() || unsynthesized_.back() < 2); }

private:
    // Frames in a row that yield the same number of sample frames each; frame offsets are kept from the
    // run's first frame on, in 32 bits (4 bytes per frame).
    struct Run {
        size_t firstFrame;
        int64_t firstByteOffset;
        int64_t firstSampleFrame;
        int32_t sampleFramesPerFrame;
    };
    static constexpr int32_t kReservoirHistoryFrameCount = 64;

    const Run& RunOf(size_t frameIndex) const;
    int64_t FrameOf(int64_t position) const;
    int64_t ByteOffsetOf(int64_t frameIndex) const;
    int64_t SynthesizedBefore(size_t frameIndex) const;

    std::vector<Run> runs_;
    std::vector<uint32_t> offsetsInRun_;
    std::vector<size_t> unsynthesized_;  // frames the library never decodes (header frames)
    int64_t sampleFrameCount_ = 0;
    int64_t phaseFrameCount_ = 0;  // frames after which the library's synthesis is in the same phase
    // Main data bytes of the last frames the library decoded (a ring), and the most frames back any
    // frame's bit reservoir reached.
    std::array<int32_t, kReservoirHistoryFrameCount> recentMainDataByteCounts_{};
    int32_t newestRecent_ = 0;
    int32_t recentFrameCount_ = 0;
    int32_t reservoirReachFrameCount_ = 0;
    int32_t sampleRate_ = 0;  // of the first frame
    bool rateChanges_ = false;
};

}  // namespace codec
