#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "codec/frame_header.h"
#include "codec/length_info_record.h"

namespace codec {

// The frame an export starts with. It is a valid Layer III frame whose side information is all zero,
// so any decoder plays it as silence, and it carries an "Info" tag with the frame and byte counts
// (which let other decoders skip it and know the exact length) followed by the length info record.
// Counts and record are filled once the stream is complete, as one patch.
struct HeaderFrameLayout {
    static constexpr int32_t kTagFieldByteCount = 4;  // "Info", the flags, each count
    // Keeps other decoders from reading an encoder's extension tag where the record follows.
    static constexpr int32_t kGuardByteCount = 36;
    // Frame count, byte count, guard, record: the bytes rewritten at the end.
    static constexpr int32_t kPatchByteCount =
        2 * kTagFieldByteCount + kGuardByteCount + static_cast<int32_t>(kLengthInfoRecordByteCount);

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
// to the end of the last audio frame, the guard, the record.
HeaderFramePatch BuildHeaderFramePatch(uint32_t audioFrameCount, uint32_t streamByteCount, const LengthInfoBytes& record);

}  // namespace codec
