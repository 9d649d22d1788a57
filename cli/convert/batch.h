#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "cli/console/progress_bar.h"

namespace cli {

// Threads for a run of `jobCount` files: `requested` when given (> 0), else one per core.
unsigned ThreadCountFor(size_t jobCount, unsigned requested);

// Files encoded at once and encoder threads per file: what is requested (> 0) is taken, and what is not
// shares the cores with it, so that files times threads is about the core count.
struct CoreShare {
    unsigned fileThreadCount = 1;
    unsigned encoderThreadCount = 1;
};
CoreShare ShareCores(size_t jobCount, unsigned requestedFiles, unsigned requestedEncoderThreads);

// Encoder threads for the file that starts as job `index` of `jobCount` (jobs start in order): the share,
// or, at the end of a batch where fewer files are left than run at once, the cores shared among those left.
// `requested` (> 0) is taken as it is.
unsigned EncoderThreadsAt(const CoreShare& share, unsigned requested, size_t index, size_t jobCount);

// Encoder threads for one file of `frameCount` frames at `sampleRate`: the share, but no more than the
// writer has segments to encode at once (its segments last about 4 s), so that a short file starts no thread.
unsigned EncoderThreadsForLength(unsigned share, int64_t frameCount, int32_t sampleRate);

// Runs job(0) .. job(jobCount - 1) on `threadCount` threads, each job on one
// thread from start to end, in order of index; jobs not yet begun are left once
// `stopped` says so. The calling thread keeps the progress bar drawn until all
// begun have finished.
void RunInParallel(size_t jobCount, unsigned threadCount, const std::function<void(size_t)>& job, ProgressBar& progress,
                   const std::function<bool()>& stopped = {});

// After an interrupted run: tells that unfinished files were not written and gives the exit status.
int ReportInterruption();

}  // namespace cli
