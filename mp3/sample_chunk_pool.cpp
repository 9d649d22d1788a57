/*
 * Lends out sample blocks under one mutex: Take prefers a spare block and makes a new one only
 * while fewer than chunkLimit_ have been made.
 */
#include "mp3/sample_chunk_pool.h"

#include <new>

std::optional<std::vector<float>> SampleChunkPool::Take() {
    std::lock_guard lock(mutex_);
    if (!spare_.empty()) {
        std::vector<float> chunk = std::move(spare_.back());
        spare_.pop_back();
        return chunk;
    }
    if (madeCount_ >= chunkLimit_) return std::nullopt;
    try {
        spare_.reserve(chunkLimit_);  // so that Give never allocates
        std::vector<float> chunk;
        chunk.reserve(chunkSampleCount_);
        // Counted only after the reservation succeeded, so a failed one uses up no place under the
        // limit.
        ++madeCount_;
        return chunk;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

size_t SampleChunkPool::Give(std::vector<float>&& chunk) {
    // Emptying keeps the capacity for the next Take.
    chunk.clear();
    std::lock_guard lock(mutex_);
    spare_.push_back(std::move(chunk));
    return spare_.size();
}

bool SampleChunkPool::Available(size_t count) {
    std::lock_guard lock(mutex_);
    return spare_.size() + (chunkLimit_ - madeCount_) >= count;
}
