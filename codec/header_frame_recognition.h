#pragma once
#include <cstdint>
#include <optional>

#include "codec/decoder.h"
#include "codec/frame_walker.h"
#include "codec/length_info_record.h"

// What a stream's first frames say about it beyond their audio, given the frame's bytes at hand.
namespace codec {

// The length info record of a header frame: a Layer III frame with zero side information, an
// "Info"/"Xing" tag after it, the 36 bytes of a LAME tag (zero in earlier exports), then the record.
std::optional<LengthInfo> FindLengthInfo(const LocatedFrame& frame, const uint8_t* bytes, int32_t byteCount);

// The length the record of a header frame of this module states. Its length 0 also means "not completed", so
// it counts only beside a LAME tag, which the writer fills in the same patch: then the export was empty.
std::optional<StreamLength> RecordedLength(const LengthInfo& record, const LocatedFrame& frame, const uint8_t* bytes,
                                           int32_t byteCount);

// The length an encoder's LAME tag gives, as other decoders trim by it: the decoded audio starts the tag's
// delay plus the decoder's own delay into the first audio frame and leaves out the padding at the end.
std::optional<StreamLength> EncoderLength(const LocatedFrame& frame, const uint8_t* bytes, int32_t byteCount);

// The library's own test for a Xing or "Info" frame at the start of a stream, at every rate: zero bytes
// from the third after the header up to the tag, the tag right after the side information (counted
// without a CRC), room for its flags.
bool LibrarySwallowsFirstFrame(const LocatedFrame& frame, const uint8_t* input, int32_t inputByteCount);

}  // namespace codec
