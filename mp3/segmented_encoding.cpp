/*
 * Encodes a stream as overlapping segments, each on its own encoder, and joins their frames into
 * one run. Push copies input into blocks for the open segment and, where the two overlap, for the
 * next one as well; closing a segment opens its successor with what was gathered. Collect takes
 * results strictly by segment number, Absorb joins each to the frames before it, and WriteSettled
 * passes on what is final. Blocks circulate from the pool through jobs and results and must come
 * back, or Push runs out of them. A failure sets a flag that nothing clears.
 */
#include "mp3/segmented_encoding.h"

#include <algorithm>
#include <limits>
#include <new>

#include "codec/segment_encoder.h"

bool SegmentsKeepWholeInput(const SegmentEncoderSettings& settings, int32_t outputSampleRate) {
    return settings.mode != codec::kEncoderFixedBitRate ||
           !codec::WideningAlwaysMakesRoom(outputSampleRate, settings.bitRate);
}

std::unique_ptr<SegmentedEncoding> SegmentedEncoding::Create(const SegmentEncoderSettings& settings,
                                                             const SegmentPlan& plan, int32_t workerCount, Sink sink,
                                                             const ThreadStarter& starter) {
    if (workerCount < 0 || settings.channelCount < 1 || !plan.Segmented()) return nullptr;
    std::unique_ptr<SegmentedEncoding> encoding;
    try {
        // A plain new, since the constructor is private and out of reach for std::make_unique.
        encoding.reset(new SegmentedEncoding(settings, plan, workerCount, std::move(sink), starter));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // Segment 0 opens here, so Push finds an open input from its first call on.
    if (!encoding->OpenSegment(0)) return nullptr;
    return encoding;
}

// The pool's limit is a number of blocks: in stereo a block is 4096 * 2 floats, 32768 bytes, so 40
// MiB make 1280 blocks. The limit in flight is two segments a thread, capped: 4 threads give 8, 10
// or more give 20.
SegmentedEncoding::SegmentedEncoding(const SegmentEncoderSettings& settings, const SegmentPlan& plan,
                                     int32_t workerCount, Sink sink, const ThreadStarter& starter)
    : settings_(settings),
      plan_(plan),
      sink_(std::move(sink)),
      keepingAll_(plan.WholeInputKept() || SegmentsKeepWholeInput(settings, plan.OutputSampleRate())),
      pool_(static_cast<size_t>(kChunkFrameCount * settings.channelCount),
            static_cast<size_t>(kInputByteCount / (kChunkFrameCount * settings.channelCount * int64_t{sizeof(float)}))),
      workers_(
          workerCount, [this](SegmentJob&& job) { return Encode(std::move(job)); }, starter) {
    // Without workers a segment is done when submitted: one at a time is all there is to hold.
    maximumInFlight_ = workers_.ThreadCount() == 0
                           ? 1
                           : std::min(workers_.ThreadCount() * kSegmentsInFlightPerThread, kMaximumSegmentsInFlight);
}

// A worker waiting for the open segment's input must not keep the threads from stopping.
SegmentedEncoding::~SegmentedEncoding() {
    // This has to happen in the body: the members go afterwards, workers_ first, and its
    // destructor joins the threads.
    if (openInput_) openInput_->Abandon();
}

// On a worker: each block goes back as soon as the encoder has taken it, but those an earlier encoder may
// have to go on over.
SegmentResult SegmentedEncoding::Encode(SegmentJob&& job) {
    SegmentResult result;
    result.encoder = std::move(job.encoder);
    codec::EncoderHandle handle = result.encoder.get();
    // Without an encoder the loop below still runs, to empty the input.
    bool ok = handle != nullptr;
    result.run.firstFrameIndex = job.firstFrameIndex;
    result.run.bytes = std::move(job.frames);
    const int64_t channelCount = settings_.channelCount;
    int64_t frame = 0;  // the job's input frame at which the block starts
    for (size_t index = 0;; ++index) {
        // Goes on after a failure too: each block must return to the pool, or the owner could wait
        // for it in TakeChunk.
        std::optional<std::vector<float>> chunk = job.input->Next();
        if (!chunk) break;
        const int64_t frameCount = static_cast<int64_t>(chunk->size()) / channelCount;
        ok =
            ok && codec::EncodeSegment(handle, chunk->data(), frameCount, false, result.run.bytes) == codec::kEncoderOk;
        bool kept = false;
        // Keeps a block that overlaps the half-open kept range at all. With a range of [5000,
        // 9000) the blocks at 4096 and 8192 stay, the one at 0 does not, and firstKeptChunk
        // becomes 1. The kept blocks are therefore consecutive, which Continue relies on.
        if (ok && frame < job.keptEndFrame && frame + frameCount > job.keptBeginFrame) {
            try {
                result.keptChunks.push_back(std::move(*chunk));
                if (result.keptChunks.size() == 1) result.firstKeptChunk = index;
                kept = true;
            } catch (const std::bad_alloc&) {
                // A push_back that throws leaves the block in `chunk`, so it still goes back to
                // the pool below.
                ok = false;
            }
        }
        // The owner waits for a few blocks at a time, not for each.
        if (!kept && pool_.Give(std::move(*chunk)) == kChunksPerWake) workers_.Notify();
        frame += frameCount;
    }
    // Only the stream's last segment ends its encoder. The others stay open, so that Continue can
    // feed them more input.
    if (ok && job.input->Last())
        ok = codec::EncodeSegment(handle, nullptr, 0, true, result.run.bytes) == codec::kEncoderOk;
    result.inputFrameCount = frame;
    result.ok = ok;
    return result;
}

// Returns false so that callers can fail and return in one statement; Push and Finish check the
// flag first.
bool SegmentedEncoding::Fail() {
    failed_ = true;
    return false;
}

std::optional<std::vector<float>> SegmentedEncoding::TakeChunk() {
    for (;;) {
        if (std::optional<std::vector<float>> chunk = pool_.Take()) return chunk;
        // All blocks are out, in input no encoder has taken yet and in kept input: a worker hands some back
        // as it encodes, and the oldest result its kept ones once joined.
        if (nextTaken_ == nextSubmitted_) return std::nullopt;  // without memory
        // Either enough free blocks or the oldest result ends this wait. If it was the result and
        // no block is free, collecting it gives back its kept blocks, and the loop tries the pool
        // again.
        workers_.WaitFor(nextTaken_, [this] { return pool_.Available(kChunksPerWake); });
        if (!pool_.Available(1) && !Collect(true)) return std::nullopt;
    }
}

bool SegmentedEncoding::Append(std::vector<float>& chunk, const std::function<bool(std::vector<float>&&)>& full,
                               const float* samples, int64_t frameCount) {
    const size_t chunkSampleCount = pool_.ChunkSampleCount();
    size_t remaining = static_cast<size_t>(frameCount) * static_cast<size_t>(settings_.channelCount);
    while (remaining > 0) {
        // Zero capacity means that no block is held; a partly filled one stays in `chunk` from one
        // call to the next.
        if (chunk.capacity() == 0) {
            std::optional<std::vector<float>> taken = TakeChunk();
            if (!taken) return false;
            chunk = std::move(*taken);
        }
        // With 8000 of a stereo block's 8192 samples filled and 500 to add, 192 go in here and 308
        // into the next block.
        const size_t count = std::min(remaining, chunkSampleCount - chunk.size());
        chunk.insert(chunk.end(), samples, samples + count);  // within the reserved capacity
        samples += count;
        remaining -= count;
        if (chunk.size() == chunkSampleCount) {
            if (!full(std::move(chunk))) return false;
            // A fresh vector has no capacity for certain, whatever `full` left behind, so the next
            // round takes a new block.
            chunk = std::vector<float>();
        }
    }
    return true;
}

bool SegmentedEncoding::Push(const float* samples, int64_t frameCount) {
    // Input after Finish counts as a failure; zero frames are fine, even with a null pointer.
    if (failed_ || finished_ || frameCount < 0 || (frameCount > 0 && !samples)) return Fail();
    const size_t channelCount = static_cast<size_t>(settings_.channelCount);
    // Reads openInput_ when called, so it follows the change of segment within one Push.
    auto toOpen = [this](std::vector<float>&& chunk) { return openInput_->Add(std::move(chunk)); };
    auto toNext = [this](std::vector<float>&& chunk) {
        try {
            nextChunks_.push_back(std::move(chunk));
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    };
    while (frameCount > 0) {
        // The open segment takes input up to its feed end; the next one's from its encoder's start on.
        const int64_t feedEnd = plan_.InputFrameAt(plan_.FeedEndFrame(openSegment_));
        const int64_t nextStart = plan_.InputFrameAt(plan_.EncoderStartFrame(openSegment_ + 1));
        // Each round stops at the nearer boundary, so all its samples have the same destinations.
        // With 7000 frames in, the next start at 8000 and the feed end at 10000, a push of 5000
        // takes 1000 for the open segment, then 2000 for both; the segment closes and the last
        // 2000 are split by the new boundaries.
        int64_t taken = std::min(frameCount, feedEnd - inputFrameCount_);
        if (inputFrameCount_ < nextStart) taken = std::min(taken, nextStart - inputFrameCount_);
        if (!Append(openChunk_, toOpen, samples, taken)) return Fail();
        if (inputFrameCount_ >= nextStart && !Append(nextChunk_, toNext, samples, taken)) return Fail();
        samples += static_cast<size_t>(taken) * channelCount;
        frameCount -= taken;
        inputFrameCount_ += taken;
        if (inputFrameCount_ == feedEnd && !CloseSegment(false)) return false;
    }
    // Joins and writes what is already done, without waiting for the rest.
    return Collect(false);
}

bool SegmentedEncoding::Finish() {
    if (failed_) return false;
    if (finished_) return nextTaken_ == nextSubmitted_;  // a second end changes nothing
    if (!CloseSegment(true)) return false;
    // Each round waits for one result, the oldest, so the frames reach the sink in order.
    while (nextTaken_ < nextSubmitted_)
        if (!Collect(true)) return false;
    return !failed_;
}

bool SegmentedEncoding::OpenSegment(int64_t segment) {
    SegmentJob job;
    job.segment = segment;
    job.firstFrameIndex = plan_.EncoderStartFrame(segment);
    // The plan counts from the stream's start, the job from its own: if the earlier feed ends at
    // input frame 10000 and this job starts at 8000, its kept range begins at 2000.
    const int64_t jobStart = plan_.InputFrameAt(job.firstFrameIndex);
    // The begin stays 0 here, so every block of the job is kept.
    if (keepingAll_) {
        job.keptEndFrame = std::numeric_limits<int64_t>::max();
    } else if (segment > 0) {
        // From where the earlier encoder's input ends, as far as it may go on.
        job.keptBeginFrame = plan_.InputFrameAt(plan_.FeedEndFrame(segment - 1)) - jobStart;
        job.keptEndFrame = plan_.InputFrameAt(plan_.ContinuationEndFrame(segment)) - jobStart;
    }
    codec::EncoderHandle handle = nullptr;
    if (codec::OpenEncoder(&handle, settings_.inputSampleRate, settings_.bitRate, settings_.channelCount,
                           settings_.highQuality, settings_.mode, settings_.vbrQuality) != codec::kEncoderOk)
        return Fail();
    job.encoder.reset(handle);
    try {
        job.input = std::make_shared<SegmentInput>();
        job.frames.reserve(
            static_cast<size_t>(FrameByteBound(plan_.InputFrameAt(plan_.FeedEndFrame(segment)) - jobStart)));
    } catch (const std::bad_alloc&) {
        return Fail();
    }
    // What came in for it while the segment before still took input.
    for (std::vector<float>& chunk : nextChunks_)
        if (!job.input->Add(std::move(chunk))) return Fail();
    nextChunks_.clear();
    // The partly filled block moves over as well, and Push goes on filling it for this segment.
    openChunk_ = std::move(nextChunk_);
    nextChunk_ = std::vector<float>();
    openSegment_ = segment;
    openInput_ = job.input;
    // Without threads, Submit would run the job at once, on the very thread that still has to
    // supply its input. The job waits for CloseSegment instead.
    if (workers_.ThreadCount() == 0) {
        openJob_ = std::move(job);
        return true;
    }
    return Submit(std::move(job));
}

bool SegmentedEncoding::CloseSegment(bool last) {
    // This may be the job's one block that is not full; no other may follow it, as Continue finds
    // frames by dividing by the block size.
    if (!openChunk_.empty()) {
        if (!openInput_->Add(std::move(openChunk_))) return Fail();
    } else if (openChunk_.capacity() > 0) {
        pool_.Give(std::move(openChunk_));
    }
    openChunk_ = std::vector<float>();
    // Tells the encoding side that no more input comes, and whether it must also end the encoder.
    openInput_->Close(last);
    openInput_.reset();
    if (workers_.ThreadCount() == 0 && !Submit(std::move(openJob_))) return false;
    // Set after Submit, not before: Submit may absorb the preceding segment while nextSubmitted_
    // still points just past it, and Absorb would then take that one for the last.
    finished_ = last;
    if (!last) return OpenSegment(openSegment_ + 1);
    // No segment follows, and the open one has received the same samples, so these blocks are
    // spare.
    for (std::vector<float>& chunk : nextChunks_) pool_.Give(std::move(chunk));
    nextChunks_.clear();
    if (nextChunk_.capacity() > 0) pool_.Give(std::move(nextChunk_));
    return true;
}

// At the limit the oldest result is joined first, which frees its place. Without threads the limit
// is 1, so each segment is joined before the next one is encoded.
bool SegmentedEncoding::Submit(SegmentJob&& job) {
    while (nextSubmitted_ - nextTaken_ >= maximumInFlight_)
        if (!Collect(true)) return false;
    if (!workers_.Submit(std::move(job))) return Fail();
    ++nextSubmitted_;
    return true;
}

int64_t SegmentedEncoding::FrameByteBound(int64_t inputFrameCount) const {
    // The largest frame of the stream's bit rate, or of any (320 kbit/s in MPEG-1, 160 below) for the other
    // modes; a frame more for the rounding and the encoder's end.
    const int64_t outputRate = plan_.OutputSampleRate();
    const int64_t frameSampleCount = outputRate >= 32000 ? 1152 : 576;
    const int64_t bitRate = settings_.mode == codec::kEncoderFixedBitRate ? settings_.bitRate
                            : outputRate >= 32000                         ? 320000
                                                                          : 160000;
    // At 44100 Hz and 128 kbit/s: 144 * 128000 / 44100 is 417, plus 1 for the padding makes 418
    // bytes. Input of 441000 frames at the same rate gives 382 + 2 frames, so 384 * 418 bytes
    // before the extra room.
    const int64_t frameByteCount = frameSampleCount / 8 * bitRate / outputRate + 1;
    const int64_t frameCount =
        inputFrameCount * outputRate / (int64_t{settings_.inputSampleRate} * frameSampleCount) + 2;
    // and room for the library's bound of one call beyond them.
    return frameCount * frameByteCount + int64_t{codec::OutputCapacityFor(kChunkFrameCount)};
}

// With `wait` it takes exactly one result, blocking for it; without, it takes results until the
// oldest is not ready, even if later ones are.
bool SegmentedEncoding::Collect(bool wait) {
    while (nextTaken_ < nextSubmitted_) {
        std::optional<SegmentResult> result = workers_.Take(nextTaken_, wait);
        // Having nothing yet is normal without `wait`; after a wait it is a failure.
        if (!result) return !wait || Fail();
        ++nextTaken_;
        // The kept blocks go back only after Absorb, which may read them in Continue, and they go
        // back even if it fails.
        const bool absorbed = Absorb(*result);
        for (std::vector<float>& chunk : result->keptChunks) pool_.Give(std::move(chunk));
        if (!absorbed) return Fail();
        if (wait) return true;
    }
    return true;
}

// Requires that the range from currentFedInputFrame_ to `end` lies within the kept blocks. It is
// copied into one contiguous buffer, as the encoder takes a single run of samples.
bool SegmentedEncoding::Continue(const SegmentResult& result, int64_t keptStart, int64_t end, bool last) {
    const int64_t channelCount = settings_.channelCount;
    std::vector<float> samples;
    try {
        samples.reserve(static_cast<size_t>((end - currentFedInputFrame_) * channelCount));
        for (int64_t frame = currentFedInputFrame_; frame < end;) {
            // With keptStart 4096, frame 10000 lies 5904 frames in: block 1, offset 1808, leaving
            // 2288 frames of that block.
            const int64_t chunk = (frame - keptStart) / kChunkFrameCount;
            const int64_t offset = (frame - keptStart) % kChunkFrameCount;
            const std::vector<float>& source = result.keptChunks[static_cast<size_t>(chunk)];
            const int64_t frameCount =
                std::min(end - frame, static_cast<int64_t>(source.size()) / channelCount - offset);
            samples.insert(samples.end(), source.begin() + static_cast<std::ptrdiff_t>(offset * channelCount),
                           source.begin() + static_cast<std::ptrdiff_t>((offset + frameCount) * channelCount));
            frame += frameCount;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::vector<uint8_t> bytes;
    if (codec::EncodeSegment(current_.get(), samples.data(), end - currentFedInputFrame_, last, bytes) !=
            codec::kEncoderOk ||
        !joiner_.Append(bytes))
        return false;
    continuedInputFrameCount_ += end - currentFedInputFrame_;
    // Moves on only after both the encoder and the joiner succeeded.
    currentFedInputFrame_ = end;
    currentEnded_ = last;
    return true;
}

bool SegmentedEncoding::Absorb(SegmentResult& result) {
    if (!result.ok) return false;
    const int64_t segment = result.segment;
    // Both conditions are needed: earlier segments may still be absorbed after finished_ is set.
    const bool last = finished_ && segment + 1 == nextSubmitted_;
    const int64_t resultInputStart = plan_.InputFrameAt(plan_.EncoderStartFrame(segment));
    const int64_t resultInputEnd = resultInputStart + result.inputFrameCount;
    // The first segment has nothing to join to: its run starts the stream, and its encoder is the
    // one later segments must take over from.
    if (segment == 0) {
        if (!joiner_.Start(std::move(result.run))) return false;
        current_ = std::move(result.encoder);
        currentFedInputFrame_ = resultInputEnd;
        currentEnded_ = last;
        return WriteSettled(last, segment);
    }
    // The kept input: whole blocks of the job, from the first kept one on.
    const int64_t keptStart = resultInputStart + static_cast<int64_t>(result.firstKeptChunk) * kChunkFrameCount;
    int64_t keptEnd = keptStart;
    for (const std::vector<float>& chunk : result.keptChunks)
        keptEnd += static_cast<int64_t>(chunk.size()) / settings_.channelCount;
    int64_t windowBegin = plan_.JoinBeginFrame(segment);
    int64_t windowEnd = plan_.JoinEndFrame(segment);
    const int64_t windowFrameCount = windowEnd - windowBegin;
    std::optional<int64_t> join = joiner_.FindJoin(result.run, windowBegin, windowEnd);
    // No frame in the window fits: the earlier encoder goes on over this segment's kept input, a window at
    // a time, until a frame fits or that input ends.
    while (!join && currentFedInputFrame_ < keptEnd) {
        // Continuing needs gapless input and an encoder that has not been ended.
        if (currentFedInputFrame_ < keptStart || currentEnded_) return false;
        // The window slides by its own length: after frames 100 to 110 come 110 to 120. Frames
        // already found unfit are not tried again.
        windowBegin = windowEnd;
        windowEnd += windowFrameCount;
        // Feeds past the window by the lookahead, as the encoder needs later input to complete the
        // window's frames, but never past what was kept.
        const int64_t feedEnd = std::min(keptEnd, plan_.InputFrameAt(windowEnd + SegmentPlan::kLookaheadFrameCount));
        if (!Continue(result, keptStart, feedEnd, last && feedEnd == resultInputEnd)) return false;
        join = joiner_.FindJoin(result.run, windowBegin, windowEnd);
    }
    // Without a join there are two cases: the earlier encoder took this segment's whole input and
    // simply stays in charge, or input after the kept part remains that it cannot get, and a join
    // has to be forced.
    const bool widening = !join && currentFedInputFrame_ < resultInputEnd;
    if (widening) {
        // The input beyond is gone: the first frame from the window on that a wider frame before it makes
        // room for.
        join = joiner_.FindJoin(result.run, plan_.JoinBeginFrame(segment), joiner_.EndFrameIndex() + 1, true);
        if (!join) return false;
    }
    if (join) {
        if (!joiner_.Join(result.run, *join, widening)) return false;
        try {
            joinFrames_.push_back(*join);
        } catch (const std::bad_alloc&) {
            return false;
        }
        // From here on the stream's frames come from this segment's encoder, and the earlier one
        // is released.
        current_ = std::move(result.encoder);
        currentFedInputFrame_ = resultInputEnd;
        currentEnded_ = last;
    } else {
        ++continuedSegmentCount_;  // the earlier encoder made the whole segment
    }
    return WriteSettled(last, segment);
}

// The next join cannot come before the next segment's window begins, so that is the limit for what
// is final; after the last segment there is no limit. The buffer is reused between calls.
bool SegmentedEncoding::WriteSettled(bool last, int64_t segment) {
    settled_.clear();
    writtenFrameCount_ +=
        joiner_.TakeSettled(last ? std::nullopt : std::optional<int64_t>(plan_.JoinBeginFrame(segment + 1)), settled_);
    // The sink is not called for nothing.
    if (settled_.empty()) return true;
    writtenByteCount_ += static_cast<int64_t>(settled_.size());
    return sink_(settled_.data(), settled_.size());
}
