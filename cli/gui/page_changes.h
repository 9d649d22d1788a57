#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace cli {

// A count of the changes to the page's state, which the event streams wait on, and the stop that
// wakes them for good. Safe to use from any thread.
class PageChanges {
public:
    void Changed();
    uint64_t Count();
    // Blocks until the count differs from `seen` (or the time is up, or stopping); returns the count.
    uint64_t WaitForChange(uint64_t seen, std::chrono::milliseconds timeout);
    void Stop();
    bool Stopping() const { return stopping_; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t count_ = 0;
    std::atomic<bool> stopping_{false};
};

}  // namespace cli
