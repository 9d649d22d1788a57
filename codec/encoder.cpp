#include "codec/encoder.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "base/platform/platform.h"
#include "codec/decoder_delay.h"
#include "codec/encoded_sample_rate.h"
#include "codec/encoder_lame_tag.h"
#include "codec/lame_initialisation.h"

namespace codec {
namespace {

constexpr int32_t kNormalQuality = 5;  // the library's default speed and quality trade
constexpr int32_t kHighQuality = 2;    // its recommended slower, better setting
// The library's rule for a safe output buffer: 1.25 x sample frames + 7200 bytes.
constexpr double kOutputBytesPerSampleFrame = 1.25;
constexpr size_t kOutputSlackByteCount = 7200;
// Its flush can produce more than the slack alone; this holds the largest seen with room to spare.
constexpr size_t kFlushOutputByteCount = 16384;
constexpr int32_t kFramesPerLibraryCall = 65536;  // keeps every call's buffer arithmetic far inside int
// The library asserts (aborts the process) on a NaN and overflows its energy sums on huge values, so input
// is cleaned first: NaN becomes silence, and samples are limited far beyond any real signal's peaks.
constexpr float kSampleLimit = 8.0f;

void CleanSamples(float* samples, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const float sample = samples[i];
        samples[i] = sample == sample ? std::clamp(sample, -kSampleLimit, kSampleLimit) : 0.0f;
    }
}

void Silent(const char*, va_list) {}  // the module keeps no log

const char* FailureText(EncoderFailure failure) {
    switch (failure) {
        case EncoderFailure::kNone: return "no failure";
        case EncoderFailure::kOutOfMemory: return "out of memory";
        case EncoderFailure::kLibraryError: return "libmp3lame failed";
        case EncoderFailure::kCountOutOfRange: return "a count does not fit the header frame";
    }
    return "unknown failure";
}

int32_t NearestBitRateStep(MpegVersion version, int32_t bitRate) {
    int32_t best = 0;
    for (int32_t index = 1; index < kBitRateIndexCount - 1; ++index) {
        const int32_t step = BitRateFor(version, 3, index);
        if (best == 0 || std::abs(step - bitRate) < std::abs(best - bitRate)) best = step;
    }
    return best;
}

// Bytes of the whole frames at the front of `bytes` that fit into `capacity`. The library's output
// runs ahead of its frame boundaries, so a frame whose end has not been produced waits until it has, or
// until the stream is `complete`. Bytes that do not parse as frames (which the library never produces),
// and a frame larger than the capacity, go out as they are.
size_t WholeFrameByteCount(const uint8_t* bytes, size_t available, size_t capacity, bool complete) {
    size_t taken = 0;
    while (taken < available) {
        const std::optional<FrameHeader> header = ParseFrameHeader(bytes + taken, available - taken);
        const size_t frameByteCount = header ? static_cast<size_t>(header->FrameByteCount()) : 0;
        const bool frameComplete = frameByteCount > 0 && taken + frameByteCount <= available;
        if (frameComplete && taken + frameByteCount <= capacity) {
            taken += frameByteCount;
            continue;
        }
        if (taken > 0) return taken;
        const bool unparsable = frameByteCount == 0 && available >= kFrameHeaderByteCount;
        const bool oversized = frameByteCount > capacity;
        return complete || unparsable || oversized ? std::min(available, capacity) : 0;
    }
    return taken;
}

}  // namespace

struct Encoder {
    lame_global_flags* lame = nullptr;
    EncoderFormat format;
    bool lengthInfoEnabled = false;
    bool started = false;  // an encode call has run
    bool ended = false;    // the stream was flushed
    bool failed = false;   // the library reported an error; it must not be called again
    int64_t inputFrameCount = 0;
    uint64_t libraryByteCount = 0;  // bytes the library produced, without the header frame
    int64_t joinedFrameCount = -1;  // audio frames of a stream other instances encoded
    HeaderFrameLayout headerFrame;
    LameTag lameTag;           // what depends only on the settings
    uint32_t seekQuality = 0;  // the Xing tag's quality field
    std::vector<uint8_t> libraryOutput;
    std::vector<uint8_t> pending;  // produced, not yet handed out, from pendingStart on
    size_t pendingStart = 0;
    EncoderError error;

