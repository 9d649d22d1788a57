#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "codec/frame_header.h"
#include "codec/lame_tag.h"
#include "codec/length_info_record.h"
#include "codec/xing_seek_table.h"

namespace codec {

// The frame an export starts with. It is a valid Layer III frame whose side information is all zero,
// so any decoder plays it as silence, and it carries a Xing tag with the frame and byte counts
// (which let other decoders skip it and know the exact length), a LAME tag (from which they take the
// encoder delay and padding) and the length info record. All three are filled once the stream is
// complete, as one patch. A stream of one bit rate spells the tag "Info" and has only the counts; one of
// varying bit rates spells it "Xing" and adds the seek table and the quality, as libmp3lame does.
struct HeaderFrameLayout {
    static constexpr int32_t kTagFieldByteCount = 4;  // "Info", the flags, each count, the quality
    // Right after the tag's fields, where other decoders look for it; earlier exports left it zero.
    static constexpr int32_t kLameTagByteCount = static_cast<int32_t>(codec::kLameTagByteCount);
    static constexpr int32_t kCountsByteCount = 2 * kTagFieldByteCount;
    static constexpr int32_t kSeekFieldsByteCount =
        static_cast<int32_t>(kXingSeekTableEntryCount) + kTagFieldByteCount;  // table and quality
    // Frame count, byte count, [seek table, quality,] LAME tag, record: the bytes rewritten at the end.
    static constexpr int32_t kConstantPatchByteCount =
        kCountsByteCount + kLameTagByteCount + static_cast<int32_t>(kLengthInfoRecordByteCount);
    static constexpr int32_t kPatchByteCount = kConstantPatchByteCount + kSeekFieldsByteCount;  // the longest

    FrameHeader header;
    bool variableBitRate = false;  // "Xing" with the seek table and the quality, else "Info"
    int32_t frameByteCount = 0;
    int32_t tagOffset = 0;    // "Info" or "Xing", from the frame start
    int32_t patchOffset = 0;  // the frame count, from the frame start

    int32_t PatchByteCount() const { return variableBitRate ? kPatchByteCount : kConstantPatchByteCount; }
};

// The layout for a stream of `sampleRate` Hz, `channelMode` and `bitRate` bit/s: the frame takes that bit
// rate when everything fits, else the smallest bit rate whose frame holds it. Nothing for a rate or bit rate
// the frame header cannot express.
std::optional<HeaderFrameLayout> PlanHeaderFrame(int32_t sampleRate, ChannelMode channelMode, int32_t bitRate,
                                                 bool variableBitRate = false);

// The bit rate libmp3lame gives its own header frame of a variable-rate stream at `sampleRate`.
int32_t VariableHeaderFrameBitRate(int32_t sampleRate);

// The whole frame, with zero counts and an all-zero record.
std::vector<uint8_t> BuildHeaderFrame(const HeaderFrameLayout& layout);

// What fills a variable-rate header frame beyond the counts.
struct SeekFields {
    XingSeekTableBytes table{};
    uint32_t quality = 0;  // libmp3lame's 0 to 100
};

using HeaderFramePatch = std::vector<uint8_t>;

// The bytes at `patchOffset`: audio frames after the header frame, bytes from the header frame's first byte
// to the end of the last audio frame, the seek fields (variable rate only), the LAME tag (its CRC over the
// frame in front of it), the record.
HeaderFramePatch BuildHeaderFramePatch(const HeaderFrameLayout& layout, uint32_t audioFrameCount,
                                       uint32_t streamByteCount, const SeekFields& seekFields, const LameTag& lameTag,
                                       const LengthInfoBytes& record);

}  // namespace codec
