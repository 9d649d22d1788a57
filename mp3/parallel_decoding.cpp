#include "mp3/parallel_decoding.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Sizes in sample frames, counted in MPEG-1 frames (two of MPEG-2's).
constexpr int64_t kFrame = 1152;
// A stretch is long enough that its warm-up (a few frames) costs little, short enough that a file of a few
// minutes keeps every worker busy.
constexpr int64_t kShortestStretch = 24 * kFrame;
constexpr int64_t kLongestStretch = 256 * kFrame;
constexpr int64_t kStretchesPerWorker = 4;
// Decoded past a stretch's end, the samples its successor must begin with.
constexpr int64_t kCheckedFrameCount = 2 * kFrame;
// Samples of the check that are not zero: silence says nothing about the synthesis phase.
constexpr size_t kTellingSampleCount = 1152;
// The end of the stream is left to one decoder, which meets it as reading from the start does.
constexpr int64_t kTailFrameCount = 4 * kFrame;
// Bytes beyond the last frame a worker needs: a step is offered a whole chunk, and a free-format stream's
// library reads a frame ahead.
constexpr int64_t kChunkByteCount = 1024;
constexpr int64_t kBytesAfterTheLastFrame = 3 * kChunkByteCount;
// Decoded samples of the stretches in flight, whatever the thread count.
constexpr int64_t kSampleBudgetByteCount = 40 * 1024 * 1024;
constexpr int32_t kDecodeBufferSampleCount = 12000;
constexpr int32_t kQueuedJobCount = 8;

// The successor's first samples are those its predecessor decoded on past its end, bit for bit, and enough
// of them are not silent to tell.
bool ContinuesFrom(const ParallelDecoding::Samples& after, const ParallelDecoding::Samples& next, size_t checkedCount) {
    if (after.Count() < checkedCount || next.Count() < checkedCount) return false;
    if (std::memcmp(after.Begin(), next.Begin(), checkedCount * sizeof(float)) != 0) return false;
    return static_cast<size_t>(std::count_if(after.Begin(), after.Begin() + checkedCount,
                                             [](float s) { return s != 0.0f; })) >= kTellingSampleCount;
}

}  // namespace