    ~Encoder() {
        if (lame) lame_close(lame);
    }

    size_t PendingByteCount() const { return pending.size() - pendingStart; }

    // Records why the call fails, and fails it.
    int32_t Fail(EncoderFailure failure, int32_t libraryResult = 0) {
        error = EncoderError{failure, failure == EncoderFailure::kLibraryError ? libraryResult : 0};
        std::string line = std::string("mp3handler encoder: ") + FailureText(failure);
        if (failure == EncoderFailure::kLibraryError) line += " (" + std::to_string(libraryResult) + ")";
        line += "\n";
        platform::DebugOutput(line.c_str());
        return kEncoderFailed;
    }

    uint32_t NeededSampleCount() const {
        const int64_t frameSamples = format.frameSampleCount;
        int64_t neededFrames = 0;
        if (format.inputSampleRate == format.outputSampleRate) {
            neededFrames = frameSamples - inputFrameCount % frameSamples;
        } else {
            // The input that carries the resampler past the next output frame boundary.
            const __int128 in = format.inputSampleRate;
            const __int128 out = format.outputSampleRate;
            const __int128 outputPosition = __int128{inputFrameCount} * out / in;
            const __int128 boundary = (outputPosition / frameSamples + 1) * frameSamples;
            const __int128 inputAtBoundary = (boundary * in + out - 1) / out;
            neededFrames = static_cast<int64_t>(inputAtBoundary - inputFrameCount);
        }
        return static_cast<uint32_t>(neededFrames * format.channelCount);
    }

