#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

// The 10-byte header that opens an ID3v2 tag, versions 2.2 to 2.4.
namespace id3v2 {

inline constexpr size_t kHeaderByteCount = 10;
inline constexpr size_t kFooterByteCount = 10;  // a copy of the header at the tag's end, 2.4 only

struct Header {
    uint8_t majorVersion = 0;  // 2, 3 or 4
    uint8_t flags = 0;
    uint32_t bodyByteCount = 0;  // the bytes after the header: extended header, frames and padding

    bool Unsynchronised() const { return (flags & 0x80) != 0; }
    // In 2.2 this bit announces a compression that was never defined: such a tag cannot be read.
    bool Compressed() const { return majorVersion == 2 && (flags & 0x40) != 0; }
    bool HasExtendedHeader() const { return majorVersion >= 3 && (flags & 0x40) != 0; }
    // Some writers set this flag without writing the footer: one counts only where its marker stands.
    bool AnnouncesFooter() const { return majorVersion == 4 && (flags & 0x10) != 0; }
    // Header and body, counted from the tag's first byte: where a footer, or else the audio, starts.
    int64_t ByteCount() const { return int64_t{kHeaderByteCount} + bodyByteCount; }
};

// The first bytes of a footer.
inline bool IsFooterMarker(const uint8_t (&bytes)[3]) { return bytes[0] == '3' && bytes[1] == 'D' && bytes[2] == 'I'; }

// Four 7-bit groups, most significant first; the top bits are ignored, as readers of damaged tags do.
inline uint32_t SyncsafeValue(const uint8_t* bytes) {
    return uint32_t{bytes[0] & 0x7Fu} << 21 | uint32_t{bytes[1] & 0x7Fu} << 14 | uint32_t{bytes[2] & 0x7Fu} << 7 |
           uint32_t{bytes[3] & 0x7Fu};
}

inline uint32_t BigEndianValue(const uint8_t* bytes, size_t byteCount) {
    uint32_t value = 0;
    for (size_t i = 0; i < byteCount; ++i) value = value << 8 | bytes[i];
    return value;
}

// The header, when the bytes begin with "ID3". The size is read as every reader skips it, whatever the
// version; the version is kept only when it is one whose frames this module reads.
struct ParsedHeader {
    Header header;
    bool readableVersion = false;
};
std::optional<ParsedHeader> ParseHeader(const uint8_t (&bytes)[kHeaderByteCount]);

}  // namespace id3v2
