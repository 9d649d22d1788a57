#include "codec/decoder.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "base/platform/platform.h"
#include "codec/bit_reservoir.h"
#include "codec/frame_header.h"
#include "codec/frame_walker.h"
#include "codec/header_frame_recognition.h"
#include "codec/mpg123_feed.h"
#include "codec/trim_window.h"
#include "codec/vbr_header.h"

namespace codec {

// What one feed of the library has seen; a restart starts it afresh.
struct FeedState {
    int32_t pendingByteCount = 0;   // bytes of the current frame not given yet
    bool pendingSwallowed = false;  // the current frame is a header frame and never reaches the library
    bool inSync = false;            // the last frame ended where this one starts
    bool endOfInput = false;
    bool atEnd = false;
    bool atTrackStart = true;   // no frame was located since the feed was (re)opened
    bool discardFrame = false;  // the frame being fed is a VBRI header frame, which the library plays as audio
    TrimWindow trim;
    uint64_t discardFrameCount = 0;  // warm-up after a jump, dropped before the trim window
    ReservoirRefill reservoir;
};

struct Decoder {
    std::unique_ptr<Mpg123Feed> library;
    bool valid = false;        // false after a fatal error: every later call fails
    bool initialised = false;  // InitDecoder succeeded
    DecoderError error;
    StreamInfo info;
    uint32_t dataByteCount = 0;
    float durationMs = 0;
    StreamSync sync;               // the first frame; its layer fixed once initialised
    int32_t firstFrameOffset = 0;  // bytes of the probe before the first frame
    std::optional<VbrHeader> vbr;
    std::vector<uint8_t> probe;

