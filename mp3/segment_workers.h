#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "codec/encoder.h"
#include "codec/frame_joiner.h"
#include "mp3/segment_input.h"
#include "mp3/thread_starter.h"

using SampleChunks = std::vector<std::vector<float>>;

// One segment's work, passed by value: its input from its encoder's first frame on.
struct SegmentJob {
    int64_t segment = 0;
    int64_t firstFrameIndex = 0;          // the stream frame the encoder's first frame becomes
    std::shared_ptr<SegmentInput> input;  // interleaved blocks, each full but the last
    // The blocks that hold any of the job's input frames [keptBegin, keptEnd) stay with the result.
    int64_t keptBeginFrame = 0;
    int64_t keptEndFrame = 0;
    // Opened, and the frames' room reserved, on the owner's thread: memory a worker allocates stays with its
    // own arena of the allocator, and with many threads those arenas add up.
    codec::EncoderPtr encoder;
    std::vector<uint8_t> frames;  // empty
};

struct SegmentResult {
    int64_t segment = 0;
    bool ok = false;
    codec::EncoderPtr encoder;  // still open: a predecessor that finds no join continues on this input
    codec::FrameRun run;
    int64_t inputFrameCount = 0;  // the job's input
    SampleChunks keptChunks;      // the job's kept input, as the encoder left it
    size_t firstKeptChunk = 0;    // the index among the job's chunks of the first kept one
};

// Threads that run segment jobs, each on its own encoder instance. The submitter decides the order in which
// results are taken; nothing else is shared. Without threads (none asked for, or the system gave not all of
// them) each job runs inside Submit on the caller's thread: the same results, one at a time. The destructor
// stops the threads, joins them and drops every job and result.
class SegmentWorkers {
public:
    using Work = std::function<SegmentResult(SegmentJob&&)>;

    SegmentWorkers(int32_t threadCount, Work work, const ThreadStarter& starter = StartThread);
    ~SegmentWorkers();
    SegmentWorkers(const SegmentWorkers&) = delete;
    SegmentWorkers& operator=(const SegmentWorkers&) = delete;

    int32_t ThreadCount() const { return static_cast<int32_t>(threads_.size()); }
    // False only when memory ran out; the job is then dropped.
    bool Submit(SegmentJob job);
    // The result of `segment` once its job has run; with `wait` false, nothing while it runs.
    std::optional<SegmentResult> Take(int64_t segment, bool wait);
    // Waits until `ready` (asked with the workers' lock held) or the result of `segment` is there.
    void WaitFor(int64_t segment, const std::function<bool()>& ready);
    // Wakes WaitFor after something it asks about has changed.
    void Notify();

private:
    void Run();
    void Stop();
    SegmentResult RunJob(SegmentJob&& job);

    Work work_;
    std::mutex mutex_;
    // A plain condition variable and flag: the stop token's wait hung under the mingw runtime on Wine.
    std::condition_variable changed_;
    bool stopping_ = false;
    std::deque<SegmentJob> jobs_;
    std::map<int64_t, std::optional<SegmentResult>> results_;  // from Submit until Take
    std::vector<std::jthread> threads_;                        // last: joined before the state they use goes
};
