#include "id3/id3v2_frames.h"

#include <algorithm>
#include <cstring>

namespace id3v2 {

namespace {

// The bytes of the tag held at once: all of a usual tag, so that it is read in one go; a larger
// one is read again where its frames need it. A wanted frame larger than this is skipped.
constexpr size_t kWindowByteCount = size_t{1} << 20;
// Raw bytes of an unsynchronised body read per call while restoring it.
constexpr int32_t kRawChunkByteCount = 1 << 16;

constexpr uint8_t kV23Compressed = 0x80, kV23Encrypted = 0x40, kV23Grouped = 0x20;
constexpr uint8_t kV24Grouped = 0x40, kV24Compressed = 0x08, kV24Encrypted = 0x04, kV24Unsynchronised = 0x02,
                  kV24DataLength = 0x01;
constexpr size_t kDataLengthByteCount = 4;  // the syncsafe size in front of a 2.4 frame that has one

// The tag's body, bytes [0, byteCount) after its header, as far as the stream delivers them. A body
// unsynchronised as a whole is seen restored: its offsets count the bytes with every 0xFF 0x00 made 0xFF
// again, as the sizes of such a tag do; it is restored as it is read, so it may have any size.
class BodyWindow {
public:
    BodyWindow(IHostStream* stream, int64_t bodyStart, uint32_t byteCount, bool restoring)
        : stream_(stream),
          bodyStart_(bodyStart),
          byteCount_(byteCount),
          rawByteCount_(byteCount),
          restoring_(restoring) {}

    // Restored, an upper bound until the restoring reached the end.
    int64_t ByteCount() const { return byteCount_; }

    // Up to `count` bytes from `offset` (fewer where the body or the stream ends); null when none.
    const uint8_t* Bytes(int64_t offset, size_t count, size_t& available) {
        available = 0;
        if (offset < 0 || offset >= byteCount_) return nullptr;
        count = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), byteCount_ - offset));
        if (!Holds(offset, count) && (count > kWindowByteCount || !(restoring_ ? Restore(offset) : Load(offset))))
            return nullptr;
        if (offset >= End()) return nullptr;
        available = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), End() - offset));
        return bytes_.data() + (offset - start_);
    }

