#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/host_stream.h"
#include "id3/id3v2_header.h"

// The frames of one ID3v2 tag, read from the host's stream: unsynchronisation undone, extended
// header, grouping and data-length fields passed over, compressed and encrypted frames skipped.
// A tag that is damaged gives the frames before the damage; a frame cut short by the tag's or the
// stream's end keeps the bytes that are there.
namespace id3v2 {

struct Frame {
    std::string id;  // three characters in 2.2, four in 2.3 and 2.4
    std::vector<uint8_t> data;
};

// Only the frames whose id `wanted` accepts are read; the others are passed over, so a large picture
// costs a seek, not its bytes. Throws std::bad_alloc when memory runs out.
using FrameFilter = bool (*)(const std::string& id);
std::vector<Frame> ReadFrames(IHostStream* stream, int64_t tagStart, const Header& header, FrameFilter wanted);

// Every 0xFF 0x00 becomes 0xFF.
void RemoveUnsynchronisation(std::vector<uint8_t>& bytes);

}  // namespace id3v2
