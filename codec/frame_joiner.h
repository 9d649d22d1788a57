#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "codec/layer3_frame.h"

namespace codec {

// Frames from one encoder instance, numbered by their place in the joined stream.
struct FrameRun {
    int64_t firstFrameIndex = 0;
    std::vector<uint8_t> bytes;  // whole Layer III frames of one stream format
};

// Whether one frame of a stream of `bitRate` at `sampleRate`, made the largest of its version, always
// gains the room any frame's main_data_begin can ask for (511 bytes in MPEG-1, 255 in MPEG-2 and 2.5).
bool WideningAlwaysMakesRoom(int32_t sampleRate, int32_t bitRate);

// Joins runs of frames from separate encoder instances of the same settings into one stream. At a join the
// first frame taken from the new run must find in the joined stream's reservoir at least the room its
// main_data_begin asks for; its reservoir bytes are then copied into that room, so every frame's
// main_data_begin points only at its own data. Where the room is short, a join may widen the frame before
// it: a higher bit rate in its header and zeros after its data (a bit rate may change from frame to frame
// in Layer III). Frames come out once no later join can change them.
class FrameJoiner {
public:
    // The stream's first run. False when the bytes are not whole frames.
    bool Start(FrameRun run);
    // Frames that continue the last run's encoder, numbered from `EndFrameIndex()`.
    bool Append(const std::vector<uint8_t>& bytes);

    // The first frame in [`begin`, `end`) at which `next` can take over, if any; with `widening`, also where
    // a wider frame before it makes the room.
    std::optional<int64_t> FindJoin(const FrameRun& next, int64_t begin, int64_t end, bool widening = false) const;
    // Takes `next`'s frames from `frameIndex` (a result of FindJoin with the same `widening`) on in place of
    // the joined stream's.
    bool Join(const FrameRun& next, int64_t frameIndex, bool widening = false);
    // Joins that widened a frame.
    int64_t WidenedCount() const { return widenedCount_; }

    // Moves to `out` the frames that a join at `earliestJoinIndex` or later cannot change (all with no
    // limit); returns their number.
    int64_t TakeSettled(std::optional<int64_t> earliestJoinIndex, std::vector<uint8_t>& out);

    int64_t EndFrameIndex() const { return firstFrameIndex_ + static_cast<int64_t>(frames_.size()); }

private:
    struct Frame {
        size_t offset = 0;  // in bytes_
        Layer3Frame layout;
    };
    using Frames = std::vector<Frame>;

    static std::optional<Frames> Index(const uint8_t* bytes, size_t byteCount, size_t baseOffset);
    // Bytes at the end of the main data areas before frame `position` that no earlier frame's data uses.
    std::optional<int32_t> RoomBefore(size_t position) const;
    // The header that widens the frame before `position` by at least `extra` bytes, with the least bit rate.
    std::optional<FrameHeader> WidenedHeader(size_t position, int32_t extra) const;

    std::vector<uint8_t> bytes_;
    std::vector<Frame> frames_;
    int64_t firstFrameIndex_ = 0;
    int64_t widenedCount_ = 0;
};

}  // namespace codec
