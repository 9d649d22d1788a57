#pragma once
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace cli {

// One line on standard error that shows how much of a run is done, how many
// seconds of audio it gets through per second (x realtime) and the time left.
// It appears only when standard error is a terminal and the run has taken more than a second.
// Workers call Advance from any thread; one thread calls Draw, any thread Finish (to print a line).
class ProgressBar {
public:
    ProgressBar(bool wanted, std::string label, int64_t totalUnits);
    ~ProgressBar() { Finish(); }

    void Advance(int64_t units) { doneUnits_.fetch_add(units, std::memory_order_relaxed); }
    void AdvanceAudio(int64_t microseconds) { audioMicroseconds_.fetch_add(microseconds, std::memory_order_relaxed); }
    int64_t DoneUnits() const { return doneUnits_.load(std::memory_order_relaxed); }
    void Draw();
    // Clears the line if one was drawn.
    void Finish();

    static bool TerminalWanted(bool quiet);

private:
    bool wanted_;
    std::string label_;
    int64_t totalUnits_;
    std::atomic<int64_t> doneUnits_{0};
    std::atomic<int64_t> audioMicroseconds_{0};  // of audio converted, over all files
    std::chrono::steady_clock::time_point start_;
    std::mutex drawMutex_;
    bool drawn_ = false;
};

// One file's share of a bar counted in thousandths of a file (kUnitsPerFile per
// file), fed with the file's own measure of progress (frames at `sampleRate`).
class FileProgress {
public:
    static constexpr int64_t kUnitsPerFile = 1000;
    FileProgress(ProgressBar& bar, int64_t fileTotal, int64_t sampleRate)
        : bar_(bar), fileTotal_(fileTotal), sampleRate_(sampleRate) {}
    ~FileProgress() { bar_.Advance(kUnitsPerFile - reported_); }  // done or given up: the file's share is over

    void Reached(int64_t fileDone) {
        if (sampleRate_ > 0 && fileDone > framesReported_) {
            bar_.AdvanceAudio((fileDone - framesReported_) * 1000000 / sampleRate_);
            framesReported_ = fileDone;
        }
        if (fileTotal_ <= 0) return;
        const int64_t units = std::min<int64_t>(kUnitsPerFile, fileDone * kUnitsPerFile / fileTotal_);
        if (units > reported_) bar_.Advance(units - reported_);
        reported_ = std::max(reported_, units);
    }

private:
    ProgressBar& bar_;
    int64_t fileTotal_;
    int64_t sampleRate_;
    int64_t reported_ = 0;
    int64_t framesReported_ = 0;
};

}  // namespace cli
