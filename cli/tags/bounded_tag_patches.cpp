/*
 * Finds ID3v2 tags that exceed set bounds in an audio file and describes, as byte patches, how the
 * file reads with smaller ones in their place; the file itself is not written. The first twelve
 * bytes choose the route: WAVE and AIFF files are walked chunk by chunk, while others get at most
 * one patch, for a tag at the start or one found by scanning for MPEG data. Both routes pass an
 * offset to BoundedTagAt, which looks through the frame headers before it reads a tag whole. Bytes
 * come solely through the caller's reader, and a short result is taken as the end of the file.
 */
#include "cli/tags/bounded_tag_patches.h"

#include <algorithm>
#include <optional>

#include "cli/tags/bounded_id3v2.h"

namespace cli {
namespace {

constexpr size_t kTagHeaderBytes = 10;
// TagLibMpegTagOffset steps by this much whatever a read returned, so a reader may come back short
// only at the end of the file.
constexpr size_t kScanBlockBytes = 64 * 1024;

// Takes the most significant byte first in either order: 00 00 01 02 is 258 when big-endian. Four
// bytes from `at` on must be there.
uint32_t Number(const std::string& bytes, size_t at, bool bigEndian) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[at + (bigEndian ? i : 3 - i)]);
        value = (value << 8) | byte;
    }
    return value;
}

std::string PutNumber(uint32_t value, bool bigEndian) {
    std::string bytes(4, '\0');
    for (size_t i = 0; i < 4; ++i) bytes[bigEndian ? 3 - i : i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

// The tag whose header is at `offset`, bounded; none when it is within the bounds or no tag.
std::optional<std::string> BoundedTagAt(const FileReader& read, int64_t fileByteCount, int64_t offset) {
    const std::string header = read(offset, kTagHeaderBytes);
    if (header.size() < kTagHeaderBytes || header.compare(0, 3, "ID3") != 0) return std::nullopt;
    size_t bodyBytes = 0;
    // The four size bytes carry seven bits each: 00 00 02 01 is 2 * 128 + 1 = 257. A set top bit
    // cannot occur in such a size, so the header then counts as no tag.
    for (int i = 6; i < 10; ++i) {
        const auto byte = static_cast<unsigned char>(header[i]);
        if (byte & 0x80) return std::nullopt;
        bodyBytes = (bodyBytes << 7) | byte;
    }
    // The frame headers first, through a window that moves along them: a tag of large pictures is not read whole.
    std::string window;
    size_t windowStart = 0;
    const auto peek = [&](size_t at, size_t byteCount) {
        if (at < windowStart || at + byteCount > windowStart + window.size()) {
            windowStart = at;
            window = read(offset + int64_t(at), std::max(byteCount, kScanBlockBytes));
        }
        return window.substr(std::min(window.size(), at - windowStart), byteCount);
    };
    // The header may claim more bytes than the file has left.
    const auto tagByteCount = std::min<int64_t>(int64_t(kTagHeaderBytes + bodyBytes), fileByteCount - offset);
    if (!MayHoldFramesBeyondBounds(peek, size_t(tagByteCount))) return std::nullopt;
    auto bounded = BoundedID3v2Tag(read(offset, kTagHeaderBytes + bodyBytes));
    if (!bounded) return std::nullopt;
    return std::move(bounded->bytes);
}

// TagLib's test for an MPEG frame header at `offset` that the next frame's header confirms.
bool TagLibFrameAt(const FileReader& read, int64_t offset) {
    const std::string data = read(offset, 4);
    if (data.size() < 4) return false;
    const auto* b = reinterpret_cast<const unsigned char*>(data.data());
    if (!(b[0] == 0xFF && b[1] != 0xFF && (b[1] & 0xE0) == 0xE0)) return false;
    const int versionBits = (b[1] >> 3) & 3, layerBits = (b[1] >> 1) & 3;
    // Both values are reserved; layer bits of 0 would also give layer 4, past the three rows of
    // the tables.
    if (versionBits == 1 || layerBits == 0) return false;
    const int version = versionBits == 3 ? 0 : versionBits == 2 ? 1 : 2;  // 1, 2, 2.5
    const int layer = 4 - layerBits;                                      // 1, 2, 3
    static constexpr int kBitRates[2][3][16] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}}};
    static constexpr int kSampleRates[3][4] = {
        {44100, 48000, 32000, 0}, {22050, 24000, 16000, 0}, {11025, 12000, 8000, 0}};
    static constexpr int kSamplesPerFrame[3][2] = {{384, 384}, {1152, 1152}, {1152, 576}};
    static constexpr int kPaddingBytes[3] = {4, 1, 1};
    const int versionIndex = version == 0 ? 0 : 1;
    const int bitRate = kBitRates[versionIndex][layer - 1][(b[2] >> 4) & 0x0F];
    const int sampleRate = kSampleRates[version][(b[2] >> 2) & 3];
    // The tables hold 0 where a header gives no usable rate. No frame length follows from those,
    // and a sample rate of 0 would divide by zero below.
    if (bitRate == 0 || sampleRate == 0) return false;
    // 125 is 1000 / 8, from kilobits to bytes. FF FB 90 means version 1, layer 3, 128 kbit/s at
    // 44100 Hz: 1152 * 128 * 125 / 44100 is 417 rounded down, or 418 with the padding bit set.
    int frameBytes = kSamplesPerFrame[layer - 1][versionIndex] * bitRate * 125 / sampleRate;
    if (b[2] & 0x02) frameBytes += kPaddingBytes[layer - 1];
    const std::string next = read(offset + frameBytes, 4);
    if (next.size() < 4) return false;
    // Bit rate and padding stay out of the comparison because they may differ between frames of
    // one stream.
    constexpr uint32_t kHeaderMask = 0xFFFE0C00;  // version, layer, sample rate as TagLib compares them
    return (Number(data, 0, true) & kHeaderMask) == (Number(next, 0, true) & kHeaderMask);
}

