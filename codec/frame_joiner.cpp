/*
 * Splices runs of Layer III frames into one stream whose bit reservoir stays readable across a
 * join. Start takes the first run and Append extends it; FindJoin looks for a frame index where
 * another run can take over, Join makes the switch there, and TakeSettled hands out the front
 * frames that a join from a given index on leaves alone. They share one byte buffer and a list of
 * frames with offsets into it, so a change to the bytes must be matched in the list. Frame indices
 * count through the whole stream, positions only through the frames still held.
 */
#include "codec/frame_joiner.h"

#include <algorithm>

namespace codec {
namespace {

// The most main_data_begin can say (9 bits in MPEG-1, 8 in MPEG-2 and 2.5): how far back a join can reach.
constexpr int32_t kMaxReservoirByteCount = 511;

struct Span {
    size_t offset;
    size_t byteCount;
};

// The last `byteCount` bytes of the main data areas before frame `position`, latest first; nothing when the
// frames before it hold fewer.
template <typename Frames>
std::optional<std::vector<Span>> ReservoirSpans(const Frames& frames, size_t position, int32_t byteCount) {
    // A request for 0 bytes gives an empty list, not a failure. For 300 bytes over frames whose
    // areas hold 200 bytes each, the result is all 200 of the latest frame, then the last 100 of
    // the one before.
    std::vector<Span> spans;
    size_t remaining = static_cast<size_t>(byteCount);
    for (size_t i = position; i > 0 && remaining > 0; --i) {
        const auto& frame = frames[i - 1];
        const size_t taken = std::min(remaining, static_cast<size_t>(frame.layout.MainDataAreaByteCount()));
        spans.push_back({frame.offset + static_cast<size_t>(frame.layout.frameByteCount) - taken, taken});
        remaining -= taken;
    }
    if (remaining > 0) return std::nullopt;
    return spans;
}

}  // namespace

// Compares padded frames at the highest table bit rate and at the given one. At 44100 Hz and
// 128000 bit/s that is 1045 - 418 = 627 bytes, enough for a reach of 511; at 192000 bit/s it is
// 1045 - 627 = 418, too little.
bool WideningAlwaysMakesRoom(int32_t sampleRate, int32_t bitRate) {
    const std::optional<SampleRateCode> code = SampleRateCodeFor(sampleRate);
    if (!code) return false;
    const std::optional<int32_t> index = BitRateIndexFor(code->version, 3, bitRate);
    if (!index) return false;
    FrameHeader header;
    header.version = code->version;
    header.sampleRateIndex = code->sampleRateIndex;
    header.bitRateIndex = *index;
    header.padded = true;
    const int32_t largest = header.FrameByteCountForBitRate(BitRateFor(code->version, 3, kBitRateIndexCount - 2));
    const int32_t reach = code->version == MpegVersion::kMpeg1 ? kMaxReservoirByteCount : 255;
    return largest - header.FrameByteCount() >= reach;
}

// Each frame's length gives the start of the next, so one unreadable frame or a change of version
// or sample rate refuses the whole buffer. Empty input gives an empty list. `baseOffset` shifts
// the offsets for bytes that will be placed behind others.
std::optional<FrameJoiner::Frames> FrameJoiner::Index(const uint8_t* bytes, size_t byteCount, size_t baseOffset) {
    Frames frames;
    size_t offset = 0;
    while (offset < byteCount) {
        const std::optional<Layer3Frame> layout = ParseLayer3Frame(bytes + offset, byteCount - offset);
        if (!layout) return std::nullopt;
        if (!frames.empty() && !layout->header.SameStreamAs(frames.front().layout.header)) return std::nullopt;
        frames.push_back({baseOffset + offset, *layout});
        offset += static_cast<size_t>(layout->frameByteCount);
    }
    return frames;
}

// Indexes before it takes the bytes over, so a refused run leaves the joiner as it was.
bool FrameJoiner::Start(FrameRun run) {
    std::optional<Frames> frames = Index(run.bytes.data(), run.bytes.size(), 0);
    if (!frames) return false;
    bytes_ = std::move(run.bytes);
    frames_ = std::move(*frames);
    firstFrameIndex_ = run.firstFrameIndex;
    return true;
}

bool FrameJoiner::Append(const std::vector<uint8_t>& bytes) {
    std::optional<Frames> frames = Index(bytes.data(), bytes.size(), bytes_.size());
    if (!frames) return false;
    if (!frames->empty() && !frames_.empty() &&
        !frames->front().layout.header.SameStreamAs(frames_.front().layout.header))
        return false;
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    frames_.insert(frames_.end(), frames->begin(), frames->end());
    return true;
}

// Bytes that a new frame at `position` could use as its reservoir. With a main_data_begin of 100,
// an area of 381 bytes and 400 bytes of data, the room is 81.
std::optional<int32_t> FrameJoiner::RoomBefore(size_t position) const {
    if (position == 0 || position > frames_.size()) return std::nullopt;
    const Layer3Frame& last = frames_[position - 1].layout;
    // From the last frame's data start to the end of its area, less what its data fills.
    const int32_t room = last.mainDataBegin + last.MainDataAreaByteCount() - last.MainDataByteCount();
    if (room < 0) return std::nullopt;
    if (!ReservoirSpans(frames_, position, room)) return std::nullopt;  // reaches frames already handed out
    return room;
}

std::optional<FrameHeader> FrameJoiner::WidenedHeader(size_t position, int32_t extra) const {
    if (position == 0 || position > frames_.size()) return std::nullopt;
    const Layer3Frame& layout = frames_[position - 1].layout;
    if (layout.header.hasCrc) return std::nullopt;  // the header is under the checksum
    FrameHeader header = layout.header;
    // The gain is measured against the current length, padding included. A padded 418-byte frame
    // at 128000 bit/s and 44100 Hz that needs 100 more bytes goes to 160000 bit/s: 522 - 418 =
    // 104.
    header.padded = false;
    for (int32_t index = layout.header.bitRateIndex + 1; index < kBitRateIndexCount - 1; ++index) {
        header.bitRateIndex = index;
        if (header.FrameByteCount() - layout.frameByteCount >= extra) return header;
    }
    return std::nullopt;
}

std::optional<int64_t> FrameJoiner::FindJoin(const FrameRun& next, int64_t begin, int64_t end, bool widening) const {
    const std::optional<Frames> nextFrames = Index(next.bytes.data(), next.bytes.size(), 0);
    if (!nextFrames || frames_.empty() || nextFrames->empty()) return std::nullopt;
    if (!nextFrames->front().layout.header.SameStreamAs(frames_.front().layout.header)) return std::nullopt;
    const int64_t nextEnd = next.firstFrameIndex + static_cast<int64_t>(nextFrames->size());
    // At least one frame must precede the join on both sides: RoomBefore needs one here, and the
    // new frame's reservoir lies in the frames before it in `next`. The end is exclusive, so the +
    // 1 below admits EndFrameIndex() itself.
    begin = std::max({begin, firstFrameIndex_ + 1, next.firstFrameIndex + 1});
    end = std::min({end, EndFrameIndex() + 1, nextEnd});
    for (int64_t index = begin; index < end; ++index) {
        const size_t nextPosition = static_cast<size_t>(index - next.firstFrameIndex);
        const int32_t needed = (*nextFrames)[nextPosition].layout.mainDataBegin;
        const std::optional<int32_t> room = RoomBefore(static_cast<size_t>(index - firstFrameIndex_));
        if (!room || !ReservoirSpans(*nextFrames, nextPosition, needed)) continue;
        if (needed <= *room) return index;
        if (widening && WidenedHeader(static_cast<size_t>(index - firstFrameIndex_), needed - *room)) return index;
    }
    return std::nullopt;
}

bool FrameJoiner::Join(const FrameRun& next, int64_t frameIndex, bool widening) {
    const std::optional<Frames> nextFrames = Index(next.bytes.data(), next.bytes.size(), 0);
    // Unlike FindJoin, this accepts the first frame of `next`, but the join then succeeds only if
    // that frame's main_data_begin is 0, as there are no earlier bytes to copy.
    if (!nextFrames || frameIndex <= firstFrameIndex_ || frameIndex > EndFrameIndex() ||
        frameIndex < next.firstFrameIndex ||
        frameIndex >= next.firstFrameIndex + static_cast<int64_t>(nextFrames->size()))
        return false;
    const size_t position = static_cast<size_t>(frameIndex - firstFrameIndex_);
    const size_t nextPosition = static_cast<size_t>(frameIndex - next.firstFrameIndex);
    const int32_t needed = (*nextFrames)[nextPosition].layout.mainDataBegin;
    std::optional<int32_t> room = RoomBefore(position);
    if (!room) return false;
    if (needed > *room) {
        const std::optional<FrameHeader> wider = widening ? WidenedHeader(position, needed - *room) : std::nullopt;
        if (!wider) return false;
        // The frames from the join on go below; the one before it grows by zeros after its data.
        const size_t cut = position < frames_.size() ? frames_[position].offset : bytes_.size();
        // The reference stays valid because the resize of frames_ below never grows it and keeps
        // this element.
        Frame& before = frames_[position - 1];
        const int32_t widerByteCount = wider->FrameByteCount();
        bytes_.resize(cut);
        frames_.resize(position);
        bytes_.resize(cut + static_cast<size_t>(widerByteCount - before.layout.frameByteCount), 0);
        // Only the bit rate index and the padding bit change, so the four header bytes can be
        // overwritten in place while side info and main data stay where they are.
        const std::array<uint8_t, kFrameHeaderByteCount> header = wider->Encode();
        std::copy(header.begin(), header.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(before.offset));
        before.layout.header = *wider;
        before.layout.frameByteCount = widerByteCount;
        room = RoomBefore(position);
        if (!room || needed > *room) return false;
        ++widenedCount_;
    }
    const std::optional<std::vector<Span>> source = ReservoirSpans(*nextFrames, nextPosition, needed);
    const std::optional<std::vector<Span>> target = ReservoirSpans(frames_, position, *room);
    if (!source || !target) return false;

    // The room, front to back: zeros where the last frame's data ended, then the new frame's reservoir bytes.
    std::vector<uint8_t> room_bytes(static_cast<size_t>(*room - needed), 0);
    // Spans come latest first, so reading them in reverse gives stream order. The zeros must stay
    // in front, as the new frame finds its data by counting back from the join: with a room of 81
    // and 50 needed, 31 zeros precede 50 bytes.
    for (auto span = source->rbegin(); span != source->rend(); ++span)
        room_bytes.insert(room_bytes.end(), next.bytes.begin() + static_cast<std::ptrdiff_t>(span->offset),
                          next.bytes.begin() + static_cast<std::ptrdiff_t>(span->offset + span->byteCount));
    size_t end = room_bytes.size();
    // Fills the target from the join backwards, taking each span from the tail of room_bytes; the
    // spans add up to the room, so `end` finishes at 0.
    for (const Span& span : *target) {
        std::copy(room_bytes.begin() + static_cast<std::ptrdiff_t>(end - span.byteCount),
                  room_bytes.begin() + static_cast<std::ptrdiff_t>(end),
                  bytes_.begin() + static_cast<std::ptrdiff_t>(span.offset));
        end -= span.byteCount;
    }

    const size_t cut = position < frames_.size() ? frames_[position].offset : bytes_.size();
    bytes_.resize(cut);
    frames_.resize(position);
    const size_t nextStart = (*nextFrames)[nextPosition].offset;
    for (size_t i = nextPosition; i < nextFrames->size(); ++i)
        frames_.push_back({(*nextFrames)[i].offset - nextStart + cut, (*nextFrames)[i].layout});
    bytes_.insert(bytes_.end(), next.bytes.begin() + static_cast<std::ptrdiff_t>(nextStart), next.bytes.end());
    return true;
}

int64_t FrameJoiner::TakeSettled(std::optional<int64_t> earliestJoinIndex, std::vector<uint8_t>& out) {
    size_t settled = frames_.size();
    if (earliestJoinIndex) {
        // A join at frame j rewrites the reservoir behind frame j - 1's data: keep the frames that can hold it.
        const int64_t limit =
            std::clamp<int64_t>(*earliestJoinIndex - 1 - firstFrameIndex_, 0, static_cast<int64_t>(frames_.size()));
        // With 381-byte areas, a first index of 0 and an earliest join at 10, the limit is 9;
        // keeping frames 8 and 7 as well gives 762 bytes, past 511, so frames 0 to 6 go out.
        settled = static_cast<size_t>(limit);
        int32_t kept = 0;
        while (settled > 0 && kept < kMaxReservoirByteCount) kept += frames_[--settled].layout.MainDataAreaByteCount();
    }
    if (settled == 0) return 0;
    const size_t byteCount = settled < frames_.size() ? frames_[settled].offset : bytes_.size();
    out.insert(out.end(), bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(byteCount));
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(byteCount));
    frames_.erase(frames_.begin(), frames_.begin() + static_cast<std::ptrdiff_t>(settled));
    // Offsets and first index move together, so the remaining frames keep their stream indices.
    for (Frame& frame : frames_) frame.offset -= byteCount;
    firstFrameIndex_ += static_cast<int64_t>(settled);
    return static_cast<int64_t>(settled);
}

}  // namespace codec
