#include "cli/tags/bounded_id3v2.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#ifdef MP3HOST_TAGLIB_INFLATES
#include <zlib.h>
#endif

#include "id3/id3v2_header.h"

namespace cli {
namespace {

using Peek = std::function<std::string(size_t offset, size_t byteCount)>;

constexpr size_t kTagHeaderBytes = 10;
constexpr unsigned char kTagUnsynchronised = 0x80, kTagExtendedHeader = 0x40, kTagFooter = 0x10;
// The second flag byte of a frame.
constexpr unsigned char kV3Compressed = 0x80, kV3Encrypted = 0x40;
constexpr unsigned char kV4Compressed = 0x08, kV4Encrypted = 0x04, kV4Unsynchronised = 0x02,
                        kV4DataLengthIndicator = 0x01;

// TagLib's reading of a synchsafe number: a byte with its top bit set makes it a plain one (a writer's mistake).
uint32_t TagLibSynchsafe(const unsigned char* bytes) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        if (bytes[i] & 0x80) return id3v2::BigEndianValue(bytes, 4);
        value = (value << 7) | bytes[i];
    }
    return value;
}

void PutSynchsafe(uint32_t value, std::string& to) {
    for (int shift = 21; shift >= 0; shift -= 7) to += char((value >> shift) & 0x7F);
}

void PutBigEndian(uint32_t value, size_t count, std::string& to) {
    for (size_t i = count; i-- > 0;) to += char((value >> (8 * i)) & 0xFF);
}

bool ValidIDCharacter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// 0xFF 0x00 back to 0xFF, as TagLib undoes it.
std::string Resynchronised(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        if (static_cast<unsigned char>(bytes[i]) == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == '\0') ++i;
    }
    return out;
}

std::string Unsynchronised(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        const bool needs =
            i + 1 == bytes.size() || bytes[i + 1] == '\0' || (static_cast<unsigned char>(bytes[i + 1]) >= 0xE0);
        if (static_cast<unsigned char>(bytes[i]) == 0xFF && needs) out += '\0';
    }
    return out;
}

// Up to `bound` + 1 bytes of a zlib stream, so that a frame that inflates beyond its bound is known as such;
// none when it does not inflate.
std::optional<std::string> InflatedStart(const std::string& compressed, size_t bound) {
#ifdef MP3HOST_TAGLIB_INFLATES
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
    std::string out(bound + 1, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = uInt(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = inflate(&stream, Z_SYNC_FLUSH);
    const size_t made = out.size() - stream.avail_out;
    inflateEnd(&stream);
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) return std::nullopt;
    out.resize(made);
    return out;
#else
    (void)compressed;
    (void)bound;
    return std::nullopt;  // TagLib is built without zlib there and leaves compressed frames unparsed
#endif
}

// Where the text of a frame's content starts (after its encoding byte, and a comment's language), and whether
// it has an encoding byte at all (a link frame other than WXXX has none: it is Latin-1).
struct TextLayout {
    size_t textStart;
    bool encoded;
};

TextLayout LayoutOf(const std::string& id) {
    if (id == "COMM" || id == "COM") return {4, true};
    if (id[0] == 'W' && id != "WXXX" && id != "WXX" && id != "WFED") return {0, false};
    return {1, true};
}

// The content cut to at most `bound` bytes, ending at a whole character of its encoding.
std::string CutContent(const std::string& id, const std::string& content, size_t bound) {
    const TextLayout layout = LayoutOf(id);
    size_t cut = bound;
    const unsigned char encoding = layout.encoded && !content.empty() ? static_cast<unsigned char>(content[0]) : 0;
    if ((encoding == 1 || encoding == 2) && cut > layout.textStart && (cut - layout.textStart) % 2 != 0) --cut;
    if (encoding == 3)
        while (cut > layout.textStart && (static_cast<unsigned char>(content[cut]) & 0xC0) == 0x80) --cut;
    return content.substr(0, cut);
}

struct FrameHeader {
    std::string id;
    size_t headerBytes = 0;
    size_t bodyBytes = 0;
    unsigned char statusFlags = 0, formatFlags = 0;
};

// The frame at `at` of a frame area of `areaBytes` bytes that `peek` gives, as TagLib's frame factory takes it;
// none where TagLib stops reading frames.
std::optional<FrameHeader> FrameAt(const Peek& peek, size_t areaBytes, size_t at, int version) {
    FrameHeader header;
    header.headerBytes = version == 2 ? 6 : 10;
    if (at > areaBytes || areaBytes - at < header.headerBytes) return std::nullopt;
    const std::string raw = peek(at, header.headerBytes);
    if (raw.size() < header.headerBytes) return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw.data());
    const size_t left = areaBytes - at;
    if (version == 2) {
        header.id = raw.substr(0, 3);
        header.bodyBytes = id3v2::BigEndianValue(bytes + 3, 3);
    } else {
        header.id = raw.substr(0, 4);
        // iTunes writes 2.2 frames into 2.3 tags, with a zero in the fourth place.
        if (version == 3 && header.id[3] == '\0') header.id.resize(3);
        header.bodyBytes = version == 3 ? id3v2::BigEndianValue(bytes + 4, 4) : TagLibSynchsafe(bytes + 4);
        // iTunes writes 2.4 frame sizes as plain numbers; TagLib takes one where it alone finds the next frame.
        auto frameIDAt = [&](size_t offset) {
            if (offset > areaBytes || areaBytes - offset < 4) return false;
            const std::string id = peek(offset, 4);
            return id.size() == 4 && std::all_of(id.begin(), id.end(), [](char c) {
                       return ValidIDCharacter(static_cast<unsigned char>(c));
                   });
        };
        if (version == 4 && header.bodyBytes > 127 && !frameIDAt(at + header.bodyBytes + 10)) {
            const size_t plain = id3v2::BigEndianValue(bytes + 4, 4);
            if (frameIDAt(at + plain + 10)) header.bodyBytes = plain;
        }
        header.statusFlags = bytes[8];
        header.formatFlags = bytes[9];
    }
    for (const char c : header.id)
        if (!ValidIDCharacter(static_cast<unsigned char>(c))) return std::nullopt;
    const bool lengthField = version == 4 && (header.formatFlags & kV4DataLengthIndicator);
    if (header.bodyBytes <= (lengthField ? 4u : 0u) || header.bodyBytes > left) return std::nullopt;
    return header;
}

