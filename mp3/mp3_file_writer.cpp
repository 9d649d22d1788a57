#include "mp3/mp3_file_writer.h"

#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <thread>

#include "base/identifiers.h"
#include "host/attribute_keys.h"
#include "host/attribute_value.h"
#include "id3/id3_tag.h"
#include "id3/media_attributes.h"

namespace {

constexpr double kDefaultSampleRate = 44100.0;
constexpr int32_t kTagVersion = 1;      // ID3v1.1, with the track number
constexpr int32_t kRingBlockCount = 2;  // blocks the sample ring holds, beside its one free slot

// A value read from the list: absent, or present with the wrong type (which counts as 0).
struct ListValue {
    bool present = false;
    AttributeValue value = MakeEmptyAttribute();
};

ListValue Get(IAttributeList* list, const char* key) {
    ListValue result;
    if (!list) return result;
    ScopedAttributeValue value;
    if (list->GetValue(key, value.get()) != kResultOk) return result;
    result.present = true;
    if (value->Is(AttributeValue::kInteger)) result.value = MakeIntegerAttribute(value->integer);
    if (value->Is(AttributeValue::kFloat)) result.value = MakeFloatAttribute(value->number);
    return result;
}

int64_t IntegerOf(const ListValue& v) { return v.value.Is(AttributeValue::kInteger) ? v.value.integer : 0; }

double FloatOf(const ListValue& v) { return v.value.Is(AttributeValue::kFloat) ? v.value.number : 0.0; }

// Truncation toward zero; a value no 32-bit integer holds becomes 0, which every check refuses.
int32_t Truncated(double value) {
    if (!(value > std::numeric_limits<int32_t>::min() - 1.0 && value < std::numeric_limits<int32_t>::max() + 1.0))
        return 0;
    return static_cast<int32_t>(value);
}

int32_t Clamped(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The module's own keys have one type each; another type is a host's mistake, refused rather than read as 0.
bool OfType(const ListValue& v, AttributeValue::Type type) { return !v.present || v.value.Is(type); }

// With the key the stream is encoded in segments, on the host's thread for 1 and on worker threads above;
// 0 asks for one per core.
int32_t WorkerCount(const ListValue& threads) {
    const int64_t asked = IntegerOf(threads);
    const int64_t count = asked == 0 ? std::max<int64_t>(1, std::thread::hardware_concurrency()) : asked;
    return count <= 1 ? 0 : static_cast<int32_t>(std::min<int64_t>(count, MP3FileWriter::kMaximumThreadCount));
}

// The mode and, by quality, the quality; nothing for a value the encoder has no mode or quality for. A host
// that names neither key gets the fixed bit rate.
struct EncodingMode {
    int32_t mode = codec::kEncoderFixedBitRate;
    float vbrQuality = codec::kEncoderDefaultVbrQuality;
};

std::optional<EncodingMode> ReadEncodingMode(IAttributeList* attributes) {
    EncodingMode result;
    const ListValue mode = Get(attributes, attribute_keys::kEncodingMode);
    const ListValue quality = Get(attributes, attribute_keys::kVbrQuality);
    if (!OfType(mode, AttributeValue::kInteger) || !OfType(quality, AttributeValue::kFloat)) return std::nullopt;
    if (mode.present) {
        const int64_t asked = IntegerOf(mode);
        if (asked != codec::kEncoderFixedBitRate && asked != codec::kEncoderVariableBitRate &&
            asked != codec::kEncoderAverageBitRate)
            return std::nullopt;
        result.mode = static_cast<int32_t>(asked);
    }
    if (quality.present) {
        // Compared as the encoder takes it: 9.999 in double precision lies above its single-precision limit.
        // Narrowed only when near the range, as a double beyond any float has no float value.
        const double given = FloatOf(quality);
        const float asked = given >= 0.0 && given <= 10.0 ? static_cast<float>(given) : -1.0f;
        if (!(asked >= codec::kEncoderBestVbrQuality && asked <= codec::kEncoderSmallestVbrQuality))
            return std::nullopt;
        result.vbrQuality = asked;
    }
    return result;
}

}  // namespace

void MP3FileWriter::TagReleaser::operator()(ID3Tag* tag) const {
    if (tag) tag->Release();
}

MP3FileWriter::MP3FileWriter(IHostContext* context, IAudioFileHandler* handler, SurroundRefusal* surroundRefusal)
    : context_(context), handler_(RefPtr<IAudioFileHandler>::Retain(handler)), surroundRefusal_(surroundRefusal) {}

// An open session is not completed here, but its encoder and stream are let go rather than leaked.
MP3FileWriter::~MP3FileWriter() = default;

tresult MP3FileWriter::QueryInterface(const InterfaceId& id, void** object) {
    if (id == kIUnknownBaseId || id == kIAudioFileWriterId)
        return AnswerQuery(static_cast<IAudioFileWriter*>(this), object);
    return RefuseQuery(object);
}

int32_t MP3FileWriter::AddRef() { return refCount_.fetch_add(1) + 1; }

int32_t MP3FileWriter::Release() {
    const int32_t count = refCount_.fetch_sub(1) - 1;
    if (count == 0) delete this;
    return count;
}

int32_t MP3FileWriter::Open(IHostStream* stream, IAttributeList* attributes) {
    if (encoder_ || !stream) return kResultFalse;  // one session at a time
    const int32_t result = OpenSession(stream, attributes);
    if (result != kResultOk) EndSession();
    return result;
}

int32_t MP3FileWriter::OpenSession(IHostStream* stream, IAttributeList* attributes) {
    const ListValue sampleRate = Get(attributes, attribute_keys::kAudioSampleRate);
    const int32_t inputSampleRate = Truncated(sampleRate.present ? FloatOf(sampleRate) : kDefaultSampleRate);
    channelCount_ = Clamped(IntegerOf(Get(attributes, attribute_keys::kAudioChannels)));
    const int32_t bitRate = Truncated(FloatOf(Get(attributes, attribute_keys::kAudioBitRate)));
    const ListValue highQuality = Get(attributes, attribute_keys::kHighQualityMode);
    const int32_t highQualityFlag = IntegerOf(highQuality) == 1 ? 1 : 0;
    const std::optional<EncodingMode> mode = ReadEncodingMode(attributes);
    if (!mode) return kResultFalse;
    const ListValue threads = Get(attributes, attribute_keys::kEncoderThreads);
    if (!OfType(threads, AttributeValue::kInteger)) return kResultFalse;

    codec::EncoderHandle handle = nullptr;
    if (codec::OpenEncoder(&handle, inputSampleRate, bitRate, channelCount_, highQualityFlag, mode->mode,
                           mode->vbrQuality) != codec::kEncoderOk) {
        if (channelCount_ > 2 && surroundRefusal_) surroundRefusal_->Note();
        return kResultFalse;
    }
    encoder_.reset(handle);
    if (codec::GetEncoderBlockSize(handle, &neededCount_) != codec::kEncoderOk || neededCount_ == 0)
        return kResultFalse;
    const int64_t ringCapacity = int64_t{channelCount_} * neededCount_ * kRingBlockCount + 1;
    if (ringCapacity > std::numeric_limits<int32_t>::max() || !ring_.SetCapacity(static_cast<int32_t>(ringCapacity)))
        return kResultFalse;

    stream_ = RefPtr<IHostStream>::Retain(stream);
    sessionFailed_ = false;
    streamEnded_ = false;
    musicCrc_ = codec::LameMusicCrc(codec::GetEncoderFormat(handle).headerFrameByteCount);
    seekTable_ = codec::XingSeekTable(codec::GetEncoderFormat(handle).headerFrameByteCount);
    streamStart_ = 0;
    if (stream_->Tell(&streamStart_) != kResultOk || streamStart_ < 0) streamStart_ = 0;

    // A tag from an earlier session must not end up in this file.
    tag_.reset();
    if (IntegerOf(Get(attributes, attribute_keys::kAddID3v1Tag)) == 1) {
        tag_.reset(new (std::nothrow) ID3Tag(context_));
        if (!tag_) return kResultFalse;
        FromMediaAttributes(*tag_, attributes);
    }
    if (codec::EnableEncoderLengthInfo(handle, 1) != codec::kEncoderOk) return kResultFalse;
    // Without the key one encoder takes the whole stream, so its frames are those of one libmp3lame at the
    // library's own cost; segments, which cost more work and give other bytes, only when the host asks.
    if (!threads.present) return kResultOk;
    return StartSegmentedEncoding(
               {inputSampleRate, bitRate, channelCount_, highQualityFlag, mode->mode, mode->vbrQuality},
               WorkerCount(threads))
               ? kResultOk
               : kResultFalse;
}

bool MP3FileWriter::StartSegmentedEncoding(const SegmentEncoderSettings& settings, int32_t workerCount) {
    const codec::EncoderFormat format = codec::GetEncoderFormat(encoder_.get());
    const SegmentPlan plan(format.inputSampleRate, format.outputSampleRate, format.frameSampleCount,
                           SegmentPlan::kJoinWindowFrameCount, SegmentPlan::kContinuationFrameCount,
                           SegmentsKeepWholeInput(settings, format.outputSampleRate));
    if (!plan.Segmented()) return true;
    segmented_ = SegmentedEncoding::Create(settings, plan, workerCount, [this](const uint8_t* bytes, size_t byteCount) {
        return WriteHeaderFrame() && WriteBytes(bytes, byteCount);
    });
    headerFrameWritten_ = false;
    return segmented_ != nullptr;
}

bool MP3FileWriter::WriteHeaderFrame() {
    if (headerFrameWritten_) return true;
    uint32_t byteCount = 0;
    if (codec::TakeHeaderFrame(encoder_.get(), kOutputByteCount, output_.data(), &byteCount) != codec::kEncoderOk)
        return false;
    headerFrameWritten_ = true;
    return WriteOutput(byteCount);
}

bool MP3FileWriter::FinishSegmentedEncoding() {
    return segmented_->Finish() && WriteHeaderFrame() &&
           codec::AccountJoinedStream(encoder_.get(), segmented_->InputFrameCount(), segmented_->WrittenFrameCount(),
                                      static_cast<uint64_t>(segmented_->WrittenByteCount())) == codec::kEncoderOk;
}

int32_t MP3FileWriter::Write(const float* samples, int32_t frameCount) {
    constexpr int32_t kFailed = -1;
    if (!encoder_ || frameCount < 0 || (frameCount > 0 && !samples)) return kFailed;
    // Bytes after a failure would follow a gap in the file.
    if (sessionFailed_) return kFailed;
    // Frames after the end are refused, and only that call fails: what was written stays a whole file.
    if (streamEnded_) return frameCount == 0 ? 0 : kFailed;
    streamEnded_ = frameCount == 0;
    if (segmented_) {
        if (frameCount == 0) return Succeeded(FinishSegmentedEncoding()) ? 0 : kFailed;
        return Succeeded(segmented_->Push(samples, frameCount)) ? frameCount : kFailed;
    }
    const float* next = samples;
    int64_t remaining = int64_t{frameCount} * channelCount_;
    while (remaining > 0) {
        const int32_t pushed = ring_.PushMany(
            next, static_cast<int32_t>(std::min<int64_t>(remaining, std::numeric_limits<int32_t>::max())));
        next += pushed;
        remaining -= pushed;
        if (remaining == 0) break;
        // The ring is full: encoding its whole blocks makes room, in order.
        const int32_t storedBefore = ring_.Stored();
        if (!Succeeded(EncodeBuffered(false))) return kFailed;
        if (!Succeeded(pushed > 0 || ring_.Stored() != storedBefore)) return kFailed;  // no progress possible
    }
    return Succeeded(EncodeBuffered(frameCount == 0)) ? frameCount : kFailed;
}

bool MP3FileWriter::EncodeBuffered(bool draining) {
    for (;;) {
        const uint32_t usedCount = static_cast<uint32_t>(ring_.Stored());
        // Whole frames only, except at the end of the stream.
        if (usedCount < neededCount_ && !draining) return true;
        uint32_t takenCount = 0;
        if (usedCount > 0) {
            if (neededCount_ != sampleBlockSize_) {
                sampleBlock_.reset();
                sampleBlockSize_ = 0;
                sampleBlock_.reset(static_cast<float*>(std::malloc(size_t{neededCount_} * sizeof(float))));
                if (!sampleBlock_) return false;
                sampleBlockSize_ = neededCount_;
            }
            takenCount = static_cast<uint32_t>(ring_.Peek(sampleBlock_.get(), static_cast<int32_t>(neededCount_)));
        }
        uint32_t remainingCount = takenCount;
        uint32_t byteCount = 0;
        if (codec::Encode(encoder_.get(), takenCount ? sampleBlock_.get() : nullptr, &remainingCount, &neededCount_,
                          kOutputByteCount, output_.data(), &byteCount) != codec::kEncoderOk)
            return false;
        ring_.Skip(static_cast<int32_t>(takenCount - remainingCount));
        if (byteCount > 0) {
            if (!WriteOutput(byteCount)) return false;
            continue;
        }
        if (takenCount == 0) return true;
        if (remainingCount == takenCount) return false;  // the encoder neither took nor gave anything
    }
}

bool MP3FileWriter::WriteOutput(uint32_t byteCount) { return WriteBytes(output_.data(), byteCount); }

bool MP3FileWriter::WriteBytes(const uint8_t* bytes, size_t byteCount) {
    musicCrc_.Update(bytes, byteCount);
    seekTable_.Update(bytes, byteCount);
    for (size_t written = 0; written < byteCount;) {
        const int32_t requested =
            static_cast<int32_t>(std::min<size_t>(byteCount - written, std::numeric_limits<int32_t>::max()));
        int32_t writtenCount = 0;
        if (stream_->Write(bytes + written, requested, &writtenCount) != kResultOk || writtenCount != requested)
            return false;
        written += static_cast<size_t>(requested);
    }
    return true;
}

// The header frame's counts, LAME tag and length info record, one contiguous block.
bool MP3FileWriter::WriteLengthInfoPatch() {
    codec::LengthInfoPatch* raw = nullptr;
    if (codec::GetLengthInfoPatch(encoder_.get(), musicCrc_.Value(), &raw, seekTable_.Build()) != codec::kEncoderOk ||
        !raw)
        return false;
    const std::unique_ptr<codec::LengthInfoPatch, PatchFreer> patch(raw);
    if (stream_->Seek(streamStart_ + patch->offset, IHostStream::kFromStart, nullptr) != kResultOk) return false;
    int32_t writtenCount = 0;
    return stream_->Write(patch->bytes, patch->byteCount, &writtenCount) == kResultOk &&
           writtenCount == patch->byteCount;
}

bool MP3FileWriter::Succeeded(bool succeeded) {
    if (!succeeded) sessionFailed_ = true;
    return succeeded;
}

// 1 when any step of the session failed: the file is then incomplete, and nothing was written after the failure.
int32_t MP3FileWriter::Close() {
    if (!encoder_) {
        EndSession();
        return kResultOk;
    }
    // Each step runs only while everything before it succeeded; without the seek to the end the tag
    // would land on the frames behind the patch.
    const bool completed = Write(nullptr, 0) == 0 && Succeeded(WriteLengthInfoPatch()) &&
                           Succeeded(stream_->Seek(0, IHostStream::kFromEnd, nullptr) == kResultOk) &&
                           (!tag_ || Succeeded(tag_->WriteV1Tag(stream_.get(), kTagVersion)));
    EndSession();
    return completed ? kResultOk : kResultFalse;
}

void MP3FileWriter::EndSession() {
    segmented_.reset();  // stops and joins its threads
    encoder_.reset();
    stream_.Reset();
    sampleBlock_.reset();
    sampleBlockSize_ = 0;
    ring_.Clear();
}

int32_t MP3FileWriter::UpdateTag(IHostStream* stream, IAttributeList* attributes) {
    if (!stream) return kResultFalse;
    const ListValue addTag = Get(attributes, attribute_keys::kAddID3v1Tag);
    if (Get(attributes, attribute_keys::kMP3Export).present && addTag.present && IntegerOf(addTag) == 0)
        return kResultOk;  // an export whose settings asked for no tag
    ID3Tag tag(context_);
    if (!FromMediaAttributes(tag, attributes)) {
        tag.ProbeV1Tag(stream);
        return kResultFalse;
    }
    return tag.ReplaceV1Tag(stream) ? kResultOk : kResultFalse;
}
