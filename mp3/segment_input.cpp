/*
 * Passes one segment's blocks in order from the adding thread to its worker; Add, Close and
 * Abandon change the state under the mutex and then notify, so a waiting Next cannot miss the
 * change.
 */
#include "mp3/segment_input.h"

#include <new>

bool SegmentInput::Add(std::vector<float>&& chunk) {
    {
        std::lock_guard lock(mutex_);
        try {
            chunks_.push_back(std::move(chunk));
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    changed_.notify_one();
    return true;
}

void SegmentInput::Close(bool last) {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        last_ = last;
    }
    changed_.notify_one();
}

void SegmentInput::Abandon() {
    {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
    }
    changed_.notify_one();
}

std::optional<std::vector<float>> SegmentInput::Next() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return abandoned_ || closed_ || !chunks_.empty(); });
    // Closing still lets the queued blocks out first, while abandoning ends at once and leaves
    // them untaken.
    if (abandoned_ || chunks_.empty()) return std::nullopt;
    std::vector<float> chunk = std::move(chunks_.front());
    chunks_.pop_front();
    return chunk;
}

bool SegmentInput::Last() {
    std::lock_guard lock(mutex_);
    return last_ && !abandoned_;
}
