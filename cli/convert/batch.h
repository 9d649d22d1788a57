#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "cli/console/progress_bar.h"

namespace cli {

// Threads for a run of `jobCount` files: `requested` when given (> 0), else one per core.
unsigned ThreadCountFor(size_t jobCount, unsigned requested);

// Files converted at once and threads per file (the encoder's or the decoder's): what is requested (> 0) is
// taken, and what is not shares the cores with it, so that files times threads is about the core count.
struct CoreShare {
    unsigned fileThreadCount = 1;
    unsigned threadsPerFile = 1;
};
CoreShare ShareCores(size_t jobCount, unsigned requestedFiles, unsigned requestedThreadsPerFile);

// Threads for the file that starts as job `index` of `jobCount` (jobs start in order): the share, or, at the
// end of a batch where fewer files are left than run at once, the cores shared among those left. `requested`
// (> 0) is taken as it is. Decoding takes it for a file of any length, as the samples do not depend on it; the
// encoder only through EncoderThreadsForLength, as its bytes do.
unsigned ThreadsPerFileAt(const CoreShare& share, unsigned requested, size_t index, size_t jobCount);

// Files from this length on are encoded in segments (the writer's threads key), shorter ones by one encoder
// over the whole stream (no key). The two give different bytes, so the choice follows from the file alone, never
// from the cores free or the files alongside: a file is the same alone, in any batch and on any machine. Songs
// stay below it, so a folder of them costs what lame costs, each file on a core of its own (segments encode
// their joins twice, 1.1 to 1.3x the work); a file this long, mostly exported alone, gets every core instead
// of keeping the user waiting 8 s (19 s in high quality) per 10 minutes on one.
inline constexpr int64_t kSegmentedExportSeconds = 10 * 60;

// The threads key for one file of `frameCount` frames at `sampleRate`: 0 for no key (shorter than
// kSegmentedExportSeconds), else the share (at least 1). A length not known (a count below 0 or the
// largest one) counts as long: such a stream is mostly a long one, and alone.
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