    bool ReserveLibraryOutput(size_t byteCount) {
        if (libraryOutput.size() >= byteCount) return true;
        try {
            libraryOutput.resize(byteCount);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    bool AppendPending(const uint8_t* bytes, size_t byteCount) {
        // A frame's tail usually waits, so the buffer is rarely empty: drop what was handed out once it is
        // half the buffer, which keeps the backlog at a few frames over any length of stream.
        if (pendingStart > 0 && pendingStart * 2 >= pending.size()) {
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(pendingStart));
            pendingStart = 0;
        }
        try {
            pending.insert(pending.end(), bytes, bytes + byteCount);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    int32_t Take(int result) {
        if (result < 0) {
            failed = true;
            return Fail(EncoderFailure::kLibraryError, result);
        }
        libraryByteCount += static_cast<uint64_t>(result);
        if (!AppendPending(libraryOutput.data(), static_cast<size_t>(result))) {
            failed = true;  // the stream would miss bytes
            return Fail(EncoderFailure::kOutOfMemory);
        }
        return kEncoderOk;
    }

    int32_t Feed(float* samples, int64_t frameCount) {
        while (frameCount > 0) {
            const int32_t callFrames = static_cast<int32_t>(std::min<int64_t>(frameCount, kFramesPerLibraryCall));
            // The rule counts input frames; upsampled, each makes several output frames' worth of bytes.
            const double expansion =
                std::max(1.0, static_cast<double>(format.outputSampleRate) / format.inputSampleRate);
            const size_t capacity =
                static_cast<size_t>(std::ceil(kOutputBytesPerSampleFrame * callFrames * expansion)) +
                kOutputSlackByteCount;
            if (!ReserveLibraryOutput(capacity)) return Fail(EncoderFailure::kOutOfMemory);
            const int outputSize = static_cast<int>(libraryOutput.size());
            CleanSamples(samples, static_cast<size_t>(callFrames) * static_cast<size_t>(format.channelCount));
            const int result = format.channelCount == 2
                                   ? lame_encode_buffer_interleaved_ieee_float(lame, samples, callFrames,
                                                                               libraryOutput.data(), outputSize)
                                   : lame_encode_buffer_ieee_float(lame, samples, samples, callFrames,
                                                                   libraryOutput.data(), outputSize);
            if (const int32_t status = Take(result); status != kEncoderOk) return status;
            inputFrameCount += callFrames;
            samples += static_cast<size_t>(callFrames) * static_cast<size_t>(format.channelCount);
            frameCount -= callFrames;
        }
        return kEncoderOk;
    }

    int32_t Flush() {
        if (!ReserveLibraryOutput(kFlushOutputByteCount)) return Fail(EncoderFailure::kOutOfMemory);
        ended = true;
        return Take(lame_encode_flush(lame, libraryOutput.data(), static_cast<int>(libraryOutput.size())));
    }
};

namespace {

// What the library is asked for; for the modes by quality or average some of it is its own choice.
struct LibrarySettings {
    int32_t outputSampleRate = 0;  // 0: the library picks
    int32_t streamBitRate = 0;     // fixed: the bit rate of every frame; average: the target
    int32_t quality = 0;
    MPEG_mode lameMode = NOT_SET;
};

bool FixedBitRateSettings(int32_t inputSampleRate, int32_t bitRate, int32_t channelCount, int32_t highQuality,
                          LibrarySettings& settings) {
    const int32_t minimumBitRate = channelCount == 1 ? kEncoderMinimumMonoBitRate : kEncoderMinimumStereoBitRate;
    if (bitRate < minimumBitRate || bitRate > kEncoderMaximumBitRate) return false;
    settings.outputSampleRate = EncodedSampleRate(inputSampleRate, bitRate, channelCount, highQuality == 1);
    const std::optional<SampleRateCode> rateCode = SampleRateCodeFor(settings.outputSampleRate);
    if (!rateCode) return false;
    settings.streamBitRate = NearestBitRateStep(rateCode->version, bitRate);
    return true;
}

// The library's variable-rate coder keeps only two of its quality steps: below 5 it takes 0.
int32_t VariableModeQuality(int32_t quality) { return quality < kNormalQuality ? 0 : quality; }

// What an opening asks for.
struct EncoderRequest {
    int32_t inputSampleRate = 0;
    int32_t bitRate = 0;
    int32_t channelCount = 0;
    int32_t highQuality = 0;
    int32_t mode = kEncoderFixedBitRate;
    float vbrQuality = kEncoderDefaultVbrQuality;
};

// The library's settings for a request; nothing when the encoder cannot honour it.
std::optional<LibrarySettings> AskedSettings(const EncoderRequest& request) {
    if (request.highQuality != 0 && request.highQuality != 1) return std::nullopt;
    if (request.channelCount != 1 && request.channelCount != 2) return std::nullopt;
    if (request.inputSampleRate < kEncoderMinimumInputSampleRate ||
        request.inputSampleRate > kEncoderMaximumInputSampleRate)
        return std::nullopt;
    LibrarySettings asked;
    asked.quality = request.highQuality == 1 ? kHighQuality : kNormalQuality;
    asked.lameMode = request.channelCount == 1 ? MONO : JOINT_STEREO;
    switch (request.mode) {
        case kEncoderFixedBitRate:
            if (!FixedBitRateSettings(request.inputSampleRate, request.bitRate, request.channelCount,
                                      request.highQuality, asked))
                return std::nullopt;
            break;
        case kEncoderVariableBitRate:
            if (!(request.vbrQuality >= kEncoderBestVbrQuality && request.vbrQuality <= kEncoderSmallestVbrQuality))
                return std::nullopt;
            break;
        case kEncoderAverageBitRate:
            if (request.bitRate < kEncoderMinimumAverageBitRate || request.bitRate > kEncoderMaximumBitRate)
                return std::nullopt;
            asked.streamBitRate = request.bitRate / 1000 * 1000;  // the library takes whole kbit/s
            break;
        default: return std::nullopt;
    }
    if (request.mode != kEncoderFixedBitRate && SampleRateCodeFor(request.inputSampleRate))
        asked.outputSampleRate = request.inputSampleRate;
    return asked;
}

vbr_mode LibraryVbrMode(int32_t mode) {
    return mode == kEncoderVariableBitRate ? vbr_default : mode == kEncoderAverageBitRate ? vbr_abr : vbr_off;
}

void ConfigureLibrary(lame_global_flags* lame, const EncoderRequest& request, const LibrarySettings& asked) {
    lame_set_errorf(lame, Silent);
    lame_set_debugf(lame, Silent);
    lame_set_msgf(lame, Silent);
    lame_set_num_channels(lame, request.channelCount);
    lame_set_in_samplerate(lame, request.inputSampleRate);
    lame_set_out_samplerate(lame, asked.outputSampleRate);
    lame_set_VBR(lame, LibraryVbrMode(request.mode));
    if (request.mode == kEncoderFixedBitRate) lame_set_brate(lame, asked.streamBitRate / 1000);
    if (request.mode == kEncoderVariableBitRate) lame_set_VBR_quality(lame, request.vbrQuality);
    if (request.mode == kEncoderAverageBitRate) lame_set_VBR_mean_bitrate_kbps(lame, asked.streamBitRate / 1000);
    lame_set_mode(lame, asked.lameMode);
    lame_set_quality(lame, asked.quality);
    lame_set_bWriteVbrTag(lame, 0);  // the header frame is ours
    lame_set_write_id3tag_automatic(lame, 0);
}

// An instance with its parameters initialised; null when the library has no memory or refuses them.
lame_global_flags* InitialisedLibrary(const EncoderRequest& request, const LibrarySettings& asked) {
    lame_global_flags* lame = lame_init();
    if (!lame) return nullptr;
    ConfigureLibrary(lame, request, asked);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return nullptr;
    }
    return lame;
}

int32_t ExpectedQuality(const EncoderRequest& request, const LibrarySettings& asked) {
    return request.mode == kEncoderVariableBitRate ? VariableModeQuality(asked.quality) : asked.quality;
}

// The library quietly substitutes what it cannot do; encoding something else than asked is a refusal.
bool LibraryDoesAsAsked(lame_global_flags* lame, const EncoderRequest& request, const LibrarySettings& asked) {
    const int32_t outputSampleRate = lame_get_out_samplerate(lame);
    if ((asked.outputSampleRate != 0 && outputSampleRate != asked.outputSampleRate) ||
        !SampleRateCodeFor(outputSampleRate) || lame_get_mode(lame) != asked.lameMode ||
        lame_get_quality(lame) != ExpectedQuality(request, asked) ||
        lame_get_VBR(lame) != LibraryVbrMode(request.mode) || lame_get_num_channels(lame) != request.channelCount ||
        lame_get_in_samplerate(lame) != request.inputSampleRate)
        return false;
    if (request.mode == kEncoderFixedBitRate && lame_get_brate(lame) * 1000 != asked.streamBitRate) return false;
    if (request.mode == kEncoderAverageBitRate && lame_get_VBR_mean_bitrate_kbps(lame) * 1000 != asked.streamBitRate)
        return false;
    return true;
}

// The format the encoder reports and the header frame it writes; false when either cannot be.
bool PlanStream(Encoder& encoder, const EncoderRequest& request, const LibrarySettings& asked) {
    lame_global_flags* lame = encoder.lame;
    const int32_t outputSampleRate = lame_get_out_samplerate(lame);
    EncoderFormat& format = encoder.format;
    format.inputSampleRate = request.inputSampleRate;
    format.outputSampleRate = outputSampleRate;
    format.mode = request.mode;
    format.bitRate = asked.streamBitRate;
    format.channelCount = request.channelCount;
    format.quality = ExpectedQuality(request, asked);
    format.frameSampleCount = lame_get_framesize(lame);
    if (format.frameSampleCount <= 0) return false;
    const bool variable = request.mode != kEncoderFixedBitRate;
    const std::optional<HeaderFrameLayout> layout =
        PlanHeaderFrame(outputSampleRate, request.channelCount == 1 ? ChannelMode::kMono : ChannelMode::kJointStereo,
                        variable ? VariableHeaderFrameBitRate(outputSampleRate) : asked.streamBitRate, variable);
    if (!layout) return false;
    encoder.headerFrame = *layout;
    format.headerFrameByteCount = layout->frameByteCount;
    encoder.lameTag = EncoderSettingsLameTag(lame);
    encoder.seekQuality = EncoderSeekQuality(lame);
    return true;
}

}  // namespace

int32_t OpenEncoder(EncoderHandle* handle, int32_t inputSampleRate, int32_t bitRate, int32_t channelCount,
                    int32_t highQuality, int32_t mode, float vbrQuality) {
    if (!handle) return kEncoderRefused;
    *handle = nullptr;
    const EncoderRequest request{inputSampleRate, bitRate, channelCount, highQuality, mode, vbrQuality};
    const std::optional<LibrarySettings> asked = AskedSettings(request);
    if (!asked) return kEncoderRefused;

    std::unique_ptr<Encoder> encoder(new (std::nothrow) Encoder);
    if (!encoder) return kEncoderFailed;
    InitialiseLameOnce();
    // By quality, the library raises the quality it encodes with below 44.1 kHz only when it picks the output
    // rate itself; told the rate, it does not. So it picks, and its pick is kept when it is the input rate (as
    // lame -V Q gives); when it would convert, it is told to keep the rate (as lame -V Q --resample gives).
    if (request.mode == kEncoderVariableBitRate && asked->outputSampleRate != 0) {
        LibrarySettings ownPick = *asked;
        ownPick.outputSampleRate = 0;
        encoder->lame = InitialisedLibrary(request, ownPick);
        if (encoder->lame && lame_get_out_samplerate(encoder->lame) != asked->outputSampleRate) {
            lame_close(encoder->lame);
            encoder->lame = nullptr;
        }
    }
    if (!encoder->lame) encoder->lame = InitialisedLibrary(request, *asked);
    if (!encoder->lame) return kEncoderRefused;
    if (!LibraryDoesAsAsked(encoder->lame, request, *asked) || !PlanStream(*encoder, request, *asked))
        return kEncoderRefused;
    *handle = encoder.release();
    return kEncoderOk;
}

EncoderFormat GetEncoderFormat(EncoderHandle handle) { return handle ? handle->format : EncoderFormat{}; }

EncoderError GetEncoderError(EncoderHandle handle) { return handle ? handle->error : EncoderError{}; }

int32_t GetEncoderBlockSize(EncoderHandle handle, uint32_t* neededSampleCount) {
    if (!handle || !neededSampleCount) return kEncoderRefused;
    *neededSampleCount = handle->NeededSampleCount();
    return kEncoderOk;
}

int32_t EnableEncoderLengthInfo(EncoderHandle handle, int32_t enable) {
    if (!handle || handle->started) return kEncoderRefused;
    if ((enable != 0) == handle->lengthInfoEnabled) return kEncoderOk;
    handle->pending.clear();
    handle->pendingStart = 0;
    handle->lengthInfoEnabled = false;
    if (enable == 0) return kEncoderOk;
    try {
        handle->pending = BuildHeaderFrame(handle->headerFrame);
    } catch (const std::bad_alloc&) {
        return handle->Fail(EncoderFailure::kOutOfMemory);
    }
    handle->lengthInfoEnabled = true;
    return kEncoderOk;
}

int32_t Encode(EncoderHandle handle, float* samples, uint32_t* sampleCount, uint32_t* neededSampleCount,
               uint32_t outputCapacity, uint8_t* output, uint32_t* outputByteCount) {
    if (!handle || !sampleCount || !neededSampleCount || !outputByteCount) return kEncoderRefused;
    *outputByteCount = 0;
    if (handle->failed) return kEncoderFailed;
    const uint32_t offered = *sampleCount;
    const uint32_t channelCount = static_cast<uint32_t>(handle->format.channelCount);
    if ((offered > 0 && !samples) || offered % channelCount != 0 || (outputCapacity > 0 && !output))
        return kEncoderRefused;
    if (offered > 0 && handle->ended) return kEncoderRefused;  // the stream is complete
    handle->started = true;

    if (offered > 0) {
        // With a full output buffer's worth already waiting, input waits too, so the backlog stays bounded.
        if (handle->PendingByteCount() < outputCapacity) {
            if (const int32_t status = handle->Feed(samples, offered / channelCount); status != kEncoderOk)
                return status;
            *sampleCount = 0;
        }
    } else if (!handle->ended) {
        if (const int32_t status = handle->Flush(); status != kEncoderOk) return status;
    }

    const size_t handedOut = WholeFrameByteCount(handle->pending.data() + handle->pendingStart,
                                                 handle->PendingByteCount(), outputCapacity, handle->ended);
    std::copy_n(handle->pending.data() + handle->pendingStart, handedOut, output);
    handle->pendingStart += handedOut;
    *outputByteCount = static_cast<uint32_t>(handedOut);
    *neededSampleCount = handle->NeededSampleCount();
    return kEncoderOk;
}

int32_t GetLengthInfoPatch(EncoderHandle handle, uint16_t musicCrc, LengthInfoPatch** patch,
                           const XingSeekTableBytes& seekTable) {
    if (!patch) return kEncoderRefused;
    *patch = nullptr;
    if (!handle || !handle->lengthInfoEnabled || handle->failed) return kEncoderRefused;
    const EncoderFormat& format = handle->format;

    const int32_t encoderDelay = lame_get_encoder_delay(handle->lame);
    const int32_t delay = encoderDelay + static_cast<int32_t>(kDecoderDelaySampleFrameCount);
    const unsigned __int128 scaled = static_cast<unsigned __int128>(handle->inputFrameCount) * format.outputSampleRate;
    const unsigned __int128 length = (scaled * 2 + format.inputSampleRate) / (2 * format.inputSampleRate);
    const uint32_t lengthField = length > kLengthUnknown ? kLengthUnknown : static_cast<uint32_t>(length);
    const uint64_t streamByteCount =
        handle->libraryByteCount + static_cast<uint64_t>(handle->headerFrame.frameByteCount);
    const uint32_t byteCountField = static_cast<uint32_t>(std::min<uint64_t>(streamByteCount, UINT32_MAX));
    const int64_t frameNumber =
        handle->joinedFrameCount >= 0 ? handle->joinedFrameCount : lame_get_frameNum(handle->lame);
    if (encoderDelay < 0 || delay > UINT16_MAX || frameNumber < 0 || frameNumber > UINT32_MAX)
        return handle->Fail(EncoderFailure::kCountOutOfRange);

    LameTag tag = handle->lameTag;
    tag.encoderDelay = static_cast<uint16_t>(encoderDelay);
    // The library's own padding counts its resampler's output from an estimate and can be a few samples off
    // the length in the record; other decoders then end exactly where our reader does.
    const int64_t padding = frameNumber * format.frameSampleCount - encoderDelay - static_cast<int64_t>(length);
    const bool paddingFits = lengthField != kLengthUnknown && padding >= 0 && padding <= kLameTagMaximumDelayOrPadding;
    tag.encoderPadding = static_cast<uint16_t>(paddingFits ? padding : lame_get_encoder_padding(handle->lame));
    tag.musicLength = byteCountField;
    tag.musicCrc = musicCrc;

    LengthInfoPatch* result = new (std::nothrow) LengthInfoPatch;
    if (!result) return handle->Fail(EncoderFailure::kOutOfMemory);
    const HeaderFramePatch bytes = BuildHeaderFramePatch(
        handle->headerFrame, static_cast<uint32_t>(frameNumber), byteCountField, {seekTable, handle->seekQuality}, tag,
        BuildLengthInfoRecord(static_cast<uint16_t>(delay), lengthField));
    result->offset = handle->headerFrame.patchOffset;
    result->byteCount = static_cast<int32_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), result->bytes);
    *patch = result;
    return kEncoderOk;
}

