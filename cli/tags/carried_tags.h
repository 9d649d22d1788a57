#pragma once
#include <cstdint>
#include <string>

#include "cli/tags/file_tags.h"

// The tags an import carries from an MP3 file into the WAV, FLAC or AIFF file it writes: FLAC Vorbis comments
// and picture blocks, a WAV LIST INFO chunk and an "id3 " chunk, AIFF's own text chunks and an "ID3 " chunk.
namespace cli {

// The tags made into what one output type holds, before libsndfile writes the file: a FLAC file's metadata
// blocks go in front of libsndfile's, in room it leaves free at the start; chunks of WAV and AIFF go after its
// last one. Nothing for an output type without tags or tags without anything to carry.
class CarriedTags {
public:
    // For the output whose name ends in its type (.wav, .flac, .aif, .aiff).
    CarriedTags(const std::string& typeName, const SourceTags& tags);

    // Bytes libsndfile is to leave free in front of the file it writes.
    int64_t HeadByteCount() const { return headByteCount_; }
    // Puts them into the file at `descriptor`, which libsndfile completed after HeadByteCount() bytes. False
    // with a message when writing fails; `left` names what the file could not take (its size would pass what
    // its type can count), which is then not written.
    bool WriteInto(int descriptor, std::string& left, std::string& error) const;

private:
    enum class Kind { kNone, kWav, kFlac, kAiff };
    bool WriteFlac(int descriptor, std::string& error) const;
    bool AppendChunks(int descriptor, std::string& left, std::string& error) const;

    Kind kind_ = Kind::kNone;
    int64_t headByteCount_ = 0;
    std::string flacComments_;  // a Vorbis comment block's body without its vendor string
    std::string flacPictures_;  // picture blocks with their headers, none marked last
    std::string chunks_;        // RIFF or IFF chunks, each padded to an even length
};

}  // namespace cli
