#include "mp3/mp3_file_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <thread>

#include "base/identifiers.h"
#include "host/attribute_keys.h"
#include "host/attribute_value.h"
#include "id3/id3_tag.h"
#include "id3/id3v2_texts.h"
#include "id3/media_attributes.h"

namespace {

// Integer 1 under this key asks for other encoders' files trimmed by their LAME tag, as other decoders do.
// Off by default: a host may hold sample positions into files it imported before.
constexpr int32_t kID3v1ByteCount = 128;
constexpr int32_t kAudioInfoBufferByteCount = 1024;
constexpr int32_t kSampleBitCount = 32;
constexpr int64_t kMachineByteOrder = 0;
constexpr int64_t kInterleavedFrames = 0;
constexpr int64_t kFloatSamples = 2;

bool SeekFromStart(IHostStream* stream, int64_t offset) {
    return stream->Seek(offset, IHostStream::kFromStart, nullptr) == kResultOk;
}

// The keys are ours, documented as integers: another type is a mistake of the host's, not a request for 0.
bool KeyMistyped(IAttributeList* attributes, const char* key) {
    if (!attributes) return false;
    ScopedAttributeValue value;
    return attributes->GetValue(key, value.get()) == kResultOk && !value->Is(AttributeValue::kInteger);
}

// Absent, the reader decodes on the host's thread alone; N >= 1 asks for N workers, 0 for one per core.
int32_t RequestedThreadCount(IAttributeList* attributes) {
    if (!attributes) return 0;
    ScopedAttributeValue value;
    if (attributes->GetValue(attribute_keys::kDecoderThreads, value.get()) != kResultOk ||
        !value->Is(AttributeValue::kInteger) || value->integer < 0)
        return 0;
    const int64_t asked =
        value->integer == 0 ? std::max<int64_t>(1, std::thread::hardware_concurrency()) : value->integer;
    return static_cast<int32_t>(std::min<int64_t>(asked, MP3FileReader::kMaximumThreadCount));
}

bool GaplessImportRequested(IAttributeList* attributes) {
    if (!attributes) return false;
    ScopedAttributeValue value;
    return attributes->GetValue(attribute_keys::kGaplessImport, value.get()) == kResultOk &&
           value->Is(AttributeValue::kInteger) && value->integer == 1;
}

void SetAttribute(IAttributeList* attributes, const char* key, AttributeValue value) {
    attributes->SetValue(key, &value, 0);
    ClearAttributeValue(value);
}

}  // namespace

MP3FileReader::MP3FileReader(IHostContext* context, ThreadStarter starter)
    : context_(context),
      decodeBuffer_(new (std::nothrow) float[kDecodeBufferSampleCount]),
      starter_(std::move(starter)) {}

MP3FileReader::~MP3FileReader() { Close(); }

tresult MP3FileReader::QueryInterface(const InterfaceId& id, void** object) {
    if (id == kIUnknownBaseId || id == kIAudioFileReaderId)
        return AnswerQuery(static_cast<IAudioFileReader*>(this), object);
    return RefuseQuery(object);
}

int32_t MP3FileReader::AddRef() { return refCount_.fetch_add(1) + 1; }

int32_t MP3FileReader::Release() {
    const int32_t count = refCount_.fetch_sub(1) - 1;
    if (count == 0) delete this;
    return count;
}

int32_t MP3FileReader::Reserved(void*) { return kReservedResult; }

int32_t MP3FileReader::Open(IHostStream* stream, IAttributeList* attributes) {
    Close();  // a second Open must not leak the first one's decoder and stream
    if (!stream || KeyMistyped(attributes, attribute_keys::kGaplessImport) ||
        KeyMistyped(attributes, attribute_keys::kDecoderThreads))
        return kFailed;
    threadCount_ = RequestedThreadCount(attributes);
    return OpenStream(stream, attributes);
}