private:
    int64_t End() const { return start_ + static_cast<int64_t>(bytes_.size()); }
    bool Holds(int64_t offset, size_t count) const {
        return offset >= start_ && (offset + static_cast<int64_t>(count) <= End() || (stopped_ && offset < End()));
    }

    bool Load(int64_t offset) {
        const auto wanted = static_cast<size_t>(std::min<int64_t>(kWindowByteCount, byteCount_ - offset));
        bytes_.resize(wanted);
        start_ = offset;
        int32_t got = 0;
        if (stream_->Seek(bodyStart_ + offset, IHostStream::kFromStart, nullptr) == kResultOk)
            got = std::max(ReadFully(stream_, bytes_.data(), static_cast<int32_t>(wanted)), 0);
        stopped_ = static_cast<size_t>(got) < wanted;  // the stream ends inside the tag: what came is all there is
        bytes_.resize(static_cast<size_t>(got));
        return got > 0;
    }

    // The window from `offset` on, restored from the raw bytes read so far, or from the start again for an
    // offset behind the window.
    bool Restore(int64_t offset) {
        if (!rawStarted_ || offset < start_) {
            if (stream_->Seek(bodyStart_, IHostStream::kFromStart, nullptr) != kResultOk) return false;
            rawStarted_ = true;
            rawConsumed_ = 0;
            rawEnded_ = false;
            afterFF_ = false;
            chunk_.clear();
            chunkPosition_ = 0;
            start_ = 0;
            bytes_.clear();
            stopped_ = false;
        }
        if (offset <= End()) {
            bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset - start_));
            start_ = offset;
        } else {
            const int64_t skippedByteCount = offset - End();
            start_ = End() + static_cast<int64_t>(RestoreInto(nullptr, static_cast<size_t>(skippedByteCount)));
            bytes_.clear();
            if (start_ < offset) return Ended();  // the body ends before the offset
        }
        const size_t held = bytes_.size();
        bytes_.resize(kWindowByteCount);
        bytes_.resize(held + RestoreInto(bytes_.data() + held, kWindowByteCount - held));
        if (bytes_.size() < kWindowByteCount) Ended();
        return !bytes_.empty();
    }

    // Up to `count` restored bytes into `out` (dropped when null); fewer only where the raw bytes end.
    size_t RestoreInto(uint8_t* out, size_t count) {
        size_t produced = 0;
        while (produced < count) {
            if (chunkPosition_ == chunk_.size() && !ReadRawChunk()) break;
            const uint8_t byte = chunk_[chunkPosition_++];
            if (afterFF_ && byte == 0x00) {
                afterFF_ = false;
                continue;
            }
            afterFF_ = byte == 0xFF;
            if (out) out[produced] = byte;
            ++produced;
        }
        return produced;
    }

    bool ReadRawChunk() {
        if (rawEnded_ || rawConsumed_ >= rawByteCount_) return false;
        const auto wanted = static_cast<int32_t>(std::min<int64_t>(kRawChunkByteCount, rawByteCount_ - rawConsumed_));
        chunk_.resize(static_cast<size_t>(wanted));
        const int32_t got = std::max(ReadFully(stream_, chunk_.data(), wanted), 0);
        chunk_.resize(static_cast<size_t>(got));
        chunkPosition_ = 0;
        rawConsumed_ += got;
        if (got < wanted) rawEnded_ = true;  // the stream ends inside the tag
        return got > 0;
    }

    // All of the body is restored: its size is known now.
    bool Ended() {
        stopped_ = true;
        byteCount_ = End();
        return false;
    }

    IHostStream* stream_;
    int64_t bodyStart_;
    int64_t byteCount_;
    std::vector<uint8_t> bytes_;
    int64_t start_ = 0;
    bool stopped_ = false;
    // Restoring: the raw body is read once from its start, in chunks.
    const int64_t rawByteCount_;
    const bool restoring_;
    bool rawStarted_ = false;
    bool rawEnded_ = false;
    int64_t rawConsumed_ = 0;
    bool afterFF_ = false;  // the last raw byte kept was 0xFF: a 0x00 after it was put in by unsynchronisation
    std::vector<uint8_t> chunk_;
    size_t chunkPosition_ = 0;
};

bool IsFrameIdCharacter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

struct FrameLayout {
    size_t idByteCount, sizeByteCount, headerByteCount;
};

FrameLayout LayoutOf(uint8_t majorVersion) { return majorVersion == 2 ? FrameLayout{3, 3, 6} : FrameLayout{4, 4, 10}; }

// Where a frame header, padding or the body's end may stand.
bool LooksLikeFrameStart(BodyWindow& body, int64_t offset, const FrameLayout& layout) {
    if (offset == body.ByteCount()) return true;
    size_t available = 0;
    const uint8_t* bytes = body.Bytes(offset, layout.idByteCount, available);
    if (!bytes) return false;
    if (bytes[0] == 0) return true;
    if (available < layout.idByteCount) return false;
    return std::all_of(bytes, bytes + layout.idByteCount, IsFrameIdCharacter);
}

// The size field of a frame. 2.4 sizes are syncsafe, but some writers put plain numbers there:
// the plain reading is taken when only it leads to another frame.
uint32_t FrameSize(BodyWindow& body, const uint8_t* header, int64_t offset, uint8_t majorVersion,
                   const FrameLayout& layout) {
    const uint8_t* field = header + layout.idByteCount;
    const uint32_t plain = BigEndianValue(field, layout.sizeByteCount);
    if (majorVersion != 4) return plain;
    const uint32_t syncsafe = SyncsafeValue(field);
    if (syncsafe == plain) return plain;
    const int64_t data = offset + static_cast<int64_t>(layout.headerByteCount);
    const bool syncsafeFits =
        (field[0] | field[1] | field[2] | field[3]) < 0x80 && LooksLikeFrameStart(body, data + syncsafe, layout);
    if (!syncsafeFits && LooksLikeFrameStart(body, data + plain, layout)) return plain;
    return syncsafe;
}