std::unique_ptr<ParallelDecoding> ParallelDecoding::Start(int32_t threadCount, Source source, int64_t position,
                                                          const ThreadStarter& starter) {
    if (threadCount < 1 || !source.stream || !source.index || source.channels <= 0 || !source.openDecoder)
        return nullptr;
    const std::optional<Plan> plan = MakePlan(source, threadCount, position);
    if (!plan) return nullptr;
    std::unique_ptr<ParallelDecoding> decoding(new (std::nothrow) ParallelDecoding(std::move(source), *plan));
    if (!decoding) return nullptr;
    try {
        decoding->workers_ =
            std::make_unique<OrderedWorkers<Job, Result>>(threadCount, &ParallelDecoding::Decode, starter);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (decoding->workers_->ThreadCount() == 0) return nullptr;
    while (decoding->nextSubmitted_ < decoding->plan_.stretchCount &&
           decoding->nextSubmitted_ < decoding->plan_.inFlightCount)
        decoding->SubmitNext(false);
    decoding->workers_->WakeAll();
    return decoding;
}

ParallelDecoding::ParallelDecoding(Source source, Plan plan) : source_(std::move(source)), plan_(plan) {}

ParallelDecoding::~ParallelDecoding() {
    dropping_ = true;
    workers_.reset();
}

std::optional<codec::FrameIndex::Jump> ParallelDecoding::JumpFor(const Source& source, int64_t position) {
    const int64_t skipFrameCount = source.trim ? source.trim->skipFrameCount : 0;
    if (position == 0) return codec::FrameIndex::Jump{0, true, skipFrameCount};
    return source.index->JumpTo(position + skipFrameCount);
}

// The stream offset up to which a worker reads to decode up to `endPosition` and the check after it; nothing
// when that comes near the end of the stream, which one decoder meets.
std::optional<int64_t> ParallelDecoding::BytesEndFor(const Source& source, int64_t endPosition) {
    const int64_t skipFrameCount = source.trim ? source.trim->skipFrameCount : 0;
    const std::optional<int64_t> frameStart =
        source.index->FrameStartFor(endPosition + kCheckedFrameCount + skipFrameCount + 3 * kFrame);
    if (!frameStart) return std::nullopt;
    const int64_t bytesEnd = source.audioStart + *frameStart + kBytesAfterTheLastFrame;
    if (bytesEnd + kChunkByteCount > source.streamByteCount) return std::nullopt;
    return bytesEnd;
}

std::optional<ParallelDecoding::Plan> ParallelDecoding::MakePlan(const Source& source, int32_t threadCount,
                                                                 int64_t position) {
    const int64_t skipFrameCount = source.trim ? source.trim->skipFrameCount : 0;
    if (!source.index->Uniform()) return std::nullopt;
    int64_t total = source.index->SampleFrameCount() - skipFrameCount;
    if (source.trim) total = std::min<int64_t>(total, source.trim->totalFrameCount);
    const int64_t limit = total - kCheckedFrameCount - kTailFrameCount;
    if (position < 0 || position >= limit) return std::nullopt;

    Plan plan;
    plan.firstPosition = position;
    // Jobs queued beyond one per worker: a worker that finds none sleeps until the next is submitted, and waking
    // it may take the reader's processor.
    plan.inFlightCount = threadCount + std::min(threadCount, kQueuedJobCount);
    // The stretches in flight, the one being delivered and the one before it.
    const int64_t heldStretchCount = plan.inFlightCount + 2;
    const int64_t affordable = kSampleBudgetByteCount / (heldStretchCount * source.channels * int64_t{sizeof(float)}) -
                               kCheckedFrameCount - kFrame;
    plan.stretchFrameCount = std::min(
        std::clamp((limit - position) / (kStretchesPerWorker * threadCount), kShortestStretch, kLongestStretch),
        affordable);
    if (plan.stretchFrameCount < kFrame) return std::nullopt;
    plan.endPosition = limit;
    for (int64_t start = position; start < limit; start += plan.stretchFrameCount) {
        const int64_t end = std::min(start + plan.stretchFrameCount, limit);
        if (!BytesEndFor(source, end)) {
            plan.endPosition = start;
            break;
        }
        ++plan.stretchCount;
    }
    if (plan.stretchCount < 2) return std::nullopt;
    return plan;
}

int64_t ParallelDecoding::StretchStart(int64_t stretch) const {
    return plan_.firstPosition + stretch * plan_.stretchFrameCount;
}

int64_t ParallelDecoding::StretchEnd(int64_t stretch) const {
    return std::min(StretchStart(stretch + 1), plan_.endPosition);
}

// A stretch that cannot be read gets no result, which ends the parallel reading when its turn comes.
bool ParallelDecoding::SubmitNext(bool wake) {
    if (nextSubmitted_ >= plan_.stretchCount) return false;
    const int64_t stretch = nextSubmitted_++;
    const int64_t start = StretchStart(stretch), end = StretchEnd(stretch);
    const std::optional<codec::FrameIndex::Jump> jump = JumpFor(source_, start);
    const std::optional<int64_t> bytesEnd = BytesEndFor(source_, end);
    if (!jump || !bytesEnd) return false;
    Job job;
    job.jump = *jump;
    job.deliveredFrameCount = source_.trim ? static_cast<uint32_t>(start) : 0;
    job.byteOffset = source_.audioStart + jump->byteOffset;
    job.wantedSampleCount = (end - start + kCheckedFrameCount) * source_.channels;
    job.dropping = &dropping_;
    job.source = &source_;
    const int64_t byteCount = *bytesEnd - job.byteOffset;
    if (byteCount <= 0 || byteCount > std::numeric_limits<int32_t>::max()) return false;
    const size_t capacity = static_cast<size_t>(job.wantedSampleCount) + kDecodeBufferSampleCount;
    if (!spareSamples_.empty() && spareSamples_.back().capacity >= capacity) {
        job.samples = std::move(spareSamples_.back());
        spareSamples_.pop_back();
    } else {
        job.samples.data.reset(new (std::nothrow) float[capacity]);
        job.samples.capacity = capacity;
        if (!job.samples.data) return false;
    }
    job.samples.first = job.samples.end = 0;
    if (!spareDecoders_.empty()) {
        job.decoder = std::move(spareDecoders_.back());
        spareDecoders_.pop_back();
    }
    try {
        job.bytes.resize(static_cast<size_t>(byteCount));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (source_.stream->Seek(job.byteOffset, IHostStream::kFromStart, nullptr) != kResultOk ||
        ReadFully(source_.stream, job.bytes.data(), static_cast<int32_t>(byteCount)) != byteCount)
        return false;
    return workers_->Submit(stretch, std::move(job), wake);
}

// Decodes as the reader does, step by step over chunks of the stream; any step the library complains about
// leaves the stretch undecoded, for one decoder to meet as reading from the start does.
ParallelDecoding::Result ParallelDecoding::Decode(Job&& job) {
    Result result;
    result.samples = std::move(job.samples);
    DecoderPtr decoder = job.decoder ? std::move(job.decoder) : job.source->openDecoder();
    if (!decoder ||
        codec::RestartDecoderAt(decoder.get(), job.jump.streamStart, static_cast<uint64_t>(job.jump.discardFrameCount),
                                job.deliveredFrameCount) != codec::kDecoderOk)
        return result;
    Samples& samples = result.samples;
    const int32_t byteCount = static_cast<int32_t>(job.bytes.size());
    int32_t position = 0;
    while (static_cast<int64_t>(samples.end) < job.wantedSampleCount) {
        if (job.dropping->load(std::memory_order_relaxed)) return result;
        const int32_t chunkByteCount = std::min<int32_t>(byteCount - position, kChunkByteCount);
        int32_t consumed = 0, produced = 0;
        const int32_t status =
            codec::DecodeFrame(decoder.get(), job.bytes.data() + position, chunkByteCount, &consumed,
                               samples.data.get() + samples.end, kDecodeBufferSampleCount, &produced);
        if (status != codec::kDecoderOk) return result;
        if (consumed == 0 && produced == 0) {
            if (chunkByteCount == 0) return result;
            ++position;  // no frame starts here: resynchronise a byte further on, as the reader does
            continue;
        }
        position += consumed;
        samples.end += static_cast<size_t>(produced);
    }
    result.decoded = true;
    result.decoder = std::move(decoder);
    result.byteOffset = job.byteOffset + position;
    return result;
}

// The stretch's memory and decoder serve a later one.
void ParallelDecoding::Recycle(Result& stretch) {
    try {
        if (stretch.samples.data) spareSamples_.push_back(std::move(stretch.samples));
        if (stretch.decoder) spareDecoders_.push_back(std::move(stretch.decoder));
    } catch (const std::bad_alloc&) {
        // Dropped instead.
    }
}

bool ParallelDecoding::TakeNext() {
    const int64_t stretch = nextTaken_++;
    std::optional<Result> result = workers_->Take(stretch);
    while (nextSubmitted_ < plan_.stretchCount && nextSubmitted_ - nextTaken_ < plan_.inFlightCount) SubmitNext();
    bool counts = result && result->decoded;
    if (counts && previous_)
        counts = ContinuesFrom(previous_->samples, result->samples,
                               static_cast<size_t>(kCheckedFrameCount * source_.channels));
    if (counts && previous_) {
        Recycle(*previous_);
        previous_.reset();
    }
    if (!counts) {
        if (result) Recycle(*result);
        if (previous_) {
            HandOverFrom(*previous_);
        } else {
            handover_ = Handover{};
            handedOver_ = true;
        }
        return false;
    }
    current_ = std::move(result);
    currentRegion_ = (StretchEnd(stretch) - StretchStart(stretch)) * source_.channels;
    cursor_ = 0;
    return true;
}

void ParallelDecoding::HandOverFrom(Result& stretch) {
    handover_.decoder = std::move(stretch.decoder);
    handover_.byteOffset = stretch.byteOffset;
    handover_.samples = std::move(stretch.samples);
    handedOver_ = true;
}

int32_t ParallelDecoding::Read(float* buffer, int32_t sampleCount) {
    int32_t delivered = 0;
    while (!handedOver_ && delivered < sampleCount) {
        if (!current_ && !TakeNext()) break;
        Samples& samples = current_->samples;
        const int32_t count =
            static_cast<int32_t>(std::min<int64_t>(sampleCount - delivered, currentRegion_ - cursor_));
        std::memcpy(buffer + delivered, samples.Begin() + cursor_, static_cast<size_t>(count) * sizeof(float));
        cursor_ += count;
        delivered += count;
        if (cursor_ < currentRegion_) continue;
        // Only the samples past its end stay: the successor is checked by them, or one decoder goes on.
        samples.first += static_cast<size_t>(currentRegion_);
        previous_ = std::move(current_);
        current_.reset();
        if (nextTaken_ == plan_.stretchCount) HandOverFrom(*previous_);
    }
    return delivered;
}