    std::optional<StreamLength> recordedLength;  // from the first frames' length info record
    std::optional<StreamLength> encoderLength;   // from the first frame's LAME tag
    bool lengthInfoEnabled = false;
    bool encoderLengthEnabled = false;
    FeedState feed;
};

namespace {

const char* FailureText(DecoderFailure failure) {
    switch (failure) {
        case DecoderFailure::kNone: return "no failure";
        case DecoderFailure::kBadArgument: return "bad argument";
        case DecoderFailure::kOutOfMemory: return "out of memory";
        case DecoderFailure::kNoFrame: return "no frame found in the probe";
        case DecoderFailure::kLibraryError: return "libmpg123 failed";
        case DecoderFailure::kOtherFormat: return "libmpg123 would change the output format";
    }
    return "unknown failure";
}

void WriteDebugLine(DecoderFailure failure, int32_t libraryErrorCode, const char* libraryErrorText) {
    std::string line = std::string("mp3handler decoder: ") + FailureText(failure);
    if (failure == DecoderFailure::kLibraryError)
        line += " (" + std::to_string(libraryErrorCode) + ": " + libraryErrorText + ")";
    line += "\n";
    platform::DebugOutput(line.c_str());
}

// Records why the call fails, and fails it.
int32_t Fail(Decoder& decoder, DecoderFailure failure, int32_t libraryErrorCode = 0) {
    decoder.error = DecoderError{failure};
    if (failure == DecoderFailure::kLibraryError)
        decoder.error = DecoderError{failure, libraryErrorCode, Mpg123Feed::ErrorText(libraryErrorCode)};
    WriteDebugLine(failure, decoder.error.libraryErrorCode, decoder.error.libraryErrorText);
    return kDecoderError;
}

// The handle is dead until a restart.
int32_t FailFatally(Decoder& decoder, DecoderFailure failure) {
    decoder.valid = false;
    return Fail(decoder, failure);
}

int32_t FailInLibrary(Decoder& decoder) {
    return Fail(decoder, DecoderFailure::kLibraryError, decoder.library->LastErrorCode());
}

int32_t FailFatallyInLibrary(Decoder& decoder) {
    decoder.valid = false;
    return FailInLibrary(decoder);
}

bool Usable(DecoderHandle handle) { return handle && handle->valid; }

FrameWalker WalkerOver(const Decoder& decoder, const uint8_t* bytes, int32_t byteCount) {
    return FrameWalker(bytes, byteCount, decoder.sync);
}

int32_t ToInt32(double value) {
    if (!(value > 0)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

// A fresh feed: the library forgets buffered input and decoding state, and so does the handle.
int32_t RestartFeed(Decoder& decoder) {
    if (!decoder.library->Reopen()) return FailFatallyInLibrary(decoder);
    decoder.feed = FeedState();
    return kDecoderOk;
}

// Leaves the first `discardFrameCount` sample frames out and trims the rest; returns the samples kept.
int32_t DeliverDecoded(FeedState& feed, float* output, int32_t sampleCount, int32_t channels) {
    if (feed.discardFrameCount > 0) {
        const uint64_t frameCount = static_cast<uint64_t>(sampleCount / channels);
        const uint64_t dropped = std::min(feed.discardFrameCount, frameCount);
        feed.discardFrameCount -= dropped;
        sampleCount -= static_cast<int32_t>(dropped) * channels;
        std::memmove(output, output + dropped * static_cast<uint64_t>(channels),
                     static_cast<size_t>(sampleCount) * sizeof(float));
    }
    if (feed.trim.Active()) sampleCount = feed.trim.Apply(output, sampleCount, channels);
    return sampleCount;
}

// Decodes the frame that was just fed in full.
int32_t DecodeFedFrame(Decoder& decoder, float* output, int32_t outputCapacity, int32_t* producedSampleCount) {
    const int32_t channels = decoder.info.decodedChannels;
    const Mpg123Feed::Frame frame = decoder.library->DecodeFrame(channels);
    switch (frame.outcome) {
        case Mpg123Feed::Frame::Outcome::kNoAudio: return kDecoderOk;
        case Mpg123Feed::Frame::Outcome::kWarning: return kDecoderWarning;
        case Mpg123Feed::Frame::Outcome::kOtherFormat: return FailFatally(decoder, DecoderFailure::kOtherFormat);
        case Mpg123Feed::Frame::Outcome::kFatal: return FailFatallyInLibrary(decoder);
        case Mpg123Feed::Frame::Outcome::kAudio: break;
    }
    const int32_t capacity = outputCapacity - outputCapacity % channels;
    int32_t sampleCount =
        static_cast<int32_t>(std::min<size_t>(frame.audioByteCount / sizeof(float), static_cast<size_t>(capacity)));
    sampleCount -= sampleCount % channels;
    if (frame.audio && sampleCount > 0)
        std::memcpy(output, frame.audio, static_cast<size_t>(sampleCount) * sizeof(float));
    if (decoder.feed.discardFrame) return kDecoderOk;
    *producedSampleCount = DeliverDecoded(decoder.feed, output, sampleCount, channels);
    return kDecoderOk;
}

// The window starts over with the length found while probing: known before the first frame is decoded, so
// that a jump made before any reading trims too (reading from the start meets the same values again).
void ArmTrim(Decoder& decoder, const std::optional<StreamLength>& length) {
    decoder.feed.trim.Reset();
    if (length) decoder.feed.trim.SetKnown(length->skipFrameCount, length->frameCount);
}

// A copy of the probe in a buffer of a power-of-two size, zero beyond it.
bool KeepProbe(Decoder& decoder, const uint8_t* probe, int32_t probeByteCount) {
    try {
        size_t size = 1;
        while (size < static_cast<size_t>(probeByteCount)) size <<= 1;
        decoder.probe.assign(size, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::memcpy(decoder.probe.data(), probe, static_cast<size_t>(probeByteCount));
    return true;
}

// The first frame of the probe, which fixes the stream's format; nothing when there is none.
std::optional<LocatedFrame> FindStreamStart(Decoder& decoder, const uint8_t* bytes, int32_t probeByteCount) {
    int32_t firstOffset = 0;
    const auto first = WalkerOver(decoder, bytes, probeByteCount).FindFirstFrame(firstOffset);
    if (!first) return std::nullopt;
    const FrameHeader& header = first->header;
    decoder.sync.firstHeader = header;
    decoder.firstFrameOffset = firstOffset;
    decoder.encoderLength = EncoderLength(*first, bytes + firstOffset, probeByteCount - firstOffset);
    if (header.bitRateIndex == 0) decoder.sync.freeFormatByteCount = first->byteCount - header.PaddingByteCount();
    return first;
}

// The frame after the first one, when the probe holds its header.
std::optional<LocatedFrame> SecondFrame(const Decoder& decoder, const LocatedFrame& first, const uint8_t* bytes,
                                        int32_t probeByteCount) {
    const int32_t nextOffset = decoder.firstFrameOffset + first.byteCount;
    if (nextOffset + static_cast<int32_t>(kFrameHeaderByteCount) > probeByteCount) return std::nullopt;
    return WalkerOver(decoder, bytes, probeByteCount).FrameAt(nextOffset, SyncState::kInSync);
}

// A header frame of a constant-rate stream (an "Info" tag, or the frame that carries the length info
// record) may have a bit rate of its own, and its counts include itself, which overstates a short
// stream's rate: the first audio frame states the stream's rate. Behind a "Xing" tag the frames vary,
// and the counts give the average; a VBR header without a frame count gives none, and the stream is
// measured as one without it, by its first audio frame.
std::optional<float> AudioBitRate(const Decoder& decoder, const LocatedFrame& first, const uint8_t* bytes,
                                  int32_t probeByteCount) {
    const int32_t firstOffset = decoder.firstFrameOffset;
    const bool variableRateTag = decoder.vbr && !decoder.vbr->constantBitRate;
    const bool constantRateHeaderFrame =
        (decoder.vbr && decoder.vbr->constantBitRate) ||
        (!variableRateTag && FindLengthInfo(first, bytes + firstOffset, probeByteCount - firstOffset));
    const bool uncountedHeaderFrame = decoder.vbr && !decoder.vbr->frameCount;
    if (!constantRateHeaderFrame && !uncountedHeaderFrame) return std::nullopt;
    const auto audioFrame = SecondFrame(decoder, first, bytes, probeByteCount);
    if (audioFrame && audioFrame->header.bitRateIndex != 0) return static_cast<float>(audioFrame->header.BitRate());
    return std::nullopt;
}

// Frames of a free-format stream may be shorter than any bit rate of the table makes them.
bool FreeFormatStream(const Decoder& decoder, const LocatedFrame& first, const uint8_t* bytes, int32_t probeByteCount) {
    if (first.header.bitRateIndex == 0) return true;
    const auto second = SecondFrame(decoder, first, bytes, probeByteCount);
    return second && second->header.bitRateIndex == 0;
}

// A data length that saturated the 32 bits tells too little to bound a count by.
std::optional<uint64_t> BoundingByteCount(uint32_t dataByteCount) {
    if (dataByteCount == std::numeric_limits<uint32_t>::max()) return std::nullopt;
    return dataByteCount;
}

// Bit rate, data length and duration as the first frame and its VBR header give them, into the stream info.
void DescribeStream(Decoder& decoder, const LocatedFrame& first, const uint8_t* bytes, int32_t probeByteCount,
                    uint32_t dataByteCount) {
    const FrameHeader& header = first.header;
    const int32_t firstOffset = decoder.firstFrameOffset;
    const int32_t sampleRate = header.SampleRate();
    const int32_t samplesPerFrame = header.SamplesPerFrame();
    float bitRate = header.bitRateIndex == 0
                        ? static_cast<float>(decoder.sync.freeFormatByteCount) * 8.0f * sampleRate / samplesPerFrame
                        : static_cast<float>(header.BitRate());
    decoder.vbr = ParseVbrHeader(header, bytes + firstOffset, probeByteCount - firstOffset);
    // A LAME tag's length stands on the Xing frame count: a count the stream cannot have gives no length.
    if (decoder.vbr &&
        DropImpossibleCounts(*decoder.vbr, header, FreeFormatStream(decoder, first, bytes, probeByteCount),
                             BoundingByteCount(dataByteCount)) &&
        decoder.vbr->kind == VbrHeader::Kind::kXing)
        decoder.encoderLength.reset();
    const std::optional<float> audioBitRate = AudioBitRate(decoder, first, bytes, probeByteCount);
    if (audioBitRate) bitRate = *audioBitRate;
    decoder.dataByteCount = dataByteCount;
    if (decoder.vbr && decoder.vbr->byteCount) decoder.dataByteCount = *decoder.vbr->byteCount;
    float durationMs = 0;
    if (decoder.vbr && decoder.vbr->frameCount) {
        durationMs = static_cast<float>(*decoder.vbr->frameCount) * static_cast<float>(samplesPerFrame) /
                     static_cast<float>(sampleRate) * 1000.0f;
        if (!audioBitRate) bitRate = static_cast<float>(decoder.dataByteCount) * 8.0f / (durationMs / 1000.0f);
    } else if (decoder.vbr && bitRate > 0) {
        // Without a count the stream is measured as it would be without its header frame, which is no audio.
        const uint32_t audioByteCount = dataByteCount - std::min(dataByteCount, static_cast<uint32_t>(first.byteCount));
        durationMs = static_cast<float>(audioByteCount) / (bitRate / 8.0f) * 1000.0f;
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
}

// A stream that holds nothing but a header frame, which yields no audio, has none; a stream longer than the
// probe may hold frames further on.
bool OnlyAHeaderFrame(const Decoder& decoder, const LocatedFrame& first, const uint8_t* bytes, int32_t probeByteCount,
                      uint32_t dataByteCount) {
    if (dataByteCount > static_cast<uint32_t>(probeByteCount)) return false;
    const int32_t end = static_cast<int32_t>(dataByteCount);
    const int32_t firstOffset = decoder.firstFrameOffset;
    const uint8_t* frame = bytes + firstOffset;
    const int32_t available = std::max(end - firstOffset, 0);
    const bool headerFrame = FindLengthInfo(first, frame, available) ||
                             LibrarySwallowsFirstFrame(first, frame, available) || IsVbriFrame(frame, available);
    if (!headerFrame) return false;
    int32_t offset = firstOffset + first.byteCount;
    const auto next = WalkerOver(decoder, bytes, end).FindFirstFrame(offset);
    return !next || offset + next->byteCount > end;  // a frame cut off by the end yields nothing either
}

// The library sizes a free-format frame by the next header, which it then must be allowed to read ahead
// for; its output then lags one frame behind the input. The output keeps the first frame's rate and
// channels for the whole stream.
bool ConfigureLibrary(Decoder& decoder, const FrameHeader& header) {
    return decoder.library->AllowReadAhead(header.bitRateIndex == 0) &&
           decoder.library->FixOutputFormat(decoder.info.sampleRate, decoder.info.channels);
}

// The length info record in one of the first two frames.
void FindRecordedLength(Decoder& decoder, const uint8_t* bytes, int32_t probeByteCount) {
    const FrameWalker walker = WalkerOver(decoder, bytes, probeByteCount);
    int32_t offset = decoder.firstFrameOffset;
    for (int frameIndex = 0; frameIndex < 2 && !decoder.info.lengthInfo; ++frameIndex) {
        const auto frame = walker.FrameAt(offset, SyncState::kInSync);
        if (!frame) break;
        if (const auto record = FindLengthInfo(*frame, bytes + offset, probeByteCount - offset))
            decoder.recordedLength = RecordedLength(*record, *frame, bytes + offset, probeByteCount - offset);
        if (decoder.recordedLength) decoder.info.lengthInfo = 1;
        offset += frame->byteCount;
        if (offset + static_cast<int32_t>(kFrameHeaderByteCount) > probeByteCount) break;
    }
}

// A frame's start that goes to the library changed: a header frame it must not see, or one to be silenced.
struct FrameStart {
    uint8_t prefix[kMaxSideInfoEndOffset];
    int32_t prefixByteCount = 0;
};

// A new frame starts at `input`: what it is decides how it goes to the library. False when it is junk.
bool BeginFrame(Decoder& decoder, const uint8_t* input, int32_t inputByteCount, FrameStart& start) {
    FeedState& feed = decoder.feed;
    const auto frame =
        WalkerOver(decoder, input, inputByteCount).FrameAt(0, feed.inSync ? SyncState::kInSync : SyncState::kLost);
    if (!frame) {
        feed.inSync = false;
        return false;
    }
    feed.inSync = true;
    feed.pendingByteCount = frame->byteCount;
    feed.pendingSwallowed = false;
    // A VBR header frame starts a stream and is no audio: the library swallows a Xing or "Info" frame
    // there by itself, but plays a VBRI frame, whose output is dropped here after every restart alike.
    const bool trackStart = feed.atTrackStart;
    feed.discardFrame = trackStart && IsVbriFrame(input, inputByteCount);
    feed.atTrackStart = false;
    if (const auto lengthInfo = FindLengthInfo(*frame, input, inputByteCount)) {
        feed.pendingSwallowed = true;  // silence by construction: it carries only the record
        if (decoder.lengthInfoEnabled) {
            // A record of unknown length ends the trimming.
            if (const auto length = RecordedLength(*lengthInfo, *frame, input, inputByteCount))
                feed.trim.SetKnown(length->skipFrameCount, length->frameCount);
            else feed.trim.Set(lengthInfo->delayFrameCount, lengthInfo->lengthFrameCount);
        }
    } else if (decoder.encoderLengthEnabled && trackStart) {
        // As other decoders, only the tag of the stream's first frame counts, not one of a file joined on.
        if (const auto length = EncoderLength(*frame, input, inputByteCount))
            feed.trim.SetKnown(length->skipFrameCount, length->frameCount);
    }
    if (!feed.pendingSwallowed && feed.reservoir.tracking)
        start.prefixByteCount =
            feed.reservoir.SilenceFrameWithoutReservoir(*frame, input, inputByteCount, start.prefix);
    return true;
}

}  // namespace

int32_t OpenDecoder(DecoderHandle* handle) {
    if (!handle) return kDecoderError;
    *handle = nullptr;
    auto decoder = std::unique_ptr<Decoder>(new (std::nothrow) Decoder);
    int32_t errorCode = 0;
    if (decoder) decoder->library = Mpg123Feed::Open(errorCode);
    if (!decoder || !decoder->library) {
        WriteDebugLine(decoder ? DecoderFailure::kLibraryError : DecoderFailure::kOutOfMemory, errorCode,
                       errorCode ? Mpg123Feed::ErrorText(errorCode) : "libmpg123 not initialised");
        return kDecoderError;
    }
    decoder->valid = true;
    *handle = decoder.release();
    return kDecoderOk;
}

DecoderError GetDecoderError(DecoderHandle handle) { return handle ? handle->error : DecoderError(); }

int32_t InitDecoder(DecoderHandle handle, const uint8_t* probe, int32_t probeByteCount, uint32_t dataByteCount,
                    bool probing) {
    if (!Usable(handle)) return kDecoderError;
    Decoder& decoder = *handle;
    if (!probe || probeByteCount <= 0 || probeByteCount > kMaxProbeByteCount)
        return Fail(decoder, DecoderFailure::kBadArgument);
    decoder.initialised = false;
    decoder.sync = StreamSync();
    if (!KeepProbe(decoder, probe, probeByteCount)) return Fail(decoder, DecoderFailure::kOutOfMemory);
    const uint8_t* bytes = decoder.probe.data();
    decoder.recordedLength.reset();
    decoder.lengthInfoEnabled = false;
    decoder.encoderLengthEnabled = false;
    const auto first = FindStreamStart(decoder, bytes, probeByteCount);
    if (!first) return Fail(decoder, DecoderFailure::kNoFrame);
    DescribeStream(decoder, *first, bytes, probeByteCount, dataByteCount);
    if (OnlyAHeaderFrame(decoder, *first, bytes, probeByteCount, dataByteCount))
        return Fail(decoder, DecoderFailure::kNoFrame);
    if (!ConfigureLibrary(decoder, first->header)) return FailInLibrary(decoder);
    if (probing) FindRecordedLength(decoder, bytes, probeByteCount);
    if (RestartFeed(decoder) != kDecoderOk) return kDecoderError;
    decoder.sync.layer = first->header.layer;
    decoder.initialised = true;
    return kDecoderOk;
}

StreamInfo GetStreamInfo(DecoderHandle handle) { return handle ? handle->info : StreamInfo(); }

int32_t FirstFrameOffset(DecoderHandle handle) { return handle && handle->initialised ? handle->firstFrameOffset : 0; }

std::optional<int64_t> GetCountedFrameCount(DecoderHandle handle) {
    if (!handle || !handle->initialised || !handle->vbr || handle->vbr->kind != VbrHeader::Kind::kXing ||
        !handle->vbr->frameCount)
        return std::nullopt;
    return int64_t{*handle->vbr->frameCount} * handle->sync.firstHeader.SamplesPerFrame();
}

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
    if (!Usable(handle)) return kDecoderError;
    Decoder& decoder = *handle;
    if (!decoder.initialised || !consumedByteCount || !producedSampleCount || !output ||
        outputCapacity < decoder.info.decodedChannels || inputByteCount < 0 || (inputByteCount > 0 && !input))
        return Fail(decoder, DecoderFailure::kBadArgument);
    FeedState& feed = decoder.feed;
    if (feed.atEnd) return kDecoderEndOfData;
    if (inputByteCount == 0) {
        if (!feed.endOfInput) return kDecoderOk;
        // A frame cut off by the end of the stream is dropped.
        feed.pendingByteCount = 0;
        feed.atEnd = true;
        return kDecoderEndOfData;
    }

    FrameStart start;
    if (feed.pendingByteCount == 0 && !BeginFrame(decoder, input, inputByteCount, start)) {
        *consumedByteCount = WalkerOver(decoder, input, inputByteCount).JunkByteCountAt(0);
        return kDecoderOk;
    }
    const int32_t takenByteCount = std::min(feed.pendingByteCount, inputByteCount);
    const int32_t prefixByteCount = std::min(start.prefixByteCount, takenByteCount);
    if (!feed.pendingSwallowed && !(decoder.library->Feed(start.prefix, prefixByteCount) &&
                                    decoder.library->Feed(input + prefixByteCount, takenByteCount - prefixByteCount)))
        return FailFatallyInLibrary(decoder);
    feed.pendingByteCount -= takenByteCount;
    *consumedByteCount = takenByteCount;
    if (feed.pendingByteCount > 0 || feed.pendingSwallowed) return kDecoderOk;
    return DecodeFedFrame(decoder, output, outputCapacity, producedSampleCount);
}

bool IsAtEnd(DecoderHandle handle) { return Usable(handle) && handle->feed.atEnd; }

int32_t SignalEndOfInput(DecoderHandle handle) {
    if (!Usable(handle)) return kDecoderError;
    handle->feed.endOfInput = true;
    return kDecoderOk;
}

FrameStep ExamineInput(DecoderHandle handle, const uint8_t* input, int32_t inputByteCount, bool inSync,
                       bool firstFrame) {
    FrameStep step;
    if (!handle || !handle->initialised || !input || inputByteCount <= 0) return step;
    const FrameWalker walker = WalkerOver(*handle, input, inputByteCount);
    const auto frame = walker.FrameAt(0, inSync ? SyncState::kInSync : SyncState::kLost);
    if (!frame) {
        step.byteCount = walker.JunkByteCountAt(0);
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
    if (frame->header.layer == 3 && inputByteCount >= sideInfoOffset + kMainDataBeginByteCount) {
        step.mainDataBegin = MainDataBegin(frame->header, input + sideInfoOffset);
        step.mainDataByteCount = frame->byteCount - frame->header.SideInfoEndOffset();
    }
    return step;
}

std::optional<TrimRange> GetTrimRange(DecoderHandle handle) {
    if (!handle || !handle->feed.trim.Active()) return std::nullopt;
    return TrimRange{handle->feed.trim.SkipFrameCount(), handle->feed.trim.TotalFrameCount()};
}

int32_t RestartDecoderAt(DecoderHandle handle, bool streamStart, uint64_t discardFrameCount,
                         uint32_t deliveredFrameCount) {
    // A fatal error ended the decoding before; from a new feed the stream decodes up to it again.
    if (!handle) return kDecoderError;
    Decoder& decoder = *handle;
    if (!decoder.initialised) return Fail(decoder, DecoderFailure::kBadArgument);
    const TrimWindow window = decoder.feed.trim;
    decoder.valid = true;
    if (RestartFeed(decoder) != kDecoderOk) return kDecoderError;
    FeedState& feed = decoder.feed;
    feed.trim = window;
    feed.trim.ResumeAt(deliveredFrameCount);
    feed.discardFrameCount = discardFrameCount;
    feed.atTrackStart = streamStart;  // a VBRI frame elsewhere, as the frame index counts it, is audio
    feed.reservoir.tracking = !streamStart;
    return kDecoderOk;
}

uint32_t SeekPointForPercent(DecoderHandle handle, float percent) {
    if (!handle || !handle->initialised) return 0;
    const Decoder& decoder = *handle;
    return SeekOffsetForPercent(decoder.vbr, percent, decoder.dataByteCount, decoder.durationMs, decoder.info.bitRate,
                                decoder.sync.firstHeader.SamplesPerFrame(), decoder.info.sampleRate);
}

int32_t ResetDecoder(DecoderHandle handle) {
    if (!Usable(handle)) return kDecoderError;
    return RestartFeed(*handle);
}

int32_t CloseDecoder(DecoderHandle handle) {
    if (!handle) return kDecoderError;
    delete handle;
    return kDecoderOk;
}

}  // namespace codec
