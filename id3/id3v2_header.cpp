/*
 * Recognises a tag by its "ID3" marker and splits the ten bytes into version, flags and size,
 * judging apart whether the frames are readable.
 */
#include "id3/id3v2_header.h"

#include <cstring>

namespace id3v2 {

std::optional<ParsedHeader> ParseHeader(const uint8_t (&bytes)[kHeaderByteCount]) {
    if (std::memcmp(bytes, "ID3", 3) != 0) return std::nullopt;
    ParsedHeader parsed;
    parsed.header.majorVersion = bytes[3];
    parsed.header.flags = bytes[5];
    parsed.header.bodyByteCount = SyncsafeValue(bytes + 6);
    parsed.readableVersion = bytes[3] >= 2 && bytes[3] <= 4 && bytes[4] != 0xFF;
    return parsed;
}

}  // namespace id3v2