// Where TagLib's MPEG file finds its ID3v2 tag: at the start, or before the first frame it trusts; -1: none.
int64_t TagLibMpegTagOffset(const FileReader& read) {
    if (read(0, 3) == "ID3") return 0;
    if (TagLibFrameAt(read, 0)) return -1;
    // The last bytes seen outlive a block, so a match split between two reads is still found: with
    // 'I' at 65535, '3' is at index 1 of the second block, and 65536 + 1 - 2 gives 65535.
    unsigned char sync[2] = {0, 0}, tag[3] = {0, 0, 0};
    for (int64_t position = 0;; position += int64_t(kScanBlockBytes)) {
        const std::string block = read(position, kScanBlockBytes);
        if (block.empty()) return -1;
        for (size_t i = 0; i < block.size(); ++i) {
            const auto byte = static_cast<unsigned char>(block[i]);
            sync[0] = sync[1];
            sync[1] = byte;
            // A confirmed frame ends the search, so "ID3" within the audio behind it is not taken
            // for a tag. Sync bits without a confirmed frame let the scan go on.
            if (sync[0] == 0xFF && sync[1] != 0xFF && (sync[1] & 0xE0) == 0xE0 &&
                TagLibFrameAt(read, position + int64_t(i) - 1))
                return -1;
            tag[0] = tag[1];
            tag[1] = tag[2];
            tag[2] = byte;
            if (tag[0] == 'I' && tag[1] == 'D' && tag[2] == '3') return position + int64_t(i) - 2;
        }
    }
}

// A name cut short by the end of the file fails too.
bool ValidChunkName(const std::string& name) {
    if (name.size() != 4) return false;
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 127) return false;
    return true;
}

