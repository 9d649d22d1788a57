/*
 * Divides the cores between files and the threads within each file, then runs the files as
 * numbered jobs on a set of threads while the calling thread draws progress.
 */
#include "cli/convert/batch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/console/interruption.h"
#include "cli/console/run_options.h"

namespace cli {

unsigned ThreadCountFor(size_t jobCount, unsigned requested) {
    // hardware_concurrency may return 0 when the count is unknown.
    unsigned threads = requested > 0 ? requested : std::max(1u, std::thread::hardware_concurrency());
    return unsigned(std::max<size_t>(1, std::min<size_t>(threads, jobCount)));
}

CoreShare ShareCores(size_t jobCount, unsigned requestedFiles, unsigned requestedThreadsPerFile) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    CoreShare share;
    const unsigned files = requestedFiles > 0            ? requestedFiles
                           : requestedThreadsPerFile > 0 ? std::max(1u, cores / requestedThreadsPerFile)
                                                         : cores;
    // With 8 cores, 3 jobs and nothing requested, 3 files run at once with 8 / 3 = 2 threads each.
    share.fileThreadCount = ThreadCountFor(jobCount, files);
    share.threadsPerFile =
        requestedThreadsPerFile > 0 ? requestedThreadsPerFile : std::max(1u, cores / share.fileThreadCount);
    return share;
}

unsigned ThreadsPerFileAt(const CoreShare& share, unsigned requested, size_t index, size_t jobCount) {
    if (requested > 0) return requested;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // The inner min keeps the unsigned subtraction from wrapping. With 8 cores and 10 jobs, the
    // job at index 8 has 2 files left, itself included, and gets 4 threads.
    const size_t alongside =
        std::max<size_t>(1, std::min<size_t>(share.fileThreadCount, jobCount - std::min(index, jobCount)));
    return std::max(share.threadsPerFile, unsigned(cores / alongside));
}

unsigned EncoderThreadsForLength(unsigned share, int64_t frameCount, int32_t sampleRate) {
    const bool known = frameCount >= 0 && frameCount < std::numeric_limits<int64_t>::max() && sampleRate > 0;
    // Whole seconds, rounded down: at 44100 Hz, 26460000 frames are 600 s and count as long, one
    // frame fewer gives 599 and no key.
    if (known && frameCount / sampleRate < kSegmentedExportSeconds) return 0;
    return std::max(1u, share);
}

void RunInParallel(size_t jobCount, unsigned threadCount, const std::function<void(size_t)>& job, ProgressBar& progress,
                   const std::function<bool()>& stopped) {
    std::atomic<size_t> nextJob{0};
    std::mutex mutex;
    std::condition_variable allDone;
    unsigned running = threadCount;

    std::vector<std::thread> threads;
    threads.reserve(threadCount);
    for (unsigned t = 0; t < threadCount; ++t) {
        threads.emplace_back([&] {
            // The shared counter gives each index to one thread; the stop conditions are asked
            // only between jobs, so a begun job runs to its end.
            for (size_t index = nextJob++; index < jobCount && !Interrupted() && !(stopped && stopped());
                 index = nextJob++)
                job(index);
            std::lock_guard<std::mutex> lock(mutex);
            if (--running == 0) allDone.notify_one();
        });
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Wakes every 100 ms to redraw, without the lock, so that finishing threads can count
        // themselves out meanwhile.
        while (!allDone.wait_for(lock, std::chrono::milliseconds(100), [&] { return running == 0; })) {
            lock.unlock();
            progress.Draw();
            lock.lock();
        }
    }
    // The threads use this function's locals by reference, so they must have ended before it
    // returns.
    for (std::thread& thread : threads) thread.join();
    progress.Finish();
}

int ReportInterruption() {
    PrintError("interrupted; unfinished files were not written");
    return kExitSignalBase + InterruptingSignal();
}

}  // namespace cli