// The frame's content without the fields its flags put in front; false for a frame that cannot be read.
bool UnwrapContent(uint8_t majorVersion, uint8_t formatFlags, bool tagUnsynchronised, std::vector<uint8_t>& data) {
    size_t prefix = 0;
    if (majorVersion == 3) {
        if (formatFlags & (kV23Compressed | kV23Encrypted)) return false;
        if (formatFlags & kV23Grouped) prefix += 1;
    } else if (majorVersion == 4) {
        if (formatFlags & (kV24Compressed | kV24Encrypted)) return false;
        if (formatFlags & kV24Grouped) prefix += 1;
        if (formatFlags & kV24DataLength) prefix += kDataLengthByteCount;
    }
    if (prefix > data.size()) return false;
    data.erase(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(prefix));
    if (majorVersion == 4 && (tagUnsynchronised || (formatFlags & kV24Unsynchronised))) RemoveUnsynchronisation(data);
    return true;
}

// Bytes of the extended header, which the frames follow; nothing of it is needed.
int64_t ExtendedHeaderByteCount(BodyWindow& body, uint8_t majorVersion) {
    size_t available = 0;
    const uint8_t* size = body.Bytes(0, 4, available);
    if (!size || available < 4) return body.ByteCount();
    // 2.3 counts the bytes after the size field, 2.4 the whole header.
    return majorVersion == 3 ? int64_t{4} + BigEndianValue(size, 4) : int64_t{SyncsafeValue(size)};
}

}  // namespace

void RemoveUnsynchronisation(std::vector<uint8_t>& bytes) {
    size_t kept = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[kept++] = bytes[i];
        if (bytes[i] == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == 0x00) ++i;
    }
    bytes.resize(kept);
}

void ReadFrames(IHostStream* stream, int64_t tagStart, const Header& header, FrameReceiver& receiver) {
    if (!stream || header.majorVersion < 2 || header.majorVersion > 4 || header.Compressed()) return;
    // Before 2.4 the sizes count the restored bytes, so the tag is restored as a whole, as TagLib does.
    const bool tagUnsynchronised = header.Unsynchronised();
    BodyWindow body(stream, tagStart + static_cast<int64_t>(kHeaderByteCount), header.bodyByteCount,
                    tagUnsynchronised && header.majorVersion < 4);

    const FrameLayout layout = LayoutOf(header.majorVersion);
    int64_t offset = header.HasExtendedHeader() ? ExtendedHeaderByteCount(body, header.majorVersion) : 0;
    while (offset >= 0 && offset + static_cast<int64_t>(layout.headerByteCount) <= body.ByteCount()) {
        size_t available = 0;
        const uint8_t* frameHeader = body.Bytes(offset, layout.headerByteCount, available);
        if (!frameHeader || available < layout.headerByteCount) break;
        if (!std::all_of(frameHeader, frameHeader + layout.idByteCount, IsFrameIdCharacter))
            break;  // padding or damage
        std::string id(reinterpret_cast<const char*>(frameHeader), layout.idByteCount);
        const uint8_t formatFlags = header.majorVersion == 2 ? 0 : frameHeader[9];
        const uint32_t size = FrameSize(body, frameHeader, offset, header.majorVersion, layout);
        const int64_t dataOffset = offset + static_cast<int64_t>(layout.headerByteCount);

        if (size > 0 && receiver.Wants(id)) {
            // The header pointer is not used past here: reading the data may move the window.
            const uint8_t* data = body.Bytes(dataOffset, size, available);
            if (data) {
                Frame frame{std::move(id), std::vector<uint8_t>(data, data + available)};
                if (UnwrapContent(header.majorVersion, formatFlags, tagUnsynchronised, frame.data))
                    receiver.Take(frame);
            }
        }
        offset = dataOffset + size;
    }
}

}  // namespace id3v2
