#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "codec/frame_header.h"
#include "codec/lame_tag.h"
#include "codec/length_info_record.h"

namespace codec {

// The frame an export starts with. It is a valid Layer III frame whose side information is all zero,
// so any decoder plays it as silence, and it carries an "Info" tag with the frame and byte counts
// (which let other decoders skip it and know the exact length), a LAME tag (from which they take the
// encoder delay and padding) and the length info record. All three are filled once the stream is
// complete, as one patch.
struct HeaderFrameLayout {
    static constexpr int32_t kTagFieldByteCount = 4;  // "Info", the flags, each count
    // Right after the counts, where other decoders look for it; earlier exports left it zero.
    static constexpr int32_t kLameTagByteCount = static_cast<int32_t>(codec::kLameTagByteCount);
    // Frame count, byte count, LAME tag, record: the bytes rewritten at the end.
    static constexpr int32_t kPatchByteCount =
        2 * kTagFieldByteCount + kLameTagByteCount + static_cast<int32_t>(kLengthInfoRecordByteCount);

    FrameHeader header;
    int32_t frameByteCount = 0;
    int32_t tagOffset = 0;    // "Info", from the frame start
    int32_t patchOffset = 0;  // the frame count, from the frame start
};

// The layout for a stream of `sampleRate` Hz, `channelMode` and `bitRate` bit/s: the frame takes the stream's
// bit rate when everything fits, else the smallest bit rate whose frame holds it. Nothing for a rate or
// bit rate the frame header cannot express.
std::optional<HeaderFrameLayout> PlanHeaderFrame(int32_t sampleRate, ChannelMode channelMode, int32_t bitRate);

// The whole frame, with zero counts and an all-zero record.
std::vector<uint8_t> BuildHeaderFrame(const HeaderFrameLayout& layout);

using HeaderFramePatch = std::array<uint8_t, HeaderFrameLayout::kPatchByteCount>;

// The bytes at `patchOffset`: audio frames after the header frame, bytes from the header frame's first byte
// to the end of the last audio frame, the LAME tag (its CRC over the frame in front of it), the record.
HeaderFramePatch BuildHeaderFramePatch(const HeaderFrameLayout& layout, uint32_t audioFrameCount,
                                       uint32_t streamByteCount, const LameTag& lameTag, const LengthInfoBytes& record);

}  // namespace codec
