#include "mp3/segmented_encoding.h"

#include <algorithm>
#include <new>

#include "codec/segment_encoder.h"

std::unique_ptr<SegmentedEncoding> SegmentedEncoding::Create(const SegmentEncoderSettings& settings,
                                                             const SegmentPlan& plan, int32_t workerCount, Sink sink,
                                                             const ThreadStarter& starter) {
    if (workerCount < 0 || settings.channelCount < 1 || !plan.Segmented()) return nullptr;
    try {
        return std::unique_ptr<SegmentedEncoding>(
            new SegmentedEncoding(settings, plan, workerCount, std::move(sink), starter));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

SegmentedEncoding::SegmentedEncoding(const SegmentEncoderSettings& settings, const SegmentPlan& plan,
                                     int32_t workerCount, Sink sink, const ThreadStarter& starter)
    : settings_(settings),
      plan_(plan),
      sink_(std::move(sink)),
      workers_(
          workerCount, [settings](SegmentJob&& job) { return Encode(settings, std::move(job)); }, starter) {
    // Without workers a segment is done when submitted: one at a time is all there is to hold. With them,
    // enough to keep each busy while the owner joins, as far as the memory allowed for them reaches.
    const int64_t segmentByteCount =
        plan_.MaximumJobInputFrameCount() * settings_.channelCount * int64_t{sizeof(float)} + kEncoderByteCount;
    const int64_t wanted = std::max<int64_t>(1, int64_t{workers_.ThreadCount()} * kSegmentsInFlightPerThread);
    maximumInFlight_ = static_cast<int32_t>(std::clamp<int64_t>(kInFlightByteCount / segmentByteCount, 1, wanted));
    spareInputs_.reserve(static_cast<size_t>(maximumInFlight_) + 1);
    pending_.samples = TakeInputBuffer();
}

// Input buffers go round between the jobs, all of the same size, so that the memory they take is set once
// and not scattered over the allocator's arenas while the stream lasts.
std::vector<float> SegmentedEncoding::TakeInputBuffer() {
    if (!spareInputs_.empty()) {
        std::vector<float> buffer = std::move(spareInputs_.back());
        spareInputs_.pop_back();
        return buffer;
    }
    std::vector<float> buffer;
    buffer.reserve(static_cast<size_t>(plan_.MaximumJobInputFrameCount() * settings_.channelCount));
    return buffer;
}

void SegmentedEncoding::ReturnInputBuffer(std::vector<float>&& buffer) {
    buffer.clear();
    if (spareInputs_.size() < spareInputs_.capacity()) spareInputs_.push_back(std::move(buffer));
}

SegmentResult SegmentedEncoding::Encode(const SegmentEncoderSettings& settings, SegmentJob&& job) {
    SegmentResult result;
    codec::EncoderHandle handle = nullptr;
    if (codec::OpenEncoder(&handle, settings.inputSampleRate, settings.bitRate, settings.channelCount,
                           settings.highQuality, settings.mode, settings.vbrQuality) != codec::kEncoderOk)
        return result;
    result.encoder.reset(handle);
    result.run.firstFrameIndex = job.firstFrameIndex;
    const int64_t frameCount = static_cast<int64_t>(job.samples.size()) / settings.channelCount;
    result.ok =
        codec::EncodeSegment(handle, job.samples.data(), frameCount, job.last, result.run.bytes) == codec::kEncoderOk;
    result.samples = std::move(job.samples);
    return result;
}

bool SegmentedEncoding::Fail() {
    failed_ = true;
    return false;
}

bool SegmentedEncoding::Push(const float* samples, int64_t frameCount) {
    if (failed_ || finished_ || frameCount < 0 || (frameCount > 0 && !samples)) return Fail();
    const size_t channelCount = static_cast<size_t>(settings_.channelCount);
    while (frameCount > 0) {
        // Only as much as the next segment needs, so the input held stays a segment long.
        const int64_t feedEnd = plan_.InputFrameAt(plan_.FeedEndFrame(nextSubmitted_));
        const int64_t taken = std::clamp<int64_t>(feedEnd - inputFrameCount_, 1, frameCount);
        try {
            pending_.samples.insert(pending_.samples.end(), samples,
                                    samples + static_cast<size_t>(taken) * channelCount);
        } catch (const std::bad_alloc&) {
            return Fail();
        }
        samples += static_cast<size_t>(taken) * channelCount;
        frameCount -= taken;
        inputFrameCount_ += taken;
        if (inputFrameCount_ >= feedEnd && !SubmitSegment(false)) return false;
    }
    return Collect(false);
}

bool SegmentedEncoding::Finish() {
    if (failed_) return false;
    if (finished_) return nextTaken_ == nextSubmitted_;  // a second end changes nothing
    if (!SubmitSegment(true)) return false;
    while (nextTaken_ < nextSubmitted_)
        if (!Collect(true)) return false;
    return !failed_;
}

bool SegmentedEncoding::SubmitSegment(bool last) {
    while (nextSubmitted_ - nextTaken_ >= maximumInFlight_)
        if (!Collect(true)) return false;
    const size_t channelCount = static_cast<size_t>(settings_.channelCount);
    const int64_t segment = nextSubmitted_;
    SegmentJob job = std::move(pending_);
    pending_ = SegmentJob{};
    job.segment = segment;
    job.firstFrameIndex = plan_.EncoderStartFrame(segment);
    job.last = last;
    if (!last) {
        // The next segment's encoder starts within this one's input.
        const int64_t nextStart = plan_.InputFrameAt(plan_.EncoderStartFrame(segment + 1)) -
                                  plan_.InputFrameAt(plan_.EncoderStartFrame(segment));
        try {
            pending_.samples = TakeInputBuffer();
            pending_.samples.assign(
                job.samples.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(nextStart) * channelCount),
                job.samples.end());
        } catch (const std::bad_alloc&) {
            return Fail();
        }
    }
    if (!workers_.Submit(std::move(job))) return Fail();
    ++nextSubmitted_;
    finished_ = last;
    return true;
}

bool SegmentedEncoding::Collect(bool wait) {
    while (nextTaken_ < nextSubmitted_) {
        std::optional<SegmentResult> result = workers_.Take(nextTaken_, wait);
        if (!result) return !wait || Fail();
        ++nextTaken_;
        const bool absorbed = Absorb(*result);
        ReturnInputBuffer(std::move(result->samples));
        if (!absorbed) return Fail();
        if (wait) return true;
    }
    return true;
}

bool SegmentedEncoding::Absorb(SegmentResult& result) {
    if (!result.ok) return false;
    const int64_t segment = result.segment;
    const bool last = finished_ && segment + 1 == nextSubmitted_;
    const int64_t resultInputStart = plan_.InputFrameAt(plan_.EncoderStartFrame(segment));
    const int64_t resultInputEnd =
        resultInputStart + static_cast<int64_t>(result.samples.size()) / settings_.channelCount;
    if (segment == 0) {
        if (!joiner_.Start(std::move(result.run))) return false;
        current_ = std::move(result.encoder);
        currentFedInputFrame_ = resultInputEnd;
        currentEnded_ = last;
        return WriteSettled(last, segment);
    }
    int64_t windowBegin = plan_.JoinBeginFrame(segment);
    int64_t windowEnd = plan_.JoinEndFrame(segment);
    const int64_t windowFrameCount = windowEnd - windowBegin;
    std::optional<int64_t> join = joiner_.FindJoin(result.run, windowBegin, windowEnd);
    // No frame in the window fits: the earlier encoder goes on over this segment's input, a window at a
    // time, until a frame fits or the input ends.
    while (!join && currentFedInputFrame_ < resultInputEnd) {
        const int64_t offset = currentFedInputFrame_ - resultInputStart;
        if (offset < 0 || currentEnded_) return false;
        windowBegin = windowEnd;
        windowEnd += windowFrameCount;
        const int64_t feedEnd =
            std::min(resultInputEnd, plan_.InputFrameAt(windowEnd + SegmentPlan::kLookaheadFrameCount));
        const bool end = last && feedEnd == resultInputEnd;
        std::vector<uint8_t> bytes;
        float* samples =
            result.samples.data() + static_cast<size_t>(offset) * static_cast<size_t>(settings_.channelCount);
        if (codec::EncodeSegment(current_.get(), samples, feedEnd - currentFedInputFrame_, end, bytes) !=
                codec::kEncoderOk ||
            !joiner_.Append(bytes))
            return false;
        continuedInputFrameCount_ += feedEnd - currentFedInputFrame_;
        currentFedInputFrame_ = feedEnd;
        currentEnded_ = end;
        join = joiner_.FindJoin(result.run, windowBegin, windowEnd);
    }
    if (join) {
        if (!joiner_.Join(result.run, *join)) return false;
        try {
            joinFrames_.push_back(*join);
        } catch (const std::bad_alloc&) {
            return false;
        }
        current_ = std::move(result.encoder);
        currentFedInputFrame_ = resultInputEnd;
        currentEnded_ = last;
    } else {
        ++continuedSegmentCount_;  // the earlier encoder made the whole segment
    }
    return WriteSettled(last, segment);
}

bool SegmentedEncoding::WriteSettled(bool last, int64_t segment) {
    settled_.clear();
    writtenFrameCount_ +=
        joiner_.TakeSettled(last ? std::nullopt : std::optional<int64_t>(plan_.JoinBeginFrame(segment + 1)), settled_);
    if (settled_.empty()) return true;
    writtenByteCount_ += static_cast<int64_t>(settled_.size());
    return sink_(settled_.data(), settled_.size());
}
