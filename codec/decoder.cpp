#include "codec/decoder.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#include "codec/frame_header.h"
#include "codec/header_frame.h"
#include "codec/lame_tag.h"
#include "codec/length_info_record.h"
#include "codec/trim_window.h"
#include "codec/vbr_header.h"

namespace codec {

struct Decoder {
    mpg123_handle* library = nullptr;
    bool valid = false;        // false after a fatal error: every later call fails
    bool initialised = false;  // InitDecoder succeeded
    StreamInfo info;
    uint32_t dataByteCount = 0;
    float durationMs = 0;
    FrameHeader firstHeader;
    int32_t firstFrameOffset = 0;     // bytes of the probe before the first frame
    int32_t freeFormatByteCount = 0;  // frame length of a free-format stream, without padding
    std::optional<VbrHeader> vbr;
    std::vector<uint8_t> probe;

    std::optional<StreamLength> recordedLength;  // from the first frames' length info record
    std::optional<StreamLength> encoderLength;   // from the first frame's LAME tag
    bool lengthInfoEnabled = false;
    bool encoderLengthEnabled = false;
    TrimWindow trim;
    uint64_t discardFrameCount = 0;  // warm-up after a jump, dropped before the trim window
    bool atTrackStart = true;     // no frame was located since the feed was (re)opened
    bool discardFrame = false;    // the frame being fed is a VBRI header frame, which the library plays as audio
    bool reservoirTracking = false;  // after a jump, until the library's bit reservoir is full again
    int32_t reservoirByteCount = 0;  // bytes the library holds for the bit reservoir, as it counts them

