#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "codec/frame_header.h"

// The decoding facility: MPEG audio frames in, interleaved 32-bit float samples out,
// one frame per step, over a handle per stream. Nothing here exposes the decoding library.
namespace codec {

struct Decoder;
using DecoderHandle = Decoder*;

enum DecoderStatus : int32_t {
    kDecoderOk = 0,
    kDecoderError = 1,      // a bad argument, an undecodable stream or a fatal error (the handle is then dead):
                            // GetDecoderError tells which
    kDecoderWarning = 2,    // the library complained about a frame; samples may still have come
    kDecoderEndOfData = 3,  // all input was used after SignalEndOfInput
};

// What InitDecoder found, in the fixed nine-field layout the reader keeps.
struct StreamInfo {
    int32_t bitRate = 0;  // bit/s
    int32_t channels = 0;
    int32_t decodedChannels = 0;  // channels of the output, equal to channels
    int32_t sampleRate = 0;       // Hz
    int32_t durationMs = 0;
    int32_t xingHeader = 0;  // 1 when the first frame carries a Xing or "Info" header
    int32_t vbrHeader = 0;   // 1 when the first frame carries a Xing or VBRI header
    int32_t vbriHeader = 0;  // 1 when that header is VBRI
    int32_t lengthInfo = 0;  // 1 when one of the first two frames carries a length info record
};
static_assert(sizeof(StreamInfo) == 9 * sizeof(int32_t));
static_assert(offsetof(StreamInfo, vbrHeader) == 6 * sizeof(int32_t));
static_assert(offsetof(StreamInfo, lengthInfo) == 8 * sizeof(int32_t));

inline constexpr int32_t kMaxProbeByteCount = 32768;
inline constexpr int32_t kMaxFrameSampleCount = 2304;  // 1152 sample frames of two channels

int32_t OpenDecoder(DecoderHandle* handle);

// Why a call on the handle last returned kDecoderError; the result itself stays kDecoderError. Each reason
// also goes to the platform's debug output.
enum class DecoderFailure : int32_t {
    kNone = 0,
    kBadArgument,  // a null pointer, a count out of range, or a call that needs a successful InitDecoder first
    kOutOfMemory,
    kNoFrame,       // InitDecoder found no frame in the probe, or only a header frame, which is no audio
    kLibraryError,  // libmpg123 failed: its code and text are kept beside
    kOtherFormat,   // libmpg123 would change the output's channels or encoding
};
struct DecoderError {
    DecoderFailure failure = DecoderFailure::kNone;
    int32_t libraryErrorCode = 0;       // with kLibraryError
    const char* libraryErrorText = "";  // with kLibraryError: the library's own static text
};
// A fatal error keeps its reason: the calls it makes fail do not replace it. Nothing for a null handle.
DecoderError GetDecoderError(DecoderHandle handle);

// Analyses the start of the stream (`probe`, up to kMaxProbeByteCount bytes of it) for a stream of
// `dataByteCount` bytes. With `probing`, the first two frames are checked for a length info record.
int32_t InitDecoder(DecoderHandle handle, const uint8_t* probe, int32_t probeByteCount, uint32_t dataByteCount,
                    bool probing);

// The record of the last InitDecoder; all zero for a null handle.
StreamInfo GetStreamInfo(DecoderHandle handle);

// Where the first frame InitDecoder found starts in its probe: bytes before it are no audio.
int32_t FirstFrameOffset(DecoderHandle handle);

// A stream's exact length as its first frames state it: decoded sample frames to drop at the start,
// then the sample frames to deliver.
struct StreamLength {
    uint32_t skipFrameCount = 0;
    uint32_t frameCount = 0;
};

// The sample frames a Xing/"Info" header counts: its frames, the header frame not among them, times the
// samples of each, exact where the duration in milliseconds is not. Nothing without a count the stream can have.
std::optional<int64_t> GetCountedFrameCount(DecoderHandle handle);

// From this module's length info record (the one EnableLengthInfo trims by); an empty export counts.
std::optional<StreamLength> GetRecordedLength(DecoderHandle handle);

// From another encoder's LAME tag in the first frame (its delay + 529 and its padding, as other decoders
// trim); nothing without a tag whose CRC matches or without the Xing frame count.
std::optional<StreamLength> GetEncoderLength(DecoderHandle handle);

// Turns trimming by the first frame's LAME tag on (1) or off (0) for the following decoding; the record of
// a header frame, when trimming by it is on, takes precedence.
int32_t EnableEncoderLength(DecoderHandle handle, int32_t enable);

// Turns trimming by a length info record on (1) or off (0) for the following decoding.
int32_t EnableLengthInfo(DecoderHandle handle, int32_t enable);

// Takes bytes of at most one frame from `input` (the count goes to `consumedByteCount`) and writes the
// samples of at most one frame to `output` (`outputCapacity` samples; the count goes to `producedSampleCount`).
int32_t DecodeFrame(DecoderHandle handle, const uint8_t* input, int32_t inputByteCount, int32_t* consumedByteCount,
                    float* output, int32_t outputCapacity, int32_t* producedSampleCount);

bool IsAtEnd(DecoderHandle handle);
int32_t SignalEndOfInput(DecoderHandle handle);

// What DecodeFrame would make of the same bytes at a frame boundary: junk to pass over, or one frame
// with what a jump to it needs to know. `inSync`: a frame ended where these bytes start; `firstFrame`:
// no frame came before in the stream.
struct FrameStep {
    int32_t byteCount = 0;  // the frame, or the junk before the next place a frame could start
    bool frame = false;
    FrameHeader header;
    bool synthesized = false;       // the library decodes it (header frames it never sees or swallows)
    int32_t sampleFrameCount = 0;   // sample frames it yields before trimming
    int32_t mainDataBegin = 0;      // Layer III: bytes of earlier frames its main data starts in
    int32_t mainDataByteCount = 0;  // Layer III: bytes after its side information
};
FrameStep ExamineInput(DecoderHandle handle, const uint8_t* input, int32_t inputByteCount, bool inSync,
                       bool firstFrame);

struct TrimRange {
    uint32_t skipFrameCount = 0;
    uint32_t totalFrameCount = 0;
};
// The trim window's range while trimming applies; nothing while the stream is delivered as decoded.
std::optional<TrimRange> GetTrimRange(DecoderHandle handle);

// Restarts decoding for a jump (also after a fatal error), the stream to be given from a frame boundary on
// (`streamStart`: its first frame). The trim window keeps its range and goes on as if `deliveredFrameCount`
// frames were out; the first `discardFrameCount` decoded sample frames, the warm-up before the target, are
// dropped before it. Frames whose bit reservoir the new feed lacks go to the library as silent frames.
int32_t RestartDecoderAt(DecoderHandle handle, bool streamStart, uint64_t discardFrameCount,
                         uint32_t deliveredFrameCount);

// A byte offset from the start of the audio data, never beyond the data length.
uint32_t SeekPointForPercent(DecoderHandle handle, float percent);

// Drops buffered input and decoding state and resets the trim window; the next frame decodes as a first one.
int32_t ResetDecoder(DecoderHandle handle);

int32_t CloseDecoder(DecoderHandle handle);

}  // namespace codec
