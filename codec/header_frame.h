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
// complete, as one patch. A stream of one bit rate spells the tag "Info", one of varying bit rates "Xing";
// both carry the seek table and the quality, as libmp3lame writes them, where the frame has room.
struct HeaderFrameLayout {
    static constexpr int32_t kTagFieldByteCount = 4;  // "Info", the flags, each count, the quality
    // Right after the tag's fields, where other decoders look for it; the earliest exports left it zero.
    static constexpr int32_t kLameTagByteCount = static_cast<int32_t>(codec::kLameTagByteCount);
    // The Xing fields the flags announce.
    static constexpr uint32_t kFramesFlag = 0x1;
    static constexpr uint32_t kBytesFlag = 0x2;
    static constexpr uint32_t kSeekTableFlag = 0x4;
    static constexpr uint32_t kQualityFlag = 0x8;
    static constexpr uint32_t kEveryField = kFramesFlag | kBytesFlag | kSeekTableFlag | kQualityFlag;
    // [Frame count, byte count, seek table, quality,] LAME tag, record: the bytes rewritten at the end.
    static constexpr int32_t kPatchByteCount = 3 * kTagFieldByteCount + static_cast<int32_t>(kXingSeekTableEntryCount) +
                                               kLameTagByteCount +
                                               static_cast<int32_t>(kLengthInfoRecordByteCount);  // the longest

    FrameHeader header;
    bool variableBitRate = false;  // "Xing", else "Info"
    uint32_t xingFlags = kEveryField;
    bool lameTag = true;  // filled, else zero
    int32_t frameByteCount = 0;
    int32_t tagOffset = 0;    // "Info" or "Xing", from the frame start
    int32_t patchOffset = 0;  // the first field after the flags, from the frame start

    int32_t FieldsByteCount() const;  // the fields the flags announce
    int32_t PatchByteCount() const {
        return FieldsByteCount() + kLameTagByteCount + static_cast<int32_t>(kLengthInfoRecordByteCount);
    }
};

// The layout for a stream of `sampleRate` Hz, `channelMode` and `bitRate` bit/s. Of one bit rate, the frame
// takes the stream's, as tools that see a LAME tag of a constant bit rate take a frame of another bit rate for
// a variable one; it holds every field when they fit, else the quality without the table, else the counts
// alone, else only the frame count. Where not even that fits, a larger frame holds the fields without a LAME
// tag, whose bit rate those tools would believe (as libmp3lame drops its tag where it does not fit). Of varying
// bit rates, every field at `bitRate`. Nothing for a rate or bit rate the frame header cannot express.
std::optional<HeaderFrameLayout> PlanHeaderFrame(int32_t sampleRate, ChannelMode channelMode, int32_t bitRate,
                                                 bool variableBitRate = false);

// The bit rate libmp3lame gives its own header frame of a variable-rate stream at `sampleRate`.
int32_t VariableHeaderFrameBitRate(int32_t sampleRate);

// The whole frame, with zero counts and an all-zero record.
std::vector<uint8_t> BuildHeaderFrame(const HeaderFrameLayout& layout);

// What fills the seek fields, where the layout has them.
struct SeekFields {
    XingSeekTableBytes table{};
    uint32_t quality = 0;  // libmp3lame's 0 to 100
};

using HeaderFramePatch = std::vector<uint8_t>;

// The bytes at `patchOffset`: the fields the flags announce (audio frames after the header frame, bytes from the
// header frame's first byte to the end of the last audio frame, the seek table, the quality), the LAME tag (its
// CRC over the frame in front of it) or zero, the record.
HeaderFramePatch BuildHeaderFramePatch(const HeaderFrameLayout& layout, uint32_t audioFrameCount,
                                       uint32_t streamByteCount, const SeekFields& seekFields, const LameTag& lameTag,
                                       const LengthInfoBytes& record);

}  // namespace codec
