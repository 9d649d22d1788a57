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

// Takes the frames it wants one at a time, as the tag is read: a frame it does not want (any more) is
// passed over unread, and none is kept here, so a tag of any size costs what the receiver keeps.
class FrameReceiver {
public:
    // Asked before the frame's bytes are read.
    virtual bool Wants(const std::string& id) = 0;
    // May throw std::bad_alloc.
    virtual void Take(const Frame& frame) = 0;

protected:
    ~FrameReceiver() = default;
};

// A large frame that is not wanted costs a seek, not its bytes, except in a tag before 2.4 that is
// unsynchronised as a whole: its sizes count the restored bytes, so it is read through. A wanted frame
// larger than 1 MiB is passed over. Throws std::bad_alloc when memory runs out.
void ReadFrames(IHostStream* stream, int64_t tagStart, const Header& header, FrameReceiver& receiver);

// Every 0xFF 0x00 becomes 0xFF.
void RemoveUnsynchronisation(std::vector<uint8_t>& bytes);

}  // namespace id3v2
