#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// TagLib's parsing of a text frame takes time that grows with its length, for a genre with the square of it (a
// crafted 1 MiB TCON of "(1)" repeated took minutes): no text frame reaches TagLib beyond a bound no real tag
// needs. Pictures, lyrics, objects and private frames are not text frames and pass as they are.
namespace cli {

constexpr size_t kTextFrameByteBound = 64 * 1024;  // a text, comment or link frame's content
constexpr size_t kGenreFrameByteBound = 4 * 1024;  // TCON: a few refinements and names in any real tag

// The content bound of the frame with this ID (an ID3v2.2 ID of 3 characters or a later one of 4), none for a
// frame that is not text.
std::optional<size_t> TextFrameByteBound(const std::string& frameID);

// A tag with its text frames within their bounds: the bytes TagLib is to read, and each frame that was cut,
// as it stood (unsynchronisation of the whole tag undone).
struct BoundedTag {
    struct CutFrame {
        std::string id;
        std::string bytes;  // header and content
    };
    std::string bytes;
    std::vector<CutFrame> cutFrames;
};

// The ID3v2 tag `tag` (its header to its end; fewer bytes when the file ends first) as TagLib is to read it:
// each text frame whose content is beyond its bound in its place as a frame of the same ID that holds the
// content's start, cut at a whole character; a tag of 2.2 or 2.3 unsynchronised as a whole comes undone, and a
// footer goes. The frames are found as TagLib finds them, with its repairs of sizes other writers got wrong.
// None when no frame is beyond its bound: the tag is read as it stands.
std::optional<BoundedTag> BoundedID3v2Tag(const std::string& tag);

// Whether BoundedID3v2Tag may find a frame beyond its bound in the tag whose bytes `peek` gives (from its header
// on; `tagByteCount` of them, fewer than its size says where the file ends first), from its frame headers alone,
// so that a tag of large pictures need not be read whole; true for a tag of 2.2 or 2.3 unsynchronised as a whole,
// whose frames show only once it is undone.
bool MayHoldFramesBeyondBounds(const std::function<std::string(size_t offset, size_t byteCount)>& peek,
                               size_t tagByteCount);

}  // namespace cli
