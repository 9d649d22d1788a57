#include "codec/frame_walker.h"

#include <cstring>

namespace codec {
namespace {

constexpr int32_t kHeaderByteCount = static_cast<int32_t>(kFrameHeaderByteCount);
constexpr int32_t kConfirmingFrameCount = 2;  // as decoders confirm a sync found after other bytes

// The offset of the first 0xFF at or after `from` and before `end`; `end` when there is none.
int32_t NextSyncByte(const uint8_t* bytes, int32_t from, int32_t end) {
    if (from >= end) return end;
    const void* found = std::memchr(bytes + from, 0xFF, static_cast<size_t>(end - from));
    return found ? static_cast<int32_t>(static_cast<const uint8_t*>(found) - bytes) : end;
}

bool SameStreamAndMode(const FrameHeader& a, const FrameHeader& b) {
    return a.SameStreamAs(b) && a.channelMode == b.channelMode;
}

}  // namespace

std::optional<LocatedFrame> FrameWalker::FrameAt(int32_t offset, SyncState state) const {
    // Confirming never takes a free-format frame, so its length, a search through the bytes, is not sought.
    if (state == SyncState::kSearching) {
        const int32_t available = byteCount_ - offset;
        const auto header = ParseFrameHeader(bytes_ + offset, static_cast<size_t>(available > 0 ? available : 0));
        if (header && header->bitRateIndex == 0) return std::nullopt;
    }
    const auto frame = LocateFrame(offset);
    if (!frame) return std::nullopt;
    switch (state) {
        case SyncState::kInSync: return frame;
        case SyncState::kLost: return FollowedByFrame(*frame, offset) ? frame : std::nullopt;
        case SyncState::kSearching: return ConfirmedByNextFrames(*frame, offset) ? frame : std::nullopt;
    }
    return std::nullopt;
}

// Bytes before the next sync byte cannot start a frame.
int32_t FrameWalker::JunkByteCountAt(int32_t offset) const {
    return NextSyncByte(bytes_ + offset, 1, byteCount_ - offset);
}

std::optional<LocatedFrame> FrameWalker::FindFirstFrame(int32_t& offset) const {
    const int32_t start = offset;
    for (; offset + kHeaderByteCount <= byteCount_; ++offset) {
        offset = NextSyncByte(bytes_, offset, byteCount_ - (kHeaderByteCount - 1));
        if (offset + kHeaderByteCount > byteCount_) break;
        if (auto frame = FrameAt(offset, offset == start ? SyncState::kLost : SyncState::kSearching)) return frame;
    }
    return std::nullopt;
}

std::optional<LocatedFrame> FrameWalker::LocateFrame(int32_t offset) const {
    const int32_t available = byteCount_ - offset;
    const auto header = ParseFrameHeader(bytes_ + offset, static_cast<size_t>(available > 0 ? available : 0));
    if (!header) return std::nullopt;
    if (sync_.layer && header->layer != *sync_.layer) return std::nullopt;
    LocatedFrame frame{*header, header->FrameByteCount()};
    if (header->bitRateIndex == 0) {
        const int32_t unpadded = sync_.freeFormatByteCount > 0 && header->SameStreamAs(sync_.firstHeader)
                                     ? sync_.freeFormatByteCount
                                     : FreeFormatByteCount(*header, offset);
        if (unpadded <= 0) return std::nullopt;
        frame.byteCount = unpadded + header->PaddingByteCount();
    }
    if (frame.byteCount <= header->SideInfoEndOffset()) return std::nullopt;
    return frame;
}

// Frame length of a free-format frame: the distance to the next header of the same stream.
int32_t FrameWalker::FreeFormatByteCount(const FrameHeader& header, int32_t offset) const {
    const uint8_t* bytes = bytes_ + offset;
    const int32_t byteCount = byteCount_ - offset;
    for (int32_t next = header.SideInfoEndOffset() + 1; next + kHeaderByteCount <= byteCount; ++next) {
        // Only a sync byte can start a header; the search leaps to the next one.
        next = NextSyncByte(bytes, next, byteCount - (kHeaderByteCount - 1));
        if (next + kHeaderByteCount > byteCount) break;
        const auto candidate = ParseFrameHeader(bytes + next, static_cast<size_t>(byteCount - next));
        if (candidate && candidate->bitRateIndex == 0 && SameStreamAndMode(*candidate, header))
            return next - header.PaddingByteCount();
    }
    return 0;
}

// When a frame follows in the bytes at hand, it must have the same layer: that rejects
// most false sync words in junk.
bool FrameWalker::FollowedByFrame(const LocatedFrame& frame, int32_t offset) const {
    if (byteCount_ - offset < frame.byteCount + kHeaderByteCount) return true;
    const uint8_t* next = bytes_ + offset + frame.byteCount;
    if (std::memcmp(next, "TAG", 3) == 0) return true;
    const auto header = ParseFrameHeader(next, kFrameHeaderByteCount);
    return header && header->layer == frame.header.layer;
}

// Random bytes hold a plausible header every few kilobytes. A free-format frame says nothing: its length is
// the distance to a like header, which any periodic signal has.
bool FrameWalker::ConfirmedByNextFrames(const LocatedFrame& frame, int32_t offset) const {
    if (frame.header.bitRateIndex == 0) return false;
    int32_t next = offset + frame.byteCount;
    for (int32_t confirmed = 0; confirmed < kConfirmingFrameCount; ++confirmed) {
        if (byteCount_ < next + kHeaderByteCount) return false;
        const auto following = LocateFrame(next);
        if (!following || !SameStreamAndMode(following->header, frame.header)) return false;
        next += following->byteCount;
    }
    return true;
}

}  // namespace codec