bool Compressed(const FrameHeader& frame, int version) {
    return (version == 3 && (frame.formatFlags & kV3Compressed)) ||
           (version == 4 && (frame.formatFlags & kV4Compressed));
}

// Where the frames of a tag stand, as TagLib reads them: after the extended header, up to the footer's room.
struct FrameArea {
    size_t start = 0;  // from the end of the tag's header
    size_t end = 0;
};

FrameArea FrameAreaOf(const unsigned char* header, size_t bodyBytes, const std::string& extendedSize) {
    FrameArea area{0, bodyBytes};
    const int version = std::clamp<int>(header[3], 2, 4);
    if (version >= 3 && (header[5] & kTagExtendedHeader) && extendedSize.size() >= 4) {
        // TagLib counts the size field in for 2.3 as well.
        const size_t extended = TagLibSynchsafe(reinterpret_cast<const unsigned char*>(extendedSize.data()));
        if (extended <= bodyBytes) area.start = extended;
    }
    if (version == 4 && (header[5] & kTagFooter) && area.end >= kTagHeaderBytes) area.end -= kTagHeaderBytes;
    return area;
}

// The frame's content as TagLib's text parsing would get it (unsynchronisation undone, a length field passed
// over, compressed content inflated up to one byte beyond `bound`); none for content TagLib does not parse.
std::optional<std::string> ContentOf(const std::string& body, size_t at, const FrameHeader& frame, int version,
                                     bool tagUnsynchronised, size_t bound) {
    std::string content = body.substr(at + frame.headerBytes, frame.bodyBytes);
    bool compressed = false;
    if (version == 3) {
        if (frame.formatFlags & kV3Encrypted) return std::nullopt;
        compressed = frame.formatFlags & kV3Compressed;
        if (compressed) content.erase(0, std::min<size_t>(4, content.size()));
    } else if (version == 4) {
        if (frame.formatFlags & kV4Encrypted) return std::nullopt;
        if (tagUnsynchronised || (frame.formatFlags & kV4Unsynchronised)) content = Resynchronised(content);
        compressed = frame.formatFlags & kV4Compressed;
        if (compressed || (frame.formatFlags & kV4DataLengthIndicator))
            content.erase(0, std::min<size_t>(4, content.size()));
    }
    if (compressed) return InflatedStart(content, bound);
    return content;
}

std::string FrameBytes(const FrameHeader& frame, int version, const std::string& content) {
    std::string bytes = frame.id;
    if (version == 2) {
        PutBigEndian(uint32_t(content.size()), 3, bytes);
    } else {
        if (bytes.size() == 3) bytes += '\0';
        if (version == 3) PutBigEndian(uint32_t(content.size()), 4, bytes);
        else PutSynchsafe(uint32_t(content.size()), bytes);
        bytes += char(frame.statusFlags);
        bytes += '\0';
    }
    return bytes + content;
}

}  // namespace

std::optional<size_t> TextFrameByteBound(const std::string& id) {
    if (id == "TCON" || id == "TCO") return kGenreFrameByteBound;
    if (id.empty()) return std::nullopt;
    // As TagLib's frame factory sorts them: text and link frames, comments, iTunes' text frames, involved people.
    if (id[0] == 'T' || id[0] == 'W' || id == "COMM" || id == "COM" || id == "IPLS" || id == "IPL" || id == "MVNM" ||
        id == "MVIN" || id == "GRP1" || id == "MVN" || id == "MVI" || id == "GP1")
        return kTextFrameByteBound;
    return std::nullopt;
}

