#pragma once
#include <cstddef>
#include <functional>

#include "cli/progress_bar.h"

namespace cli {

// Threads for a run of `jobCount` files: `requested` when given (> 0), else one per core.
unsigned ThreadCountFor(size_t jobCount, unsigned requested);

// Runs job(0) .. job(jobCount - 1) on `threadCount` threads, each job on one
// thread from start to end; the calling thread keeps the progress bar drawn
// until all have finished.
void RunInParallel(size_t jobCount, unsigned threadCount, const std::function<void(size_t)>& job,
                   ProgressBar& progress);

// After an interrupted run: tells that unfinished files were not written and gives the exit status.
int ReportInterruption();

}  // namespace cli
