#pragma once
#include <cstddef>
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

// Runs job(0) .. job(jobCount - 1) on `threadCount` threads, each job on one
// thread from start to end; the calling thread keeps the progress bar drawn
// until all have finished.
void RunInParallel(size_t jobCount, unsigned threadCount, const std::function<void(size_t)>& job,
                   ProgressBar& progress);

// After an interrupted run: tells that unfinished files were not written and gives the exit status.
int ReportInterruption();

}  // namespace cli
