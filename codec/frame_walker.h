#pragma once
#include <cstdint>
#include <optional>

#include "codec/frame_header.h"

namespace codec {

// A frame whose header starts at a given place, with its length.
struct LocatedFrame {
    FrameHeader header;
    int32_t byteCount = 0;  // the whole frame; more than the bytes at hand when it is cut short
};

// What frames found before fix for the next ones.
struct StreamSync {
    std::optional<int32_t> layer;     // once the stream is open: a header of another layer is no frame of it
    FrameHeader firstHeader;          // the stream's first frame
    int32_t freeFormatByteCount = 0;  // a free-format stream's frame length without padding; 0 until known
};

// How much a header found at a place needs to count as a frame.
enum class SyncState {
    kInSync,     // a frame ended where it starts: the header alone
    kLost,       // the stream's first bytes, or after junk: a header of the same layer follows, or the bytes end
    kSearching,  // the first frame, after other bytes: the next two frames of the same stream follow
};

// Walks the frames of the bytes at hand (a span that later steps may see grow), as the decoder takes them.
class FrameWalker {
public:
    FrameWalker(const uint8_t* bytes, int32_t byteCount, const StreamSync& sync)
        : bytes_(bytes), byteCount_(byteCount < 0 ? 0 : byteCount), sync_(sync) {}

    // The sync rule: the frame that starts at `offset` and that `state` accepts; nothing when there is none.
    std::optional<LocatedFrame> FrameAt(int32_t offset, SyncState state) const;

    // Bytes from `offset` up to the next place a frame could start (its next sync byte), at least one.
    int32_t JunkByteCountAt(int32_t offset) const;

    // The stream's first frame at or after `offset`: right there it needs a following header, anywhere
    // later two following frames. `offset` ends where it starts.
    std::optional<LocatedFrame> FindFirstFrame(int32_t& offset) const;

private:
    std::optional<LocatedFrame> LocateFrame(int32_t offset) const;
    int32_t FreeFormatByteCount(const FrameHeader& header, int32_t offset) const;
    bool FollowedByFrame(const LocatedFrame& frame, int32_t offset) const;
    bool ConfirmedByNextFrames(const LocatedFrame& frame, int32_t offset) const;

    const uint8_t* bytes_;
    int32_t byteCount_;
    const StreamSync& sync_;
};

}  // namespace codec
