/*
 * Puts a file's own frame bytes back into a newly rendered tag. FramesOf cuts all three tags into
 * frames, and the two forms of the unchanged tag are paired by ID and order, so that a rendering
 * leads to the bytes the file holds. Each frame of the changed tag is then looked up among those
 * renderings: a match brings in the file's bytes, anything else stays as rendered. The changed
 * tag's frame order is kept, and the size in its header is written anew because swapped frames can
 * differ in length.
 */
#include "cli/tags/id3v2_frame_splice.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "id3/id3v2_header.h"

namespace cli {
namespace {

constexpr size_t kHeaderBytes = 10;  // the tag's header, and a 2.3 or 2.4 frame's
constexpr unsigned char kUnsynchronised = 0x80, kExtendedHeader = 0x40;

// Seven bits per byte, highest first: 00 00 02 01 gives 2 * 128 + 1 = 257.
uint32_t Synchsafe(const unsigned char* bytes) {
    return (uint32_t(bytes[0]) << 21) | (uint32_t(bytes[1]) << 14) | (uint32_t(bytes[2]) << 7) | bytes[3];
}

struct Frame {
    std::string id;
    std::string bytes;  // header and body
};

// The frames of a 2.3 or 2.4 tag, header to padding; none when they do not lie one after the other.
std::optional<std::vector<Frame>> FramesOf(const std::string& tag) {
    if (tag.size() < kHeaderBytes || tag.compare(0, 3, "ID3") != 0) return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(tag.data());
    const int version = bytes[3];
    if ((version != 3 && version != 4) || (bytes[5] & kUnsynchronised)) return std::nullopt;
    const size_t end = std::min(tag.size(), kHeaderBytes + Synchsafe(bytes + 6));
    size_t at = kHeaderBytes;
    if (bytes[5] & kExtendedHeader) {
        if (end < at + 4) return std::nullopt;
        // The 2.3 size leaves out its own four bytes, the 2.4 size counts them: a stored 6 moves
        // `at` from 10 to 20 in 2.3, to 16 in 2.4.
        at += version == 3 ? 4 + size_t(id3v2::BigEndianValue(bytes + at, 4)) : size_t(Synchsafe(bytes + at));
    }
    std::vector<Frame> frames;
    while (at + kHeaderBytes <= end && bytes[at] != 0) {
        const size_t bodyBytes = version == 3 ? id3v2::BigEndianValue(bytes + at + 4, 4) : Synchsafe(bytes + at + 4);
        // The loop condition has ensured a whole frame header before `end`, so this subtraction
        // cannot wrap.
        if (bodyBytes > end - at - kHeaderBytes) return std::nullopt;
        frames.push_back({tag.substr(at, 4), tag.substr(at, kHeaderBytes + bodyBytes)});
        at += kHeaderBytes + bodyBytes;
    }
    return frames;
}

void PutSynchsafe(uint32_t value, char* bytes) {
    for (int i = 3; i >= 0; --i) {
        bytes[i] = char(value & 0x7F);
        value >>= 7;
    }
}

}  // namespace

std::string KeepUntouchedFrames(const std::string& original, const std::string& renderedOriginal,
                                const std::string& changed) {
    const auto originalFrames = FramesOf(original);
    const auto renderedFrames = FramesOf(renderedOriginal);
    const auto changedFrames = FramesOf(changed);
    constexpr unsigned char kFooter = 0x10;
    // Frames are copied with their headers, so the versions must agree: a body of 257 bytes is
    // stored as 00 00 01 01 in 2.3 but 00 00 02 01 in 2.4.
    if (!originalFrames || !renderedFrames || !changedFrames || original[3] != changed[3] ||
        renderedOriginal[3] != changed[3] || (static_cast<unsigned char>(changed[5]) & kFooter))
        return changed;

    // Per ID: TagLib's rendering of each file frame beside that frame's bytes, and whether it was taken.
    struct Pair {
        const std::string* rendered;
        const std::string* bytes;
        bool taken = false;
    };
    std::map<std::string, std::vector<const Frame*>> fileByID, renderedByID;
    for (const Frame& frame : *originalFrames) fileByID[frame.id].push_back(&frame);
    for (const Frame& frame : *renderedFrames) renderedByID[frame.id].push_back(&frame);
    std::map<std::string, std::vector<Pair>> pairs;
    for (const auto& [id, rendered] : renderedByID) {
        const auto file = fileByID.find(id);
        // With unequal counts the k-th frames need not correspond, so no frame of this ID is
        // paired and all keep their new rendering.
        if (file == fileByID.end() || file->second.size() != rendered.size()) continue;
        for (size_t k = 0; k < rendered.size(); ++k)
            pairs[id].push_back({&rendered[k]->bytes, &file->second[k]->bytes});
    }

    std::string frames;
    bool kept = false;
    for (const Frame& frame : *changedFrames) {
        const std::string* bytes = &frame.bytes;
        if (auto found = pairs.find(frame.id); found != pairs.end()) {
            for (Pair& pair : found->second) {
                // Two file frames may render alike yet differ in their bytes; `taken` gives each
                // to one changed frame, in file order.
                if (!pair.taken && *pair.rendered == frame.bytes) {
                    pair.taken = true;
                    bytes = pair.bytes;
                    kept = true;
                    break;
                }
            }
        }
        frames += *bytes;
    }
    if (!kept) return changed;
    std::string tag = changed.substr(0, kHeaderBytes);
    // The frames follow the ten header bytes directly, without an extended header, so its flag
    // must go or a reader would take the first frame for one.
    tag[5] = char(static_cast<unsigned char>(tag[5]) & ~kExtendedHeader);
    tag += frames;
    // The padding TagLib gave the changed tag.
    size_t changedFramesBytes = 0;
    for (const Frame& frame : *changedFrames) changedFramesBytes += frame.bytes.size();
    const size_t changedEnd =
        std::min(changed.size(), kHeaderBytes + Synchsafe(reinterpret_cast<const unsigned char*>(changed.data()) + 6));
    tag.append(changedEnd - std::min(changedEnd, kHeaderBytes + changedFramesBytes), '\0');
    // The stored size leaves out the header's own ten bytes.
    PutSynchsafe(uint32_t(tag.size() - kHeaderBytes), tag.data() + 6);
    return tag;
}

}  // namespace cli
