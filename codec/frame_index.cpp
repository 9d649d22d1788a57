#include "codec/frame_index.h"

#include <algorithm>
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
        entries_.push_back(Entry{byteOffset, sampleFrameCount_});
        if (!frame.synthesized) {
            unsynthesized_.push_back(entries_.size() - 1);
        } else if (phaseFrameCount_ == 0) {
            phaseFrameCount_ = kSynthesisPhaseCount /
                               std::gcd(kSynthesisPhaseCount, frame.header.SamplesPerFrame() / kSamplesPerSynthesisStep);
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

int64_t FrameIndex::SynthesizedBefore(size_t frameIndex) const {
    const auto end = std::lower_bound(unsynthesized_.begin(), unsynthesized_.end(), frameIndex);
    return static_cast<int64_t>(frameIndex) - (end - unsynthesized_.begin());
}

std::optional<FrameIndex::Jump> FrameIndex::JumpTo(int64_t position) const {
    if (position < 0 || position >= sampleFrameCount_) return std::nullopt;
    const auto after = std::upper_bound(entries_.begin(), entries_.end(), position,
                                        [](int64_t p, const Entry& entry) { return p < entry.firstSampleFrame; });
    const int64_t target = (after - entries_.begin()) - 1;
    int64_t start = std::max<int64_t>(0, target - reservoirReachFrameCount_ - kWarmUpFrameCount);
    while (start > 0 && phaseFrameCount_ > 0 && SynthesizedBefore(static_cast<size_t>(start)) % phaseFrameCount_ != 0)
        --start;
    const Entry& entry = entries_[static_cast<size_t>(start)];
    // From the first frame on, decoding starts where opening does, junk before that frame included.
    return Jump{start == 0 ? 0 : entry.byteOffset, start == 0, position - entry.firstSampleFrame};
}

}  // namespace codec