int32_t MP3FileReader::OpenStream(IHostStream* stream, IAttributeList* attributes) {
    int32_t result = kFailed;  // stays so unless every step below succeeds
    codec::DecoderHandle handle = nullptr;
    if (codec::OpenDecoder(&handle) != codec::kDecoderOk || !handle) return result;
    decoder_.reset(handle);
    stream_ = RefPtr<IHostStream>::Retain(stream);
    channels_ = 0;
    decodedChannels_ = 0;
    endOfInput_ = false;
    inputRing_.Clear();
    sampleRing_.Clear();
    frameIndex_.reset();
    encoderLengthEnabled_ = false;
    parallelFrom_.reset();

    if (stream->Tell(&audioStart_) != kResultOk) return result;
    const int64_t tagStart = audioStart_;
    std::optional<id3v2::Header> tagHeader;
    if (!SkipID3v2Tag(tagHeader)) return result;

    if (stream->Seek(0, IHostStream::kFromEnd, nullptr) != kResultOk || stream->Tell(&streamByteCount_) != kResultOk)
        return result;
    dataByteCount_ = streamByteCount_ - audioStart_;
    // A tag size or a start at or beyond the end leaves no audio to measure.
    if (dataByteCount_ <= 0) return result;

    std::vector<uint8_t> probe;
    if (!ReadProbe(kProbeByteCount, probe)) return result;

    {
        ID3Tag tag(context_);
        const bool hasID3v1 = tag.ReadV1Tag(stream);
        if (hasID3v1) dataByteCount_ -= kID3v1ByteCount;
        if (attributes) {
            const id3v2::Texts texts = tagHeader ? id3v2::ReadTexts(stream, tagStart, *tagHeader) : id3v2::Texts();
            TagsToMediaAttributes(hasID3v1 ? &tag : nullptr, texts, context_, attributes);
        }
    }
    if (dataByteCount_ <= 0) return result;

    const uint32_t dataByteCount32 =
        static_cast<uint32_t>(std::min<int64_t>(dataByteCount_, std::numeric_limits<uint32_t>::max()));
    const auto initDecoder = [&] {
        return codec::InitDecoder(decoder_.get(), probe.data(), static_cast<int32_t>(probe.size()), dataByteCount32,
                                  true) == codec::kDecoderOk;
    };
    // A first frame after junk is confirmed by the headers that follow it, which the probe may cut off.
    if (!initDecoder() &&
        (probe.size() < kProbeByteCount || !ReadProbe(size_t{codec::kMaxProbeByteCount}, probe) || !initDecoder()))
        return result;
    // Decoding starts at the first frame: junk before it must not be taken for frames.
    audioStart_ += codec::FirstFrameOffset(decoder_.get());
    if (!SeekFromStart(stream, audioStart_)) return result;

    streamInfo_ = codec::GetStreamInfo(decoder_.get());
    if (streamInfo_.lengthInfo) codec::EnableLengthInfo(decoder_.get(), 1);
    if (streamInfo_.channels < 1 || streamInfo_.decodedChannels != streamInfo_.channels) return result;
    channels_ = streamInfo_.channels;
    decodedChannels_ = streamInfo_.decodedChannels;
    frameCount_ = static_cast<int64_t>(streamInfo_.durationMs / 1000.0 * streamInfo_.sampleRate);
    // The header's count is the frames decoded; whole milliseconds would cut up to a millisecond of them.
    if (const auto counted = codec::GetCountedFrameCount(decoder_.get())) frameCount_ = *counted;
    // This module's record decides whether asked or not; another encoder's tag only when asked.
    if (const auto recorded = codec::GetRecordedLength(decoder_.get())) {
        frameCount_ = recorded->frameCount;
    } else if (const auto encoded = codec::GetEncoderLength(decoder_.get());
               encoded && GaplessImportRequested(attributes)) {
        codec::EnableEncoderLength(decoder_.get(), 1);
        encoderLengthEnabled_ = true;
        frameCount_ = encoded->frameCount;
    }
    probe_ = std::move(probe);
    probedDataByteCount_ = dataByteCount32;
    if (threadCount_ > 0) parallelFrom_ = 0;

    if (attributes) PublishFormat(attributes);
    result = kSucceeded;
    return result;
}

bool MP3FileReader::SkipID3v2Tag(std::optional<id3v2::Header>& readableHeader) {
    IHostStream* stream = stream_.get();
    uint8_t header[id3v2::kHeaderByteCount] = {};
    if (ReadFully(stream, header, 3) < 0) return false;
    if (std::memcmp(header, "ID3", 3) != 0) return SeekFromStart(stream, audioStart_);
    // Version, flags and size, each read on its own as hosts have always seen them read.
    if (ReadFully(stream, header + 3, 2) < 0 || ReadFully(stream, header + 5, 1) < 0 ||
        ReadFully(stream, header + 6, 4) < 0)
        return false;
    const auto parsed = id3v2::ParseHeader(header);
    audioStart_ += parsed->header.ByteCount();
    if (parsed->header.AnnouncesFooter()) {
        uint8_t marker[3] = {};
        if (!SeekFromStart(stream, audioStart_)) return false;
        if (ReadFully(stream, marker, sizeof marker) == sizeof marker && id3v2::IsFooterMarker(marker))
            audioStart_ += id3v2::kFooterByteCount;
    }
    if (parsed->readableVersion) readableHeader = parsed->header;
    return true;
}

