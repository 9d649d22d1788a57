#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "cli/files/encoder_facts.h"

namespace cli {

// What the frame headers of an MP3 file say, found by walking them from the
// first frame to the end: what `info` shows beside the reader's attributes,
// and whether the file is damaged or cut short.
struct MpegStreamFacts {
    std::string version;  // "MPEG-1", "MPEG-2", "MPEG-2.5"
    int32_t layer = 0;
    int32_t sampleRate = 0;
    int32_t channelCount = 0;
    std::string channelMode;  // "stereo", "joint stereo", "dual channel", "mono"
    int32_t bitRateKbps = 0;  // of every audio frame (CBR), or the average (VBR)
    bool variableBitRate = false;
    bool freeFormat = false;              // frame lengths the headers do not give: not walked
    int64_t audioFrameCount = 0;          // MPEG frames of audio (a Xing/Info/VBRI header frame not counted)
    bool truncated = false;               // the last frame is cut short
    int64_t skippedByteCount = 0;         // bytes between frames that are no frame (damage)
    bool headerCountsFrames = false;      // a Xing/"Info" or VBRI header frame counts the audio frames
    std::optional<EncoderFacts> encoder;  // from the LAME tag of the first frame

    // A sentence for a warning; empty when the stream is whole.
    std::string Damage() const;
};

// Walks the file open at `descriptor`; nothing when no frame is found. Its position is neither used nor moved
// (but on Windows), so that another thread may read the file meanwhile.
std::optional<MpegStreamFacts> ScanMpegStream(int descriptor);

}  // namespace cli