std::optional<BoundedTag> BoundedID3v2Tag(const std::string& tag) {
    if (tag.size() < kTagHeaderBytes || tag.compare(0, 3, "ID3") != 0) return std::nullopt;
    const auto* header = reinterpret_cast<const unsigned char*>(tag.data());
    // TagLib reads any version: those before 3 as 2.2, those after 4 as 2.4.
    const int version = std::clamp<int>(header[3], 2, 4);
    const unsigned char flags = header[5];
    for (int i = 6; i < 10; ++i)
        if (header[i] & 0x80) return std::nullopt;  // TagLib reads no frames then
    std::string body = tag.substr(kTagHeaderBytes, TagLibSynchsafe(header + 6));
    const bool wholeUnsynchronised = (flags & kTagUnsynchronised) && version <= 3;
    if (wholeUnsynchronised) body = Resynchronised(body);

    const FrameArea area = FrameAreaOf(header, body.size(), body.substr(0, 4));
    const std::string extendedHeader = body.substr(0, area.start);
    const std::string frameArea = body.substr(0, std::max(area.start, area.end));
    const Peek peek = [&](size_t offset, size_t count) { return frameArea.substr(offset, count); };

    std::string frames;
    std::vector<BoundedTag::CutFrame> cutFrames;
    size_t at = area.start;
    const size_t headerBytes = version == 2 ? 6 : 10;
    while (at + headerBytes < frameArea.size() && frameArea[at] != '\0') {
        const auto frame = FrameAt(peek, frameArea.size(), at, version);
        if (!frame) break;
        const size_t frameBytes = frame->headerBytes + frame->bodyBytes;
        const auto bound = TextFrameByteBound(frame->id);
        const bool compressed = Compressed(*frame, version);
        std::optional<std::string> content;
        if (bound && (frame->bodyBytes > *bound || compressed))
            content = ContentOf(frameArea, at, *frame, version, flags & kTagUnsynchronised, *bound);
        if (content && content->size() > *bound) {
            std::string standIn = CutContent(frame->id, *content, *bound);
            if (version == 4 && (flags & kTagUnsynchronised)) standIn = Unsynchronised(standIn);
            frames += FrameBytes(*frame, version, standIn);
            cutFrames.push_back({frame->id, frameArea.substr(at, frameBytes)});
        } else {
            frames.append(frameArea, at, frameBytes);
        }
        at += frameBytes;
    }
    if (cutFrames.empty()) return std::nullopt;
    frames.append(frameArea, at, std::string::npos);  // padding, or what TagLib reads no frames from

    std::string bounded = tag.substr(0, 5);
    unsigned char boundedFlags = flags & ~kTagFooter;
    if (wholeUnsynchronised) boundedFlags &= ~kTagUnsynchronised;
    bounded += char(boundedFlags);
    PutSynchsafe(uint32_t(extendedHeader.size() + frames.size()), bounded);
    return BoundedTag{bounded + extendedHeader + frames, std::move(cutFrames)};
}

bool MayHoldFramesBeyondBounds(const Peek& peek, size_t tagByteCount) {
    const std::string headerBytes = peek(0, kTagHeaderBytes);
    if (tagByteCount < kTagHeaderBytes || headerBytes.size() < kTagHeaderBytes || headerBytes.compare(0, 3, "ID3") != 0)
        return false;
    const auto* header = reinterpret_cast<const unsigned char*>(headerBytes.data());
    const int version = std::clamp<int>(header[3], 2, 4);
    for (int i = 6; i < 10; ++i)
        if (header[i] & 0x80) return false;
    if ((header[5] & kTagUnsynchronised) && version <= 3) return true;  // its frames show only once undone
    // TagLib's reading ends where the file does.
    const size_t bodyBytes = std::min<size_t>(TagLibSynchsafe(header + 6), tagByteCount - kTagHeaderBytes);
    const FrameArea area = FrameAreaOf(header, bodyBytes, peek(kTagHeaderBytes, 4));
    const Peek areaPeek = [&](size_t offset, size_t count) {
        return offset >= area.end ? std::string() : peek(kTagHeaderBytes + offset, std::min(count, area.end - offset));
    };
    const size_t frameHeaderBytes = version == 2 ? 6 : 10;
    for (size_t at = area.start; at + frameHeaderBytes < area.end && areaPeek(at, 1) != std::string(1, '\0');) {
        const auto frame = FrameAt(areaPeek, area.end, at, version);
        if (!frame) break;
        const auto bound = TextFrameByteBound(frame->id);
        if (bound && (frame->bodyBytes > *bound || Compressed(*frame, version))) return true;
        at += frame->headerBytes + frame->bodyBytes;
    }
    return false;
}

}  // namespace cli