    int32_t pendingByteCount = 0;  // bytes of the current frame not given yet
    bool pendingSwallowed = false; // the current frame is a header frame and never reaches the library
    bool inSync = false;           // the last frame ended where this one starts
    bool endOfInput = false;
    bool atEnd = false;
};

namespace {

constexpr int32_t kNewFormatRetryCount = 3;
constexpr int32_t kMaxSideInfoEndOffset = 38;  // header, CRC and the 32 bytes of MPEG-1 stereo side information
// The synthesis filter bank's delay, which a LAME tag's encoder delay leaves out.
constexpr uint32_t kDecoderDelayFrameCount = 529;

struct LocatedFrame {
    FrameHeader header;
    int32_t byteCount = 0;
};

bool LibraryReady() {
    static const bool ready = mpg123_init() == MPG123_OK;
    return ready;
}

bool OpenFeed(Decoder& decoder) { return mpg123_open_feed(decoder.library) == MPG123_OK; }

// The offset of the first 0xFF at or after `from` and before `end`; `end` when there is none.
int32_t NextSyncByte(const uint8_t* bytes, int32_t from, int32_t end) {
    if (from >= end) return end;
    const void* found = std::memchr(bytes + from, 0xFF, static_cast<size_t>(end - from));
    return found ? static_cast<int32_t>(static_cast<const uint8_t*>(found) - bytes) : end;
}

// Frame length of a free-format frame: the distance to the next header of the same stream.
int32_t FindFreeFormatByteCount(const FrameHeader& header, const uint8_t* bytes, int32_t byteCount) {
    for (int32_t next = header.SideInfoEndOffset() + 1; next + 4 <= byteCount; ++next) {
        // Only a sync byte can start a header; the search leaps to the next one.
        next = NextSyncByte(bytes, next, byteCount - 3);
        if (next + 4 > byteCount) break;
        const auto candidate = ParseFrameHeader(bytes + next, static_cast<size_t>(byteCount - next));
        if (candidate && candidate->bitRateIndex == 0 && candidate->SameStreamAs(header) &&
            candidate->channelMode == header.channelMode)
            return next - header.PaddingByteCount();
    }
    return 0;
}

// The frame whose header starts at `bytes`, with its length; nothing when there is none.
std::optional<LocatedFrame> LocateFrame(Decoder& decoder, const uint8_t* bytes, int32_t byteCount) {
    const auto header = ParseFrameHeader(bytes, static_cast<size_t>(std::max(byteCount, 0)));
    if (!header) return std::nullopt;
    if (decoder.initialised && header->layer != decoder.firstHeader.layer) return std::nullopt;
    LocatedFrame frame{*header, header->FrameByteCount()};
    if (header->bitRateIndex == 0) {
        const int32_t unpadded = decoder.freeFormatByteCount > 0 && header->SameStreamAs(decoder.firstHeader)
                                     ? decoder.freeFormatByteCount
                                     : FindFreeFormatByteCount(*header, bytes, byteCount);
        if (unpadded <= 0) return std::nullopt;
        frame.byteCount = unpadded + header->PaddingByteCount();
    }
    if (frame.byteCount <= header->SideInfoEndOffset()) return std::nullopt;
    return frame;
}

// When a frame follows in the bytes at hand, it must have the same layer: that rejects
// most false sync words in junk.
bool FollowedByFrame(const LocatedFrame& frame, const uint8_t* bytes, int32_t byteCount) {
    if (byteCount < frame.byteCount + static_cast<int32_t>(kFrameHeaderByteCount)) return true;
    const uint8_t* next = bytes + frame.byteCount;
    if (std::memcmp(next, "TAG", 3) == 0) return true;
    const auto header = ParseFrameHeader(next, kFrameHeaderByteCount);
    return header && header->layer == frame.header.layer;
}

// Bytes before the next sync byte cannot start a frame.
int32_t JunkByteCount(const uint8_t* input, int32_t inputByteCount) { return NextSyncByte(input, 1, inputByteCount); }

// A frame found after other bytes counts only when the next two headers of the same stream follow where the
// frames say they end, as decoders confirm a sync: random bytes hold a plausible header every few kilobytes.
// A free-format frame says nothing: its length is the distance to a like header, which any periodic signal has.
bool ConfirmedByNextFrames(Decoder& decoder, const LocatedFrame& frame, const uint8_t* bytes, int32_t byteCount) {
    if (frame.header.bitRateIndex == 0) return false;
    int32_t offset = frame.byteCount;
    for (int confirmed = 0; confirmed < 2; ++confirmed) {
        if (byteCount < offset + static_cast<int32_t>(kFrameHeaderByteCount)) return false;
        const auto next = LocateFrame(decoder, bytes + offset, byteCount - offset);
        if (!next || !next->header.SameStreamAs(frame.header) || next->header.channelMode != frame.header.channelMode)
            return false;
        offset += next->byteCount;
    }
    return true;
}

// Bytes of the bit reservoir that a Layer III frame's main data starts in; `sideInfo` holds at least two bytes.
int32_t MainDataBegin(const FrameHeader& header, const uint8_t* sideInfo) {
    return header.version == MpegVersion::kMpeg1 ? (sideInfo[0] << 1 | sideInfo[1] >> 7) : sideInfo[0];
}

int32_t SideInfoOffset(const FrameHeader& header) { return header.SideInfoEndOffset() - header.SideInfoByteCount(); }

// After a jump the library lacks the bit reservoir that the first frames reach back into. It plays such a
// frame as silence, but for one-granule frames it clears the side information from the wrong byte on, so
// whether it decodes the frame at all (and with that the phase of its synthesis) depends on the frame's bits.
// Cleared after main_data_begin here, every such frame is a silent one that it decodes. Returns the bytes of
// the changed frame start written to `prefix`, or 0 when the frame goes to the library as it is.
int32_t SilenceFrameWithoutReservoir(Decoder& decoder, const LocatedFrame& frame, const uint8_t* input,
                                     int32_t inputByteCount, uint8_t (&prefix)[kMaxSideInfoEndOffset]) {
    const FrameHeader& header = frame.header;
    const int32_t sideInfoOffset = SideInfoOffset(header), sideInfoEnd = header.SideInfoEndOffset();
    if (header.layer != 3 || sideInfoEnd > kMaxSideInfoEndOffset) {
        decoder.reservoirTracking = false;
        return 0;
    }
    const int32_t capacity = header.version == MpegVersion::kMpeg1 ? 511 : 255;
    const int32_t available = decoder.reservoirByteCount;
    decoder.reservoirByteCount = std::min(available + frame.byteCount - sideInfoEnd, capacity);
    if (decoder.reservoirByteCount >= capacity) decoder.reservoirTracking = false;
    if (inputByteCount < sideInfoEnd || MainDataBegin(header, input + sideInfoOffset) <= available) return 0;
    std::memcpy(prefix, input, static_cast<size_t>(sideInfoEnd));
    int32_t cleared = sideInfoOffset + 1;
    if (header.version == MpegVersion::kMpeg1) prefix[cleared++] &= 0x80;  // the ninth bit of main_data_begin
    std::memset(prefix + cleared, 0, static_cast<size_t>(sideInfoEnd - cleared));
    return sideInfoEnd;
}

// The library's own test for a Xing or "Info" frame at the start of a stream, at every rate: zero bytes
// from the third after the header up to the tag, the tag right after the side information (counted
// without a CRC), room for its flags.
bool LibrarySwallowsFirstFrame(const LocatedFrame& frame, const uint8_t* input, int32_t inputByteCount) {
    const FrameHeader& header = frame.header;
    const int32_t tagOffset = static_cast<int32_t>(kFrameHeaderByteCount) + header.SideInfoByteCount();
    if (header.layer != 3 || frame.byteCount < tagOffset + 8 || inputByteCount < tagOffset + 4) return false;
    return std::all_of(input + kFrameHeaderByteCount + 2, input + tagOffset, [](uint8_t b) { return b == 0; }) &&
           IsXingTag(input + tagOffset);
}

bool Feed(Decoder& decoder, const uint8_t* bytes, int32_t byteCount) {
    return byteCount <= 0 || mpg123_feed(decoder.library, bytes, static_cast<size_t>(byteCount)) == MPG123_OK;
}

bool SideInfoIsZero(const FrameHeader& header, const uint8_t* frame) {
    return std::all_of(frame + SideInfoOffset(header), frame + header.SideInfoEndOffset(),
                       [](uint8_t b) { return b == 0; });
}

// The length info record of a header frame: a Layer III frame with zero side information, an
// "Info"/"Xing" tag after it, the 36 bytes of a LAME tag (zero in earlier exports), then the record.
std::optional<LengthInfo> FindLengthInfo(const LocatedFrame& frame, const uint8_t* bytes, int32_t byteCount) {
    const FrameHeader& header = frame.header;
    const int32_t available = std::min(byteCount, frame.byteCount);
    const int32_t tagOffset = header.SideInfoEndOffset();
    if (header.layer != 3 || available < tagOffset + 8 || !SideInfoIsZero(header, bytes)) return std::nullopt;
    const uint8_t* tag = bytes + tagOffset;
    if (!IsXingTag(tag)) return std::nullopt;
    const uint32_t flags = tag[7];  // every flag sits in the last byte of the field
    const int32_t recordOffset = tagOffset + XingTagByteCount(flags) + HeaderFrameLayout::kLameTagByteCount;
    if (available < recordOffset + static_cast<int32_t>(kLengthInfoRecordByteCount)) return std::nullopt;
    return ParseLengthInfoRecord(bytes + recordOffset, kLengthInfoRecordByteCount);
}

bool LengthKnown(uint32_t length) { return length != 0 && length != kLengthUnknown; }

// The length the record of a header frame of this module states. Its length 0 also means "not completed", so
// it counts only beside a LAME tag, which the writer fills in the same patch: then the export was empty.
std::optional<StreamLength> RecordedLength(const LengthInfo& record, const LocatedFrame& frame, const uint8_t* bytes,
                                           int32_t byteCount) {
    const bool known = LengthKnown(record.lengthFrameCount) ||
                       (record.lengthFrameCount == 0 && FindLameTag(frame.header, bytes, byteCount));
    if (!known) return std::nullopt;
    return StreamLength{record.delayFrameCount, record.lengthFrameCount};
}

// A record of unknown length ends the trimming.
void TrimByRecord(Decoder& decoder, const LengthInfo& record, const LocatedFrame& frame, const uint8_t* bytes,
                  int32_t byteCount) {
    if (const auto length = RecordedLength(record, frame, bytes, byteCount))
        decoder.trim.SetKnown(length->skipFrameCount, length->frameCount);
    else
        decoder.trim.Set(record.delayFrameCount, record.lengthFrameCount);
}

// The length an encoder's LAME tag gives, as other decoders trim by it: the decoded audio starts the tag's
// delay plus the decoder's own delay into the first audio frame and leaves out the padding at the end.
std::optional<StreamLength> EncoderLength(const LocatedFrame& frame, const uint8_t* bytes, int32_t byteCount) {
    const auto found = FindLameTag(frame.header, bytes, byteCount);
    if (!found || !found->frameCount || *found->frameCount == 0) return std::nullopt;
    const uint64_t decodedFrameCount = uint64_t{*found->frameCount} * static_cast<uint64_t>(frame.header.SamplesPerFrame());
    const uint64_t trimmedFrameCount = uint64_t{found->tag.encoderDelay} + found->tag.encoderPadding;
    const uint64_t frameCount = decodedFrameCount > trimmedFrameCount ? decodedFrameCount - trimmedFrameCount : 0;
    if (frameCount >= kLengthUnknown) return std::nullopt;
    return StreamLength{static_cast<uint32_t>(found->tag.encoderDelay + kDecoderDelayFrameCount),
                        static_cast<uint32_t>(frameCount)};
}

int32_t ToInt32(double value) {
    if (!(value > 0)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

// A fresh feed: the library forgets buffered input and decoding state, and so does the handle.
int32_t RestartFeed(Decoder& decoder) {
    mpg123_close(decoder.library);
    if (!OpenFeed(decoder)) {
        decoder.valid = false;
        return kDecoderError;
    }
    decoder.pendingByteCount = 0;
    decoder.pendingSwallowed = false;
    decoder.inSync = false;
    decoder.endOfInput = false;
    decoder.atEnd = false;
    decoder.atTrackStart = true;
    decoder.discardFrame = false;
    decoder.trim.Reset();
    decoder.discardFrameCount = 0;
    decoder.reservoirTracking = false;
    decoder.reservoirByteCount = 0;
    return kDecoderOk;
}

// Decodes the frame that was just fed in full.
int32_t DecodeFedFrame(Decoder& decoder, float* output, int32_t outputCapacity, int32_t* producedSampleCount) {
    const int32_t channels = decoder.info.decodedChannels;
    for (int32_t attempt = 0; attempt < kNewFormatRetryCount; ++attempt) {
        off_t frameNumber = 0;
        unsigned char* audio = nullptr;
        size_t audioByteCount = 0;
        const int result = mpg123_decode_frame(decoder.library, &frameNumber, &audio, &audioByteCount);
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int formatChannels = 0, encoding = 0;
            // The host was told one interleaving: any other output would be misread.
            if (mpg123_getformat(decoder.library, &rate, &formatChannels, &encoding) != MPG123_OK ||
                formatChannels != channels || encoding != MPG123_ENC_FLOAT_32) {
                decoder.valid = false;
                return kDecoderError;
            }
            continue;
        }
        if (result == MPG123_NEED_MORE) return kDecoderOk;  // a header frame the library keeps to itself
        if (result == MPG123_ERR) {
            decoder.valid = false;
            return kDecoderError;
        }
        if (result != MPG123_OK) return kDecoderWarning;
        const int32_t capacity = outputCapacity - outputCapacity % channels;
        int32_t sampleCount = static_cast<int32_t>(std::min<size_t>(audioByteCount / sizeof(float),
                                                                    static_cast<size_t>(capacity)));
        sampleCount -= sampleCount % channels;
        if (audio && sampleCount > 0) std::memcpy(output, audio, static_cast<size_t>(sampleCount) * sizeof(float));
        if (decoder.discardFrame) return kDecoderOk;
        if (decoder.discardFrameCount > 0) {
            const uint64_t frameCount = static_cast<uint64_t>(sampleCount / channels);
            const uint64_t dropped = std::min(decoder.discardFrameCount, frameCount);
            decoder.discardFrameCount -= dropped;
            sampleCount -= static_cast<int32_t>(dropped) * channels;
            std::memmove(output, output + dropped * static_cast<uint64_t>(channels),
                         static_cast<size_t>(sampleCount) * sizeof(float));
        }
        if (decoder.trim.Active()) sampleCount = decoder.trim.Apply(output, sampleCount, channels);
        *producedSampleCount = sampleCount;
        return kDecoderOk;
    }
    return kDecoderOk;
}

bool Usable(DecoderHandle handle) { return handle && handle->valid; }

// The window starts over with the length found while probing: known before the first frame is decoded, so
// that a jump made before any reading trims too (reading from the start meets the same values again).
void ArmTrim(Decoder& decoder, const std::optional<StreamLength>& length) {
    decoder.trim.Reset();
    if (length) decoder.trim.SetKnown(length->skipFrameCount, length->frameCount);
}

}  // namespace

int32_t OpenDecoder(DecoderHandle* handle) {
    if (!handle) return kDecoderError;
    *handle = nullptr;
    if (!LibraryReady()) return kDecoderError;
    Decoder* decoder = new (std::nothrow) Decoder;
    if (!decoder) return kDecoderError;
    int error = MPG123_OK;
    decoder->library = mpg123_new(nullptr, &error);
    const bool configured =
        decoder->library &&
        mpg123_param(decoder->library, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_NO_READAHEAD, 0) == MPG123_OK &&
        mpg123_param(decoder->library, MPG123_REMOVE_FLAGS, MPG123_GAPLESS | MPG123_IGNORE_INFOFRAME, 0) ==
            MPG123_OK &&
        OpenFeed(*decoder);
    if (!configured) {
        CloseDecoder(decoder);
        return kDecoderError;
    }
    decoder->valid = true;
    *handle = decoder;
    return kDecoderOk;
}

int32_t InitDecoder(DecoderHandle handle, const uint8_t* probe, int32_t probeByteCount, uint32_t dataByteCount,
                    bool probing) {
    if (!Usable(handle) || !probe || probeByteCount <= 0 || probeByteCount > kMaxProbeByteCount) return kDecoderError;
    Decoder& decoder = *handle;
    decoder.initialised = false;
    try {
        size_t size = 1;
        while (size < static_cast<size_t>(probeByteCount)) size <<= 1;
        decoder.probe.assign(size, 0);
    } catch (const std::bad_alloc&) {
        return kDecoderError;
    }
    std::memcpy(decoder.probe.data(), probe, static_cast<size_t>(probeByteCount));
    const uint8_t* bytes = decoder.probe.data();

    decoder.freeFormatByteCount = 0;
    decoder.recordedLength.reset();
    decoder.lengthInfoEnabled = false;
    decoder.encoderLengthEnabled = false;
    std::optional<LocatedFrame> first;
    int32_t firstOffset = 0;
    for (; firstOffset + 4 <= probeByteCount; ++firstOffset) {
        firstOffset = NextSyncByte(bytes, firstOffset, probeByteCount - 3);
        if (firstOffset + 4 > probeByteCount) break;
        first = LocateFrame(decoder, bytes + firstOffset, probeByteCount - firstOffset);
        const int32_t available = probeByteCount - firstOffset;
        if (first && (firstOffset == 0 ? FollowedByFrame(*first, bytes, available)
                                       : ConfirmedByNextFrames(decoder, *first, bytes + firstOffset, available)))
            break;
        first.reset();
    }
    if (!first) return kDecoderError;
    const FrameHeader& header = first->header;
    decoder.firstHeader = header;
    decoder.firstFrameOffset = firstOffset;
    decoder.encoderLength = EncoderLength(*first, bytes + firstOffset, probeByteCount - firstOffset);
    if (header.bitRateIndex == 0)
        decoder.freeFormatByteCount = first->byteCount - header.PaddingByteCount();

    const int32_t sampleRate = header.SampleRate();
    const int32_t samplesPerFrame = header.SamplesPerFrame();
    float bitRate = header.bitRateIndex == 0
                        ? static_cast<float>(decoder.freeFormatByteCount) * 8.0f * sampleRate / samplesPerFrame
                        : static_cast<float>(header.BitRate());
    decoder.vbr = ParseVbrHeader(header, bytes + firstOffset, probeByteCount - firstOffset);
    // A header frame of a constant-rate stream (an "Info" tag, or the frame that carries the length info
    // record) may have a bit rate of its own, and its counts include itself, which overstates a short
    // stream's rate: the first audio frame states the stream's rate. Behind a "Xing" tag the frames vary,
    // and the counts give the average.
    std::optional<float> audioBitRate;
    const bool variableRateTag = decoder.vbr && !decoder.vbr->constantBitRate;
    if ((decoder.vbr && decoder.vbr->constantBitRate) ||
        (!variableRateTag && FindLengthInfo(*first, bytes + firstOffset, probeByteCount - firstOffset))) {
        const int32_t nextOffset = firstOffset + first->byteCount;
        const auto audioFrame = nextOffset + 4 <= probeByteCount
                                    ? LocateFrame(decoder, bytes + nextOffset, probeByteCount - nextOffset)
                                    : std::nullopt;
        if (audioFrame && audioFrame->header.bitRateIndex != 0)
            audioBitRate = static_cast<float>(audioFrame->header.BitRate());
    }
    if (audioBitRate) bitRate = *audioBitRate;
    decoder.dataByteCount = dataByteCount;
    if (decoder.vbr && decoder.vbr->byteCount) decoder.dataByteCount = *decoder.vbr->byteCount;
    float durationMs = 0;
    if (decoder.vbr && decoder.vbr->frameCount && *decoder.vbr->frameCount > 0) {
        durationMs = static_cast<float>(*decoder.vbr->frameCount) * static_cast<float>(samplesPerFrame) /
                     static_cast<float>(sampleRate) * 1000.0f;
        if (!audioBitRate) bitRate = static_cast<float>(decoder.dataByteCount) * 8.0f / (durationMs / 1000.0f);
    } else if (bitRate > 0) {
        durationMs = static_cast<float>(decoder.dataByteCount) / (bitRate / 8.0f) * 1000.0f;
    }
    decoder.durationMs = durationMs;

    StreamInfo& info = decoder.info;
    info = StreamInfo();
    info.bitRate = ToInt32(bitRate);
    info.channels = header.ChannelCount();
    info.decodedChannels = info.channels;
    info.sampleRate = sampleRate;
    info.durationMs = ToInt32(durationMs);
    if (decoder.vbr) {
        const bool vbri = decoder.vbr->kind == VbrHeader::Kind::kVbri;
        info.xingHeader = vbri ? 0 : 1;
        info.vbriHeader = vbri ? 1 : 0;
        info.vbrHeader = 1;
    }

    // The library sizes a free-format frame by the next header, which it then must be allowed to read ahead
    // for; its output then lags one frame behind the input.
    const bool readAhead = header.bitRateIndex == 0;
    if (mpg123_param(decoder.library, readAhead ? MPG123_REMOVE_FLAGS : MPG123_ADD_FLAGS, MPG123_NO_READAHEAD, 0) !=
        MPG123_OK)
        return kDecoderError;

    // The output keeps the first frame's rate and channels for the whole stream.
    if (mpg123_format_none(decoder.library) != MPG123_OK ||
        mpg123_format(decoder.library, sampleRate, info.channels == 1 ? MPG123_MONO : MPG123_STEREO,
                      MPG123_ENC_FLOAT_32) != MPG123_OK)
        return kDecoderError;

    if (probing) {
        int32_t offset = firstOffset;
        for (int frameIndex = 0; frameIndex < 2 && !info.lengthInfo; ++frameIndex) {
            const auto frame = LocateFrame(decoder, bytes + offset, probeByteCount - offset);
            if (!frame) break;
            if (const auto record = FindLengthInfo(*frame, bytes + offset, probeByteCount - offset))
                decoder.recordedLength = RecordedLength(*record, *frame, bytes + offset, probeByteCount - offset);
            if (decoder.recordedLength) info.lengthInfo = 1;
            offset += frame->byteCount;
            if (offset + 4 > probeByteCount) break;
        }
    }

    if (RestartFeed(decoder) != kDecoderOk) return kDecoderError;
    decoder.initialised = true;
    return kDecoderOk;
}

StreamInfo GetStreamInfo(DecoderHandle handle) { return handle ? handle->info : StreamInfo(); }

int32_t FirstFrameOffset(DecoderHandle handle) { return handle && handle->initialised ? handle->firstFrameOffset : 0; }

std::optional<StreamLength> GetRecordedLength(DecoderHandle handle) {
    return handle && handle->initialised ? handle->recordedLength : std::nullopt;
}

std::optional<StreamLength> GetEncoderLength(DecoderHandle handle) {
    return handle && handle->initialised ? handle->encoderLength : std::nullopt;
}

int32_t EnableEncoderLength(DecoderHandle handle, int32_t enable) {
    if (!Usable(handle)) return kDecoderError;
    handle->encoderLengthEnabled = enable != 0;
    ArmTrim(*handle, handle->encoderLengthEnabled ? handle->encoderLength : std::nullopt);
    return kDecoderOk;
}

int32_t EnableLengthInfo(DecoderHandle handle, int32_t enable) {
    if (!Usable(handle)) return kDecoderError;
    handle->lengthInfoEnabled = enable != 0;
    ArmTrim(*handle, handle->lengthInfoEnabled ? handle->recordedLength : std::nullopt);
    return kDecoderOk;
}

int32_t DecodeFrame(DecoderHandle handle, const uint8_t* input, int32_t inputByteCount, int32_t* consumedByteCount,
                    float* output, int32_t outputCapacity, int32_t* producedSampleCount) {
    if (consumedByteCount) *consumedByteCount = 0;
    if (producedSampleCount) *producedSampleCount = 0;
    if (!Usable(handle) || !handle->initialised || !consumedByteCount || !producedSampleCount || !output ||
        outputCapacity < handle->info.decodedChannels || inputByteCount < 0 || (inputByteCount > 0 && !input))
        return kDecoderError;
    Decoder& decoder = *handle;
    if (decoder.atEnd) return kDecoderEndOfData;
    if (inputByteCount == 0) {
        if (!decoder.endOfInput) return kDecoderOk;
        // A frame cut off by the end of the stream is dropped.
        decoder.pendingByteCount = 0;
        decoder.atEnd = true;
        return kDecoderEndOfData;
    }

    uint8_t prefix[kMaxSideInfoEndOffset];
    int32_t prefixByteCount = 0;
    if (decoder.pendingByteCount == 0) {
        const auto frame = LocateFrame(decoder, input, inputByteCount);
        if (!frame || (!decoder.inSync && !FollowedByFrame(*frame, input, inputByteCount))) {
            decoder.inSync = false;
            *consumedByteCount = JunkByteCount(input, inputByteCount);
            return kDecoderOk;
        }
        decoder.inSync = true;
        decoder.pendingByteCount = frame->byteCount;
        decoder.pendingSwallowed = false;
        // A VBR header frame starts a stream and is no audio: the library swallows a Xing or "Info" frame
        // there by itself, but plays a VBRI frame, whose output is dropped here after every restart alike.
        const bool trackStart = decoder.atTrackStart;
        decoder.discardFrame = trackStart && IsVbriFrame(input, inputByteCount);
        decoder.atTrackStart = false;
        if (const auto lengthInfo = FindLengthInfo(*frame, input, inputByteCount)) {
            decoder.pendingSwallowed = true;  // silence by construction: it carries only the record
            if (decoder.lengthInfoEnabled) TrimByRecord(decoder, *lengthInfo, *frame, input, inputByteCount);
        } else if (decoder.encoderLengthEnabled && trackStart) {
            // As other decoders, only the tag of the stream's first frame counts, not one of a file joined on.
            if (const auto length = EncoderLength(*frame, input, inputByteCount))
                decoder.trim.SetKnown(length->skipFrameCount, length->frameCount);
        }
        if (!decoder.pendingSwallowed && decoder.reservoirTracking)
            prefixByteCount = SilenceFrameWithoutReservoir(decoder, *frame, input, inputByteCount, prefix);
    }

    const int32_t takenByteCount = std::min(decoder.pendingByteCount, inputByteCount);
    prefixByteCount = std::min(prefixByteCount, takenByteCount);
    if (!decoder.pendingSwallowed && !(Feed(decoder, prefix, prefixByteCount) &&
                                       Feed(decoder, input + prefixByteCount, takenByteCount - prefixByteCount))) {
        decoder.valid = false;
        return kDecoderError;
    }
    decoder.pendingByteCount -= takenByteCount;
    *consumedByteCount = takenByteCount;
    if (decoder.pendingByteCount > 0 || decoder.pendingSwallowed) return kDecoderOk;
    return DecodeFedFrame(decoder, output, outputCapacity, producedSampleCount);
}

bool IsAtEnd(DecoderHandle handle) { return Usable(handle) && handle->atEnd; }

int32_t SignalEndOfInput(DecoderHandle handle) {
    if (!Usable(handle)) return kDecoderError;
    handle->endOfInput = true;
    return kDecoderOk;
}

FrameStep ExamineInput(DecoderHandle handle, const uint8_t* input, int32_t inputByteCount, bool inSync,
                       bool firstFrame) {
    FrameStep step;
    if (!handle || !handle->initialised || !input || inputByteCount <= 0) return step;
    Decoder& decoder = *handle;
    const auto frame = LocateFrame(decoder, input, inputByteCount);
    if (!frame || (!inSync && !FollowedByFrame(*frame, input, inputByteCount))) {
        step.byteCount = JunkByteCount(input, inputByteCount);
        return step;
    }
    step.frame = true;
    step.byteCount = frame->byteCount;
    step.header = frame->header;
    if (FindLengthInfo(*frame, input, inputByteCount)) return step;
    // A Xing or "Info" first frame the library swallows; a VBRI one it plays, and that is dropped.
    step.synthesized = !(firstFrame && LibrarySwallowsFirstFrame(*frame, input, inputByteCount));
    if (step.synthesized && !(firstFrame && IsVbriFrame(input, inputByteCount)))
        step.sampleFrameCount = frame->header.SamplesPerFrame();
    const int32_t sideInfoOffset = SideInfoOffset(frame->header);
    if (frame->header.layer == 3 && inputByteCount >= sideInfoOffset + 2) {
        step.mainDataBegin = MainDataBegin(frame->header, input + sideInfoOffset);
        step.mainDataByteCount = frame->byteCount - frame->header.SideInfoEndOffset();
    }
    return step;
}

std::optional<TrimRange> GetTrimRange(DecoderHandle handle) {
    if (!handle || !handle->trim.Active()) return std::nullopt;
    return TrimRange{handle->trim.SkipFrameCount(), handle->trim.TotalFrameCount()};
}

int32_t RestartDecoderAt(DecoderHandle handle, bool streamStart, uint64_t discardFrameCount,
                         uint32_t deliveredFrameCount) {
    // A fatal error ended the decoding before; from a new feed the stream decodes up to it again.
    if (!handle || !handle->library || !handle->initialised) return kDecoderError;
    Decoder& decoder = *handle;
    const TrimWindow window = decoder.trim;
    decoder.valid = true;
    if (RestartFeed(decoder) != kDecoderOk) return kDecoderError;
    decoder.trim = window;
    decoder.trim.ResumeAt(deliveredFrameCount);
    decoder.discardFrameCount = discardFrameCount;
    decoder.atTrackStart = streamStart;  // a VBRI frame elsewhere, as the frame index counts it, is audio
    decoder.reservoirTracking = !streamStart;
    return kDecoderOk;
}

uint32_t SeekPointForPercent(DecoderHandle handle, float percent) {
    if (!handle || !handle->initialised) return 0;
    const Decoder& decoder = *handle;
    return SeekOffsetForPercent(decoder.vbr, percent, decoder.dataByteCount, decoder.durationMs, decoder.info.bitRate,
                                decoder.firstHeader.SamplesPerFrame(), decoder.info.sampleRate);
}

int32_t ResetDecoder(DecoderHandle handle) {
    if (!Usable(handle)) return kDecoderError;
    return RestartFeed(*handle);
}

int32_t CloseDecoder(DecoderHandle handle) {
    if (!handle) return kDecoderError;
    if (handle->library) {
        mpg123_close(handle->library);
        mpg123_delete(handle->library);
    }
    delete handle;
    return kDecoderOk;
}

}  // namespace codec