// Up to `byteCount` bytes from the audio start, however few bytes each of the stream's reads delivers.
bool MP3FileReader::ReadProbe(size_t byteCount, std::vector<uint8_t>& probe) {
    if (!SeekFromStart(stream_.get(), audioStart_)) return false;
    try {
        probe.resize(byteCount);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const int32_t gathered = ReadFully(stream_.get(), probe.data(), static_cast<int32_t>(byteCount));
    if (gathered < 0) return false;
    probe.resize(static_cast<size_t>(gathered));
    return true;
}

void MP3FileReader::PublishFormat(IAttributeList* attributes) const {
    SetAttribute(attributes, attribute_keys::kAudioSampleRate, MakeFloatAttribute(streamInfo_.sampleRate));
    SetAttribute(attributes, attribute_keys::kAudioChannels, MakeIntegerAttribute(channels_));
    SetAttribute(attributes, attribute_keys::kAudioSampleSize, MakeIntegerAttribute(kSampleBitCount));
    SetAttribute(attributes, attribute_keys::kMediaFrameCount, MakeIntegerAttribute(frameCount_));
    SetAttribute(attributes, attribute_keys::kAudioFrameSize, MakeIntegerAttribute(channels_ * int64_t{sizeof(float)}));
    SetAttribute(attributes, attribute_keys::kAudioByteOrder, MakeIntegerAttribute(kMachineByteOrder));
    SetAttribute(attributes, attribute_keys::kAudioFrameFormat, MakeIntegerAttribute(kInterleavedFrames));
    SetAttribute(attributes, attribute_keys::kAudioSampleFormat, MakeIntegerAttribute(kFloatSamples));
    char info[kAudioInfoBufferByteCount];
    std::snprintf(info, sizeof info, "%d kbps", streamInfo_.bitRate / 1000);
    SetAttribute(attributes, attribute_keys::kAudioInfo, MakeText8Attribute(info));
}

// Fills the input ring to at least one decoding chunk: a stream may deliver only a few bytes per read,
// and the decoder takes a chunk too short to hold a frame header for junk.
void MP3FileReader::Refill() {
    if (!readBuffer_) readBuffer_.reset(new (std::nothrow) uint8_t[kReadBufferByteCount]);
    while (!endOfInput_ && inputRing_.Stored() < kDecodeChunkByteCount) {
        const int32_t wanted = std::min(inputRing_.FreeSpace() - 1, kReadBufferByteCount);
        int32_t bytesRead = 0;
        if (readBuffer_ && wanted > 0) stream_->Read(readBuffer_.get(), wanted, &bytesRead);  // only the count matters
        if (bytesRead <= 0) {
            codec::SignalEndOfInput(decoder_.get());
            endOfInput_ = true;
            return;
        }
        inputRing_.PushMany(readBuffer_.get(), std::min(bytesRead, wanted));
    }
}

bool MP3FileReader::TakeSamples(int32_t sampleCount) {
    return sampleRing_.PushMany(decodeBuffer_.get(), sampleCount) == sampleCount;
}

// A host that asks for a larger block than before still gets the samples decoded for its earlier blocks.
bool MP3FileReader::GrowSampleRing(int32_t sampleCount) {
    const int32_t storedCount = sampleRing_.Stored();
    std::unique_ptr<float[]> kept(new (std::nothrow) float[static_cast<size_t>(std::max(storedCount, 1))]);
    if (!kept) return false;
    sampleRing_.Peek(kept.get(), storedCount);
    if (!sampleRing_.SetCapacity(sampleCount)) return false;
    return sampleRing_.PushMany(kept.get(), storedCount) == storedCount;
}

int32_t MP3FileReader::Read(float* buffer, int32_t frameCount) {
    if (!decoder_ || !stream_ || !decodeBuffer_ || channels_ <= 0 || !buffer || frameCount <= 0) return 0;
    const int64_t wantedSampleCount64 = int64_t{frameCount} * channels_;
    if (wantedSampleCount64 + kSampleRingSlackSampleCount > std::numeric_limits<int32_t>::max()) return 0;
    const int32_t wantedSampleCount = static_cast<int32_t>(wantedSampleCount64);
    const int32_t ringSampleCount = wantedSampleCount + kSampleRingSlackSampleCount;
    if (sampleRing_.Capacity() < ringSampleCount && !GrowSampleRing(ringSampleCount)) return 0;

    if (parallelFrom_) StartParallelDecoding();
    int32_t delivered = 0;
    if (parallel_) {
        delivered = parallel_->Read(buffer, wantedSampleCount);
        if (delivered == wantedSampleCount) return frameCount;
        if (!GoOnWithOneDecoder()) return delivered / channels_;
    }
    return (delivered + ReadDecoded(buffer + delivered, wantedSampleCount - delivered)) / channels_;
}

int32_t MP3FileReader::ReadDecoded(float* buffer, int32_t wantedSampleCount) {
    if (sampleRing_.Stored() < wantedSampleCount) {
        if (codec::IsAtEnd(decoder_.get()) && sampleRing_.Stored() == 0) {
            std::fill(buffer, buffer + wantedSampleCount, 0.0f);
            return wantedSampleCount;
        }
        uint8_t chunk[kDecodeChunkByteCount];
        while (sampleRing_.Stored() < wantedSampleCount) {
            Refill();
            const int32_t chunkByteCount = inputRing_.Peek(chunk, kDecodeChunkByteCount);
            int32_t consumed = 0, produced = 0;
            const int32_t status = codec::DecodeFrame(decoder_.get(), chunk, chunkByteCount, &consumed,
                                                      decodeBuffer_.get(), kDecodeBufferSampleCount, &produced);
            if (consumed == 0 && produced == 0) {
                if (status != codec::kDecoderOk || chunkByteCount == 0) break;
                inputRing_.Skip(1);  // no frame starts here: resynchronise a byte further on
                continue;
            }
            inputRing_.Skip(consumed);
            if (produced > 0) {
                if (!TakeSamples(produced)) return 0;
            } else if (status != codec::kDecoderOk) {
                break;
            }
        }
    }
    return sampleRing_.ReadMany(buffer, wantedSampleCount);
}

DecoderPtr MP3FileReader::OpenLikeTheReader() const {
    codec::DecoderHandle handle = nullptr;
    if (codec::OpenDecoder(&handle) != codec::kDecoderOk || !handle) return nullptr;
    DecoderPtr decoder(handle);
    if (codec::InitDecoder(handle, probe_.data(), static_cast<int32_t>(probe_.size()), probedDataByteCount_, true) !=
        codec::kDecoderOk)
        return nullptr;
    if (streamInfo_.lengthInfo) codec::EnableLengthInfo(handle, 1);
    if (encoderLengthEnabled_) codec::EnableEncoderLength(handle, 1);
    return decoder;
}

// A stream the index cannot be made for, or too short, is decoded on the host's thread alone.
void MP3FileReader::StartParallelDecoding() {
    const int64_t position = *parallelFrom_;
    parallelFrom_.reset();
    int64_t readingAt = 0;
    if (stream_->Tell(&readingAt) != kResultOk) return;
    if (!frameIndex_ && !BuildFrameIndex()) frameIndex_.reset();
    if (frameIndex_) {
        ParallelDecoding::Source source;
        source.stream = stream_.get();
        source.audioStart = audioStart_;
        source.streamByteCount = streamByteCount_;
        source.channels = channels_;
        source.index = frameIndex_.get();
        source.trim = codec::GetTrimRange(decoder_.get());
        source.openDecoder = [this] { return OpenLikeTheReader(); };
        parallel_ = ParallelDecoding::Start(threadCount_, std::move(source), position, starter_);
        parallelStart_ = position;
    }
    if (!parallel_) SeekFromStart(stream_.get(), readingAt);
}

// The reading goes on with one decoder where the workers' stretches end or stop counting.
bool MP3FileReader::GoOnWithOneDecoder() {
    ParallelDecoding::Handover handover = parallel_->TakeHandover();
    parallel_.reset();
    if (!handover.decoder) return RestartAtPosition(parallelStart_) == parallelStart_;
    decoder_ = std::move(handover.decoder);
    endOfInput_ = false;
    inputRing_.Clear();
    sampleRing_.Clear();
    const int32_t count = static_cast<int32_t>(handover.samples.Count());
    return SeekFromStart(stream_.get(), handover.byteOffset) &&
           sampleRing_.PushMany(handover.samples.Begin(), count) == count;
}

// Walks the frames from the audio start to the end of the stream once, as the decoder takes them.
bool MP3FileReader::BuildFrameIndex() {
    auto index = std::unique_ptr<codec::FrameIndex>(new (std::nothrow) codec::FrameIndex);
    std::unique_ptr<uint8_t[]> window(new (std::nothrow) uint8_t[kIndexReadByteCount]);
    if (!index || !window || !SeekFromStart(stream_.get(), audioStart_)) return false;
    int64_t windowOffset = 0;  // of window[0], from the audio start
    int32_t held = 0, position = 0;
    bool streamEnded = false, inSync = false, firstFrame = true;
    for (;;) {
        // Keep room for the largest frame ahead, so a frame in the window is whole unless the stream ends.
        if (!streamEnded && held - position < kIndexReadByteCount / 4) {
            std::memmove(window.get(), window.get() + position, static_cast<size_t>(held - position));
            windowOffset += position;
            held -= position;
            position = 0;
            while (!streamEnded && held < kIndexReadByteCount) {
                int32_t bytesRead = 0;
                stream_->Read(window.get() + held, kIndexReadByteCount - held, &bytesRead);  // only the count matters
                if (bytesRead <= 0) streamEnded = true;
                else held += std::min(bytesRead, kIndexReadByteCount - held);
            }
        }
        const int32_t available = std::min(held - position, kDecodeChunkByteCount);
        if (available <= 0) break;
        const codec::FrameStep step =
            codec::ExamineInput(decoder_.get(), window.get() + position, available, inSync, firstFrame);
        if (step.byteCount <= 0 || (step.frame && position + step.byteCount > held)) break;  // cut off by the end
        if (step.frame && !index->Add(step, windowOffset + position)) return false;
        inSync = step.frame;
        firstFrame = firstFrame && !step.frame;
        position += step.byteCount;
    }
    index->Finish();
    frameIndex_ = std::move(index);
    return true;
}

// Nothing comes until the stream is read from elsewhere again: the decoder reports the end at once.
int64_t MP3FileReader::SeekToTheEnd(int64_t framePosition) {
    if (stream_->Seek(0, IHostStream::kFromEnd, nullptr) != kResultOk ||
        codec::RestartDecoderAt(decoder_.get(), false, 0, 0) != codec::kDecoderOk)
        return -1;
    codec::SignalEndOfInput(decoder_.get());
    endOfInput_ = true;
    inputRing_.Clear();
    sampleRing_.Clear();
    return framePosition;
}

int64_t MP3FileReader::Seek(int64_t framePosition) {
    if (!stream_ || !decoder_ || framePosition < 0) return -1;
    // The workers never touch the reader's own decoder: a seek that fails leaves their reading as it was.
    const int64_t position = RestartAtPosition(framePosition);
    if (position < 0) return position;
    parallel_.reset();  // the stretches in flight are dropped
    parallelFrom_.reset();
    if (threadCount_ > 0 && !endOfInput_) parallelFrom_ = position;
    return position;
}

int64_t MP3FileReader::RestartAtPosition(int64_t framePosition) {
    // Positions count delivered frames; the index counts decoded ones, the trim window's skip before them.
    const std::optional<codec::TrimRange> trim = codec::GetTrimRange(decoder_.get());
    if (trim && framePosition >= trim->totalFrameCount) return SeekToTheEnd(framePosition);
    // The start needs no index: decoding restarts where opening left it, so a host that seeks to 0 before
    // reading reads the file once.
    if (framePosition == 0) {
        const int64_t skipFrameCount = trim ? trim->skipFrameCount : 0;
        return RestartAt(0, codec::FrameIndex::Jump{0, true, skipFrameCount}, trim);
    }
    if (!frameIndex_) {
        // A walk that fails leaves the reading where it was, and the next seek tries again.
        int64_t readingAt = 0;
        if (stream_->Tell(&readingAt) != kResultOk) return -1;
        if (!BuildFrameIndex()) {
            frameIndex_.reset();
            SeekFromStart(stream_.get(), readingAt);
            return -1;
        }
    }
    const int64_t decodedPosition = framePosition + (trim ? trim->skipFrameCount : 0);
    const std::optional<codec::FrameIndex::Jump> jump = frameIndex_->JumpTo(decodedPosition);
    if (!jump) return SeekToTheEnd(framePosition);
    return RestartAt(framePosition, *jump, trim);
}

int64_t MP3FileReader::RestartAt(int64_t framePosition, const codec::FrameIndex::Jump& jump,
                                 const std::optional<codec::TrimRange>& trim) {
    if (!SeekFromStart(stream_.get(), audioStart_ + jump.byteOffset) ||
        codec::RestartDecoderAt(decoder_.get(), jump.streamStart, static_cast<uint64_t>(jump.discardFrameCount),
                                static_cast<uint32_t>(trim ? framePosition : 0)) != codec::kDecoderOk)
        return -1;
    endOfInput_ = false;
    inputRing_.Clear();
    sampleRing_.Clear();
    return framePosition;
}

int32_t MP3FileReader::Close() {
    int32_t result = kSucceeded;
    parallel_.reset();
    parallelFrom_.reset();
    if (decoder_ && codec::CloseDecoder(decoder_.release()) != codec::kDecoderOk) result = kFailed;
    stream_.Reset();
    return result;
}
