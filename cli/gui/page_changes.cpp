/*
 * Counts changes under a mutex and wakes every waiting thread, so a caller that passes back the
 * last count it got misses no change made between two waits.
 */
#include "cli/gui/page_changes.h"

namespace cli {

void PageChanges::Changed() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++count_;
    }
    changed_.notify_all();
}

uint64_t PageChanges::Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

uint64_t PageChanges::WaitForChange(uint64_t seen, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return count_ != seen || stopping_; });
    return count_;
}

void PageChanges::Stop() {
    stopping_ = true;
    Changed();
}

}  // namespace cli
