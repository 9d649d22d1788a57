#pragma once
#include <optional>
#include <string>

// The ReplayGain values of an MP3 file's ID3v2 tag, in TXXX frames as rsgain, loudgain and foobar2000
// write them and players (mpv, Rockbox, anything on FFmpeg) read them.
namespace cli {

// The frames' texts ("-6.52 dB", "0.988831"); absent ones are not in the tag.
struct ReplayGainTexts {
    std::optional<std::string> trackGain, trackPeak, albumGain, albumPeak;

    bool Any() const { return trackGain || trackPeak || albumGain || albumPeak; }
};

// What the ID3v2 tag of the MP3 file open at `descriptor` carries, in frames of any capitals; nothing for a
// file without one. The position is kept.
ReplayGainTexts ReadReplayGainFrames(int descriptor, const std::string& name);

// The file open at `descriptor` (named `name` in messages) with its ReplayGain frames made exactly `values`:
// the old ones (of any capitals, with loudgain's reference and range frames, which would no longer match)
// removed, the given ones added in upper case. The tag keeps its version (2.2, which TagLib cannot write,
// becomes 2.4) and every other frame; a file without an ID3v2 tag gets a 2.4 one when there is something to
// add. Everything after the tag is kept byte for byte. `fileBytes` is the whole new file and `changed`
// whether it differs from the old; false with a message when the file cannot be read.
struct TagRewrite {
    bool changed = false;
    std::string fileBytes;
};
bool RewriteReplayGainFrames(int descriptor, const std::string& name, const ReplayGainTexts& values,
                             TagRewrite& rewrite, std::string& error);

}  // namespace cli
