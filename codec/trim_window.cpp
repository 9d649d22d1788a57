#include "codec/trim_window.h"

#include <algorithm>
#include <cstring>

#include "codec/length_info_record.h"

namespace codec {

void TrimWindow::Set(uint32_t skipFrameCount, uint32_t totalFrameCount) {
    SetKnown(skipFrameCount, totalFrameCount);
    known_ = totalFrameCount != 0 && totalFrameCount != kLengthUnknown;
}

void TrimWindow::SetKnown(uint32_t skipFrameCount, uint32_t totalFrameCount) {
    skip_ = skipFrameCount;
    total_ = totalFrameCount;
    known_ = true;
}

void TrimWindow::Reset() { *this = TrimWindow(); }

void TrimWindow::ResumeAt(uint32_t deliveredFrameCount) {
    restart_ = 0;
    remainingSkip_ = 0;
    delivered_ = std::min(deliveredFrameCount, total_);
    done_ = Active() && delivered_ >= total_ ? 1 : 0;
}

bool TrimWindow::Active() const { return known_; }

int32_t TrimWindow::Apply(float* samples, int32_t sampleCount, int32_t channels) {
    if (channels <= 0 || sampleCount <= 0) return 0;
    const uint32_t frameCount = static_cast<uint32_t>(sampleCount / channels);
    if (restart_) {
        remainingSkip_ = skip_;
        restart_ = 0;
    }
    if (done_) return 0;
    if (remainingSkip_ >= frameCount) {
        remainingSkip_ -= frameCount;
        return 0;
    }
    // The skip ends in this block; the total then bounds what follows it, even in the same block.
    const uint32_t first = remainingSkip_;
    // A later record (two exports joined) may state a total below what is already out.
    const uint32_t left = total_ > delivered_ ? total_ - delivered_ : 0;
    const uint32_t kept = std::min(frameCount - first, left);
    remainingSkip_ = 0;
    delivered_ += kept;
    if (delivered_ >= total_) done_ = 1;
    const size_t channelCount = static_cast<size_t>(channels);
    if (first > 0 && kept > 0)
        std::memmove(samples, samples + first * channelCount, kept * channelCount * sizeof(float));
    return static_cast<int32_t>(kept * channelCount);
}

}  // namespace codec
