#pragma once
#include <optional>
#include <string>

#include "cli/tags/mp3_tag_edit.h"

// The ReplayGain values of an MP3 file's ID3v2 tag, in TXXX frames as rsgain, loudgain and foobar2000
// write them and players (mpv, Rockbox, anything on FFmpeg) read them.
namespace cli {

// The frames' texts ("-6.52 dB", "0.988831"); absent ones are not in the tag. The reference and the ranges
// are loudgain's extended frames ("-18.00 LUFS", "5.31 dB").
struct ReplayGainTexts {
    std::optional<std::string> trackGain, trackPeak, albumGain, albumPeak;
    std::optional<std::string> referenceLoudness, trackRange, albumRange;

    bool Any() const {
        return trackGain || trackPeak || albumGain || albumPeak || referenceLoudness || trackRange || albumRange;
    }
};

// What the ID3v2 tag of the MP3 file open at `descriptor` carries, in frames of any capitals; nothing for a
// file without one. The position is kept.
ReplayGainTexts ReadReplayGainFrames(int descriptor, const std::string& name);
// Whether they are exactly `values`, as SetReplayGainFrames would make them.
bool HoldsReplayGainFrames(int descriptor, const std::string& name, const ReplayGainTexts& values);

// Makes the file's ReplayGain frames exactly `values`: the old ones (of any capitals, with loudgain's
// reference and range frames, which would no longer match) removed, the given ones added in upper case, in
// loudgain's order.
// A file without an ID3v2 tag gets one only when there is something to add. False, and the tag left
// alone, when it holds these frames already, so that a second run writes nothing.
bool SetReplayGainFrames(Mp3TagEdit& edit, const ReplayGainTexts& values);

}  // namespace cli
