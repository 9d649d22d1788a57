#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "codec/decoder.h"
#include "codec/frame_index.h"
#include "host/host_stream.h"
#include "mp3/ordered_workers.h"
#include "mp3/thread_starter.h"

struct DecoderCloser {
    void operator()(codec::Decoder* decoder) const { codec::CloseDecoder(decoder); }
};
using DecoderPtr = std::unique_ptr<codec::Decoder, DecoderCloser>;

// Decoding ahead on worker threads: the stream from a position on, cut into stretches that each start from a
// jump as a seek makes it, each on a decoder of its own; the stretches come out in order. A stretch counts
// only when its first samples equal those its predecessor decoded past its own end, so a jump that would not
// come out exactly as reading on (a frame the library rejects shifts its synthesis phase, invisibly to the
// frame walk) is never delivered. When a stretch does not count, and after the last one, the reading goes on
// with one decoder: the predecessor's, whose state is that of a read from the first stretch on.
class ParallelDecoding {
public:
    struct Source {
        IHostStream* stream = nullptr;  // read on the caller's thread only
        int64_t audioStart = 0;
        int64_t streamByteCount = 0;
        int32_t channels = 0;
        const codec::FrameIndex* index = nullptr;  // outlives this
        std::optional<codec::TrimRange> trim;
        std::function<DecoderPtr()> openDecoder;  // a decoder as the reader opened its own; called on workers
    };

    // Decoded samples, in memory the caller's thread allocates and reuses: a worker's own would stay with
    // its thread's allocator arena, one per thread.
    struct Samples {
        std::unique_ptr<float[]> data;
        size_t capacity = 0;
        size_t first = 0;  // the samples not yet used
        size_t end = 0;
        size_t Count() const { return end - first; }
        const float* Begin() const { return data.get() + first; }
    };
    // Where one decoder goes on: `decoder` from `byteOffset` of the stream, `samples` the next ones out
    // before its own; without a decoder, the reader's restarts at the first stretch as its seek does.
    struct Handover {
        DecoderPtr decoder;
        int64_t byteOffset = 0;
        Samples samples;
    };

    // Nothing when the stream from `position` on is too short for two stretches or no thread could start.
    static std::unique_ptr<ParallelDecoding> Start(int32_t threadCount, Source source, int64_t position,
                                                   const ThreadStarter& starter);
    ~ParallelDecoding();
    ParallelDecoding(const ParallelDecoding&) = delete;
    ParallelDecoding& operator=(const ParallelDecoding&) = delete;

    int32_t ThreadCount() const { return workers_ ? workers_->ThreadCount() : 0; }

    // Up to `sampleCount` samples, fewer only when one decoder must go on: then TakeHandover says how.
    int32_t Read(float* buffer, int32_t sampleCount);
    Handover TakeHandover() { return std::move(handover_); }

    // What one stretch is and what its worker made of it.
    struct Job {
        codec::FrameIndex::Jump jump;
        uint32_t deliveredFrameCount = 0;  // where the trim window resumes
        int64_t byteOffset = 0;            // of bytes[0] in the stream
        std::vector<uint8_t> bytes;
        int64_t wantedSampleCount = 0;  // the stretch and the samples after it that the next one is checked by
        Samples samples;                // room for the wanted samples and one decoding step
        DecoderPtr decoder;             // one that decoded an earlier stretch, or none yet
        const std::atomic<bool>* dropping = nullptr;
        const Source* source = nullptr;
    };
    struct Result {
        bool decoded = false;
        Samples samples;  // at least the wanted ones, up to the end of the last frame
        DecoderPtr decoder;
        int64_t byteOffset = 0;  // in the stream, after the bytes the decoder took
    };

private:
    struct Plan {
        int64_t firstPosition = 0;
        int64_t stretchFrameCount = 0;
        int64_t endPosition = 0;  // the last stretch ends here
        int64_t stretchCount = 0;
        int32_t inFlightCount = 0;
    };

    ParallelDecoding(Source source, Plan plan);
    static std::optional<Plan> MakePlan(const Source& source, int32_t threadCount, int64_t position);
    static std::optional<codec::FrameIndex::Jump> JumpFor(const Source& source, int64_t position);
    static std::optional<int64_t> BytesEndFor(const Source& source, int64_t endPosition);
    static Result Decode(Job&& job);

    int64_t StretchStart(int64_t stretch) const;
    int64_t StretchEnd(int64_t stretch) const;
    bool SubmitNext(bool wake = true);
    bool TakeNext();
    void HandOverFrom(Result& stretch);
    void Recycle(Result& stretch);

    Source source_;
    Plan plan_;
    std::atomic<bool> dropping_{false};
    int64_t nextSubmitted_ = 0;
    int64_t nextTaken_ = 0;
    std::optional<Result> current_;
    int64_t currentRegion_ = 0;  // samples of the current stretch that are its own
    int64_t cursor_ = 0;
    std::optional<Result> previous_;  // the last stretch delivered: the samples past its end only
    bool handedOver_ = false;
    Handover handover_;
    std::vector<Samples> spareSamples_;
    std::vector<DecoderPtr> spareDecoders_;
    std::unique_ptr<OrderedWorkers<Job, Result>> workers_;  // last: its threads stop before the rest goes
};