void FreeLengthInfoPatch(LengthInfoPatch* patch) { delete patch; }

int32_t TakeHeaderFrame(EncoderHandle handle, uint32_t outputCapacity, uint8_t* output, uint32_t* outputByteCount) {
    if (!handle || !output || !outputByteCount || !handle->lengthInfoEnabled || handle->started ||
        handle->PendingByteCount() > outputCapacity)
        return kEncoderRefused;
    std::copy_n(handle->pending.data() + handle->pendingStart, handle->PendingByteCount(), output);
    *outputByteCount = static_cast<uint32_t>(handle->PendingByteCount());
    handle->pendingStart = handle->pending.size();
    handle->started = true;
    return kEncoderOk;
}

int32_t AccountJoinedStream(EncoderHandle handle, int64_t inputFrameCount, int64_t audioFrameCount,
                            uint64_t audioByteCount) {
    if (!handle || !handle->lengthInfoEnabled || !handle->started || handle->failed || inputFrameCount < 0 ||
        audioFrameCount < 0)
        return kEncoderRefused;
    handle->inputFrameCount = inputFrameCount;
    handle->joinedFrameCount = audioFrameCount;
    handle->libraryByteCount = audioByteCount;
    handle->ended = true;
    return kEncoderOk;
}

int32_t CloseEncoder(EncoderHandle handle) {
    delete handle;
    return kEncoderOk;
}

}  // namespace codec
