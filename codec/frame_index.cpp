#include "codec/frame_index.h"

#include <algorithm>
#include <new>

namespace codec {
namespace {

// Frames decoded before the one whose reservoir reaches back furthest: the first of them comes out
// silent (its reservoir is missing), the second fills the overlap of the transform.
constexpr int32_t kWarmUpFrameCount = 2;
// With one granule per frame, or one channel, the library's output depends on how many frames it decoded
// since it started, in steps of this many: a jump starts where that count matches a read from the start.
constexpr int64_t kSynthesisPhaseFrameCount = 4;

}  // namespace

bool FrameIndex::Add(const FrameStep& frame, int64_t byteOffset) {
    try {
        entries_.push_back(Entry{byteOffset, sampleFrameCount_});
        if (!frame.synthesized) {
            unsynthesized_.push_back(entries_.size() - 1);
        } else if (frame.header.layer == 3) {
            historyDependent_ = frame.header.version != MpegVersion::kMpeg1 || frame.header.ChannelCount() == 1;
            int32_t reach = 0;
            for (int32_t needed = frame.mainDataBegin, i = static_cast<int32_t>(recentMainDataByteCounts_.size());
                 needed > 0 && i > 0; needed -= recentMainDataByteCounts_[static_cast<size_t>(--i)])
                ++reach;
            reservoirReachFrameCount_ = std::max(reservoirReachFrameCount_, reach);
            if (recentMainDataByteCounts_.size() == kReservoirHistoryFrameCount)
                recentMainDataByteCounts_.erase(recentMainDataByteCounts_.begin());
            recentMainDataByteCounts_.push_back(frame.mainDataByteCount);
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
    if (historyDependent_)
        while (start > 0 && SynthesizedBefore(static_cast<size_t>(start)) % kSynthesisPhaseFrameCount != 0) --start;
    const Entry& entry = entries_[static_cast<size_t>(start)];
    // From the first frame on, decoding starts where opening does, junk before that frame included.
    return Jump{start == 0 ? 0 : entry.byteOffset, start == 0, position - entry.firstSampleFrame};
}

}  // namespace codec
