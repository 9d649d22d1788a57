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

// Joins runs of frames from separate encoder instances of the same settings into one stream. At a join the
// first frame taken from the new run must find in the joined stream's reservoir at least the room its
// main_data_begin asks for; its reservoir bytes are then copied into that room, so every frame's
// main_data_begin points only at its own data. Frames come out once no later join can change them.
class FrameJoiner {
public:
    // The stream's first run. False when the bytes are not whole frames.
    bool Start(FrameRun run);
    // Frames that continue the last run's encoder, numbered from `EndFrameIndex()`.
    bool Append(const std::vector<uint8_t>& bytes);

    // The first frame in [`begin`, `end`) at which `next` can take over, if any.
    std::optional<int64_t> FindJoin(const FrameRun& next, int64_t begin, int64_t end) const;
    // Takes `next`'s frames from `frameIndex` (a result of FindJoin) on in place of the joined stream's.
    bool Join(const FrameRun& next, int64_t frameIndex);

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

    std::vector<uint8_t> bytes_;
    std::vector<Frame> frames_;
    int64_t firstFrameIndex_ = 0;
};

}  // namespace codec
