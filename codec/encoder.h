#pragma once
#include <cstdint>
#include <memory>

#include "codec/header_frame.h"

// The encoding facility: interleaved 32-bit float samples (full scale +-1.0) in, MPEG audio Layer III
// frames out, over a handle per stream. Nothing here exposes the encoding library.
namespace codec {

struct Encoder;
using EncoderHandle = Encoder*;

enum EncoderStatus : int32_t {
    kEncoderOk = 0,
    kEncoderRefused = 1,  // settings the encoder cannot honour exactly, or a bad argument
    kEncoderFailed = 2,   // the library failed; the instance takes no more input
};

// Mode selectors.
inline constexpr int32_t kEncoderFixedBitRate = 0;
inline constexpr int32_t kEncoderVariableBitRate = 1;  // by quality, as lame's -V
inline constexpr int32_t kEncoderAverageBitRate = 2;   // a bit rate the frames keep on average, as lame's --abr
inline constexpr float kEncoderBestVbrQuality = 0.0f;
inline constexpr float kEncoderSmallestVbrQuality = 9.999f;
inline constexpr float kEncoderDefaultVbrQuality = 4.0f;  // the library's own default
inline constexpr int32_t kEncoderMinimumAverageBitRate = 8000;
inline constexpr int32_t kEncoderMinimumMonoBitRate = 8000;
inline constexpr int32_t kEncoderMinimumStereoBitRate = 16000;
inline constexpr int32_t kEncoderMaximumBitRate = 320000;
inline constexpr int32_t kEncoderMinimumInputSampleRate = 1000;
inline constexpr int32_t kEncoderMaximumInputSampleRate = 768000;

// What an open instance encodes: the rates and bit rate after the encoder chose them.
struct EncoderFormat {
    int32_t inputSampleRate = 0;   // Hz
    int32_t outputSampleRate = 0;  // Hz
    int32_t mode = kEncoderFixedBitRate;
    int32_t bitRate = 0;  // bit/s of the audio frames; the average asked for, 0 for a quality
    int32_t channelCount = 0;
    int32_t quality = 0;               // the library's quality step: lower is better and slower
    int32_t frameSampleCount = 0;      // sample frames per encoded frame
    int32_t headerFrameByteCount = 0;  // the header frame in front of the audio frames, with the length info
};

// The bytes to put into the finished stream at `offset` (counted from the first byte the
// instance produced): the header frame's counts, its LAME tag and the length info record.
struct LengthInfoPatch {
    int64_t offset = 0;
    int32_t byteCount = 0;
    uint8_t bytes[HeaderFrameLayout::kPatchByteCount] = {};  // the first byteCount of them
};

// Refuses a channel count other than 1 or 2, an unknown mode, and anything the library would silently
// change. At a fixed bit rate: a bit rate outside 8000 (mono) or 16000 (stereo) to 320000; one between the
// frame header's steps is encoded at the nearest step (the lower one on a tie), at the rate the settings
// tables give. With a quality (`vbrQuality`, 0 to 9.999) or an average (`bitRate` 8000 to 320000, in whole
// kbit/s) the stream keeps the input rate when the frame header has it, else the library picks the rate;
// by quality it encodes as the library does when its own pick is the input rate (lame -V Q), else as it does
// told the input rate (lame -V Q --resample). An average the stream's MPEG version cannot reach is refused.
int32_t OpenEncoder(EncoderHandle* handle, int32_t inputSampleRate, int32_t bitRate, int32_t channelCount,
                    int32_t highQuality, int32_t mode, float vbrQuality = kEncoderDefaultVbrQuality);

EncoderFormat GetEncoderFormat(EncoderHandle handle);

// Why a call on the handle last returned kEncoderFailed; the result itself stays kEncoderFailed. Each reason
// also goes to the platform's debug output.
enum class EncoderFailure : int32_t {
    kNone = 0,
    kOutOfMemory,
    kLibraryError,     // libmp3lame returned a negative result, kept beside
    kCountOutOfRange,  // the stream's delay or frame count does not fit the header frame's fields
};
struct EncoderError {
    EncoderFailure failure = EncoderFailure::kNone;
    int32_t libraryResult = 0;  // with kLibraryError
};
// Nothing for a null handle.
EncoderError GetEncoderError(EncoderHandle handle);

// Interleaved samples that complete the next encoded frame from the start of the stream.
int32_t GetEncoderBlockSize(EncoderHandle handle, uint32_t* neededSampleCount);

// With 1, the stream starts with the header frame that carries the length info record; it must come
// before the first encode call.
int32_t EnableEncoderLengthInfo(EncoderHandle handle, int32_t enable);

// Consumes interleaved samples (a whole number of sample frames; `sampleCount` returns the samples not
// consumed) and places at most `outputCapacity` bytes of whole frames into `output`; what does not fit waits
// for the next calls. A sample count of 0 ends the stream: that call and the following ones hand out the
// remaining frames until a call places no bytes. The samples may be modified.
int32_t Encode(EncoderHandle handle, float* samples, uint32_t* sampleCount, uint32_t* neededSampleCount,
               uint32_t outputCapacity, uint8_t* output, uint32_t* outputByteCount);

// For a stream whose audio frames other instances of the same settings encoded, this instance (with the
// length info enabled, never fed) gives the header frame, once, before any encode call...
int32_t TakeHeaderFrame(EncoderHandle handle, uint32_t outputCapacity, uint8_t* output, uint32_t* outputByteCount);
// ...and, told what those instances took and made, the patch for it.
int32_t AccountJoinedStream(EncoderHandle handle, int64_t inputFrameCount, int64_t audioFrameCount,
                            uint64_t audioByteCount);

// The patch for the stream so far (complete after the end of the stream); only with the length info enabled.
// `musicCrc` is the LAME CRC-16 of the audio frames as written, the header frame left out (LameMusicCrc);
// `seekTable` their table (XingSeekTable), where the header frame has room for it.
int32_t GetLengthInfoPatch(EncoderHandle handle, uint16_t musicCrc, LengthInfoPatch** patch,
                           const XingSeekTableBytes& seekTable = {});
void FreeLengthInfoPatch(LengthInfoPatch* patch);

int32_t CloseEncoder(EncoderHandle handle);

struct EncoderCloser {
    void operator()(Encoder* encoder) const { CloseEncoder(encoder); }
};
using EncoderPtr = std::unique_ptr<Encoder, EncoderCloser>;

}  // namespace codec
