#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace codec {

inline constexpr size_t kXingSeekTableEntryCount = 100;
using XingSeekTableBytes = std::array<uint8_t, kXingSeekTableEntryCount>;

// The Xing tag's table of contents for audio frames as they are written, built as libmp3lame builds its own:
// each frame weighs its bit rate, a bag of 400 running sums is thinned by half whenever it fills, and entry
// i is the share of the stream reached at i percent of the frames, in 1/256. The memory stays the same for
// any length of stream.
class XingSeekTable {
public:
    // The first `skippedByteCount` bytes (the header frame) are no audio.
    explicit XingSeekTable(int64_t skippedByteCount = 0) : skippedByteCount_(skippedByteCount) {}

    // Bytes in stream order, whole frames or not.
    void Update(const uint8_t* bytes, size_t byteCount);
    XingSeekTableBytes Build() const;
    int64_t FrameCount() const { return frameCount_; }

private:
    static constexpr int32_t kBagSize = 400;
    void AddFrame(int32_t bitRateKbps);

    int64_t skippedByteCount_;  // bytes up to the next frame's header
    std::array<uint8_t, 4> header_{};
    size_t headerByteCount_ = 0;
    bool lost_ = false;  // bytes that are no frame: the table stays as far as it got
    std::array<int32_t, kBagSize> bag_{};
    int32_t position_ = 0;
    int32_t wanted_ = 1;
    int32_t seen_ = 0;
    int32_t sum_ = 0;
    int64_t frameCount_ = 0;
};

}  // namespace codec
