#pragma once
#include <cstdint>

namespace codec {

// Drops the encoder delay at the start and stops at the stream's true length,
// so that an exported stream comes back with exactly the exported frames.
class TrimWindow {
public:
    // Values from the length info record; a total of 0 or 0xFFFFFFFF means unknown.
    void Set(uint32_t skipFrameCount, uint32_t totalFrameCount);
    // A length known for certain, 0 included (an empty export, whose record alone cannot say so).
    void SetKnown(uint32_t skipFrameCount, uint32_t totalFrameCount);
    void Reset();
    bool Active() const;
    uint32_t SkipFrameCount() const { return skip_; }
    uint32_t TotalFrameCount() const { return total_; }

    // Goes on after a jump as if the skip were behind and `deliveredFrameCount` frames were out.
    void ResumeAt(uint32_t deliveredFrameCount);

    // Trims one decoded block of interleaved samples in place; returns the samples kept,
    // which now start at the beginning of `samples`.
    int32_t Apply(float* samples, int32_t sampleCount, int32_t channels);

private:
    uint32_t skip_ = 0;
    uint32_t total_ = 0;
    uint32_t restart_ = 1;
    uint32_t remainingSkip_ = 0;
    uint32_t delivered_ = 0;
    uint32_t done_ = 0;
    bool known_ = false;  // the total counts
};

}  // namespace codec
