#include "id3/id3v2_frames.h"

#include <algorithm>
#include <cstring>

namespace id3v2 {

namespace {

// The bytes of the tag held at once: all of a usual tag, so that it is read in one go; a larger
// one is read again where its frames need it. A wanted frame larger than this is skipped.
constexpr size_t kWindowByteCount = size_t{1} << 20;

constexpr uint8_t kV23Compressed = 0x80, kV23Encrypted = 0x40, kV23Grouped = 0x20;
constexpr uint8_t kV24Grouped = 0x40, kV24Compressed = 0x08, kV24Encrypted = 0x04, kV24Unsynchronised = 0x02,
                  kV24DataLength = 0x01;
constexpr size_t kDataLengthByteCount = 4;  // the syncsafe size in front of a 2.4 frame that has one

// The tag's body, bytes [0, byteCount) after its header, as far as the stream delivers them.
class BodyWindow {
public:
    BodyWindow(IHostStream* stream, int64_t bodyStart, uint32_t byteCount)
        : stream_(stream), bodyStart_(bodyStart), byteCount_(byteCount) {}

    int64_t ByteCount() const { return byteCount_; }

    // Up to `count` bytes from `offset` (fewer where the body or the stream ends); null when none.
    const uint8_t* Bytes(int64_t offset, size_t count, size_t& available) {
        available = 0;
        if (offset < 0 || offset >= byteCount_) return nullptr;
        count = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), byteCount_ - offset));
        if (!Holds(offset, count) && (count > kWindowByteCount || !Load(offset))) return nullptr;
        available = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), End() - offset));
        return available > 0 ? bytes_.data() + (offset - start_) : nullptr;
    }

    // The whole body, when it fits the window, held unsynchronised: frame sizes then count the restored bytes.
    bool LoadWhole() {
        if (byteCount_ > static_cast<int64_t>(kWindowByteCount) || !Load(0)) return false;
        RemoveUnsynchronisation(bytes_);
        byteCount_ = static_cast<int64_t>(bytes_.size());
        whole_ = true;
        return true;
    }

private:
    int64_t End() const { return start_ + static_cast<int64_t>(bytes_.size()); }
    bool Holds(int64_t offset, size_t count) const {
        return offset >= start_ && (offset + static_cast<int64_t>(count) <= End() || (stopped_ && offset < End()));
    }

    bool Load(int64_t offset) {
        if (whole_) return false;
        const auto wanted = static_cast<size_t>(std::min<int64_t>(kWindowByteCount, byteCount_ - offset));
        bytes_.resize(wanted);
        start_ = offset;
        stopped_ = false;
        size_t got = 0;
        if (stream_->Seek(bodyStart_ + offset, IHostStream::kFromStart, nullptr) == kResultOk) {
            // Streams may deliver less than asked before their end.
            while (got < wanted) {
                int32_t bytesRead = 0;
                const auto ask = static_cast<int32_t>(std::min<size_t>(wanted - got, INT32_MAX));
                if (stream_->Read(bytes_.data() + got, ask, &bytesRead) != kResultOk || bytesRead <= 0) break;
                got += std::min(static_cast<size_t>(bytesRead), wanted - got);
            }
        }
        if (got < wanted) stopped_ = true;  // the stream ends inside the tag: what came is all there is
        bytes_.resize(got);
        return got > 0;
    }

    IHostStream* stream_;
    int64_t bodyStart_;
    int64_t byteCount_;
    std::vector<uint8_t> bytes_;
    int64_t start_ = 0;
    bool whole_ = false;
    bool stopped_ = false;
};

bool IsFrameIdCharacter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

struct FrameLayout {
    size_t idByteCount, sizeByteCount, headerByteCount;
};

FrameLayout LayoutOf(uint8_t majorVersion) {
    return majorVersion == 2 ? FrameLayout{3, 3, 6} : FrameLayout{4, 4, 10};
}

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
    const bool syncsafeFits = (field[0] | field[1] | field[2] | field[3]) < 0x80 &&
                              LooksLikeFrameStart(body, data + syncsafe, layout);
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

std::vector<Frame> ReadFrames(IHostStream* stream, int64_t tagStart, const Header& header, FrameFilter wanted) {
    std::vector<Frame> frames;
    if (!stream || header.majorVersion < 2 || header.majorVersion > 4 || header.Compressed()) return frames;
    BodyWindow body(stream, tagStart + static_cast<int64_t>(kHeaderByteCount), header.bodyByteCount);
    // Before 2.4 the sizes count the restored bytes, so the tag has to be restored as a whole first.
    const bool tagUnsynchronised = header.Unsynchronised();
    if (tagUnsynchronised && header.majorVersion < 4 && !body.LoadWhole()) return frames;

    const FrameLayout layout = LayoutOf(header.majorVersion);
    int64_t offset = header.HasExtendedHeader() ? ExtendedHeaderByteCount(body, header.majorVersion) : 0;
    while (offset >= 0 && offset + static_cast<int64_t>(layout.headerByteCount) <= body.ByteCount()) {
        size_t available = 0;
        const uint8_t* frameHeader = body.Bytes(offset, layout.headerByteCount, available);
        if (!frameHeader || available < layout.headerByteCount) break;
        if (!std::all_of(frameHeader, frameHeader + layout.idByteCount, IsFrameIdCharacter)) break;  // padding or damage
        std::string id(reinterpret_cast<const char*>(frameHeader), layout.idByteCount);
        const uint8_t formatFlags = header.majorVersion == 2 ? 0 : frameHeader[9];
        const uint32_t size = FrameSize(body, frameHeader, offset, header.majorVersion, layout);
        const int64_t dataOffset = offset + static_cast<int64_t>(layout.headerByteCount);

        if (size > 0 && wanted(id)) {
            // The header pointer is not used past here: reading the data may move the window.
            const uint8_t* data = body.Bytes(dataOffset, size, available);
            if (data) {
                Frame frame{std::move(id), std::vector<uint8_t>(data, data + available)};
                if (UnwrapContent(header.majorVersion, formatFlags, tagUnsynchronised, frame.data))
                    frames.push_back(std::move(frame));
            }
        }
        offset = dataOffset + size;
    }
    return frames;
}

}  // namespace id3v2