// The ID3 chunks of a RIFF (little-endian) or FORM (big-endian) file, walked as TagLib walks chunks.
std::vector<FilePatch> ChunkPatches(const FileReader& read, int64_t fileByteCount, bool bigEndian) {
    std::vector<FilePatch> patches;
    int64_t growth = 0;
    for (int64_t offset = 12; offset + 8 <= fileByteCount;) {
        const std::string header = read(offset, 8);
        if (header.size() < 8) break;
        const std::string name = header.substr(0, 4);
        const uint32_t size = Number(header, 4, bigEndian);
        if (!ValidChunkName(name) || offset + 8 + int64_t(size) > fileByteCount) break;
        const int64_t end = offset + 8 + int64_t(size);
        int64_t padding = 0;
        // The pad byte is not part of the chunk's size. With a chunk at 12 of size 5, `end` is 25;
        // a zero there, or a valid name at 26, makes 25 padding and 26 the next chunk.
        if (end & 1) {
            const std::string byte = read(end, 1);
            if (byte.size() == 1 && (byte[0] == '\0' || ValidChunkName(read(end + 1, 4)))) padding = 1;
        }
        if (name == "ID3 " || name == "id3 ") {
            if (auto bounded = BoundedTagAt(read, fileByteCount, offset + 8)) {
                // The size field counts the tag alone, without the pad byte that may follow.
                std::string chunk = name + PutNumber(uint32_t(bounded->size()), bigEndian) + *bounded;
                if (chunk.size() & 1) chunk += '\0';
                // Measured over header, body and padding: an old chunk of 8 + 1001 + 1 bytes
                // replaced by one of 8 + 301 + 1 changes the file by -700.
                growth += int64_t(chunk.size()) - (end + padding - offset);
                patches.push_back({offset, end + padding - offset, std::move(chunk)});
            }
        }
        offset = end + padding;
    }
    if (growth != 0) {
        const uint32_t fileSize = Number(read(4, 4), 0, bigEndian);
        // Put in front because offset 4 lies before every chunk, which keeps the patches in order
        // of offset.
        patches.insert(patches.begin(), {4, 4, PutNumber(uint32_t(int64_t(fileSize) + growth), bigEndian)});
    }
    return patches;
}

}  // namespace

std::vector<FilePatch> BoundedTagPatches(const FileReader& read, int64_t fileByteCount) {
    const std::string start = read(0, 12);
    if (start.size() == 12) {
        const std::string magic = start.substr(0, 4), form = start.substr(8, 4);
        if (magic == "RIFF" && form == "WAVE") return ChunkPatches(read, fileByteCount, false);
        if (magic == "FORM" && (form == "AIFF" || form == "AIFC")) return ChunkPatches(read, fileByteCount, true);
    }
    // Other containers have no ID3v2 tag TagLib reads, but a leading one as FLAC files may have.
    int64_t offset = start.compare(0, 3, "ID3") == 0 ? 0 : -1;
    // Keeps the MPEG scan away from files where a chance "ID3" would mean nothing. The size test
    // matters, as compare throws when its start lies past the end of a shorter string.
    const bool otherContainer = start.compare(0, 4, "fLaC") == 0 || start.compare(0, 4, "OggS") == 0 ||
                                start.compare(0, 4, "RIFF") == 0 || start.compare(0, 4, "FORM") == 0 ||
                                (start.size() >= 8 && start.compare(4, 4, "ftyp") == 0);
    if (offset < 0 && !otherContainer) offset = TagLibMpegTagOffset(read);
    if (offset < 0) return {};
    auto bounded = BoundedTagAt(read, fileByteCount, offset);
    if (!bounded) return {};
    // BoundedTagAt returns just the new bytes, so the old tag's length is worked out again. It has
    // already ruled out top bits in the size bytes: 00 00 02 01 gives 10 + 257 = 267, or 277 with
    // a footer.
    const std::string header = read(offset, kTagHeaderBytes);
    int64_t oldByteCount = int64_t(kTagHeaderBytes);
    for (int i = 6; i < 10; ++i) oldByteCount += int64_t(static_cast<unsigned char>(header[i])) << (7 * (9 - i));
    if ((static_cast<unsigned char>(header[5]) & 0x10) && static_cast<unsigned char>(header[3]) >= 4)
        oldByteCount += int64_t(kTagHeaderBytes);  // the footer, which the bounded tag drops
    oldByteCount = std::min(oldByteCount, fileByteCount - offset);
    return {{offset, oldByteCount, std::move(*bounded)}};
}

}  // namespace cli
